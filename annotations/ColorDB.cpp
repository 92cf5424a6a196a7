/*
 * Copies a constant table into parallel arrays of components and names, and fills two maps that
 * lead from a name or a packed value back to the array index. Lookups go through the maps and give
 * an index, or -1; value() and name() turn that index into the data.
 */
#include "ColorDB.h"

#include "core/GException.h"

#include <new>

namespace {

struct Entry {
  const char* name;
  unsigned char r, g, b;
};

// Note that "gray" is the lighter grey.
constexpr Entry table[ColorDB::count] = {
    {"black", 0, 0, 0},       {"blue", 0, 0, 255},          {"turquoise", 64, 224, 208},
    {"green", 0, 255, 0},     {"pink", 255, 192, 203},      {"magenta", 255, 0, 255},
    {"red", 255, 0, 0},       {"brown", 165, 42, 42},       {"yellow", 255, 255, 0},
    {"white", 255, 255, 255}, {"dark blue", 0, 0, 139},     {"violet", 238, 130, 238},
    {"dark red", 139, 0, 0},  {"dark yellow", 139, 139, 0}, {"dark gray", 128, 128, 128},
    {"gray", 211, 211, 211},
};

} // namespace

const ColorDB& ColorDB::instance() {
  // Built on the first call. If the constructor throws, the next call tries again.
  static const ColorDB db;
  return db;
}

ColorDB::ColorDB() {
  try {
    for (int i = 0; i < count; ++i) {
      red[i] = table[i].r;
      green[i] = table[i].g;
      blue[i] = table[i].b;
      names[i] = table[i].name;
      name_index[names[i]] = i;
      // value(i) reads the arrays, so the components of entry i must be stored first. The table's
      // values all differ, so no entry replaces another here.
      value_index[value(i)] = i;
    }
  } catch (const std::bad_alloc&) {
    G_THROW("ColorDB::ColorDB(): Not enough memory to initialize color database.");
  }
}

int ColorDB::lookup_name(const char* name) const {
  GPosition pos = name_index.contains(GString(name));
  return pos ? name_index[pos] : -1;
}

int ColorDB::lookup_value(int value) const {
  GPosition pos = value_index.contains(value);
  return pos ? value_index[pos] : -1;
}

int ColorDB::value(int index) const {
  if (index < 0 || index >= count) return 0;
  // Brown (165, 42, 42) gives 0xA52A2A.
  return (red[index] << 16) | (green[index] << 8) | blue[index];
}

GString ColorDB::name(int index) const {
  if (index < 0 || index >= count) return GString();
  return names[index];
}
