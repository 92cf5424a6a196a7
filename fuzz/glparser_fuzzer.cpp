// Feeds arbitrary bytes to the annotation parser and to everything that
// reads the parsed keys and map areas, and checks that printed text reads
// back to the same printed text.
#include "GHLPoly.h"
#include "GLParser.h"
#include "NefoAnt.h"
#include "core/GException.h"
#include "image/GRect.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

bool ends_in_backslash(const GString& s) {
  return !s.is_empty() && s[s.length() - 1] == '\\';
}

// A map area the editor can write so that it reads back.
bool writable(const MapArea& area) {
  return !ends_in_backslash(area.get_url()) && !ends_in_backslash(area.get_target()) &&
         !ends_in_backslash(area.get_comment());
}

// Strings whose value ends in a backslash cannot be written back exactly.
bool round_trips(const GLObject& o) {
  if (o.get_type() == GLObject::STRING) {
    return !ends_in_backslash(o.get_string());
  }
  if (o.get_type() != GLObject::LIST) return true;
  for (int i = 0; i < o.size(); ++i)
    if (!round_trips(*o[i])) return false;
  return true;
}

void exercise(const MapArea& area) {
  if (writable(area)) {
    NefoAnt again;
    again.parse(area.get_maparea_text());
    if (again.get_map_areas().size() != 1) std::abort();
  }
  const GHLObject& shape = area.get_shape();
  GRect box = shape.get_bound();
  shape.is_point_inside(box.xmin, box.ymin);
  shape.is_point_inside(box.xmax, box.ymax);
  shape.is_point_inside(static_cast<int>((static_cast<long long>(box.xmin) + box.xmax) / 2),
                        static_cast<int>((static_cast<long long>(box.ymin) + box.ymax) / 2));
  if (const GHLPoly* poly = dynamic_cast<const GHLPoly*>(&shape)) {
    for (int i = 0; i < poly->get_points() && i < 64; ++i) edge_intersects_rect(*poly, i, box);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  const char* text = reinterpret_cast<const char*>(data);
  NefoAnt ant;
  try {
    ant.parse(text, static_cast<int>(size));
  } catch (const GException&) {
    return 0;
  }
  ant.get_background();
  ant.get_zoom();
  ant.get_mode();
  int h, v;
  ant.get_align(h, v);
  GList<GP<MapArea>> areas;
  try {
    areas = ant.get_map_areas();
    for (GPosition pos = areas.firstpos(); pos; ++pos) exercise(*areas[pos]);
  } catch (const GException&) {
    std::abort(); // reading map areas never throws, nor does re-reading them
  }

  // Printed text parses back to the same printed text.
  bool exact = true;
  for (GPosition pos = ant.get_objects().firstpos(); pos && exact; ++pos)
    exact = round_trips(*ant.get_objects()[pos]);
  GString printed = ant.print_to_string();
  GLParser again;
  try {
    again.parse(printed);
  } catch (const GException&) {
    if (exact) std::abort();
    return 0;
  }
  if (!exact) return 0;
  if (again.print_to_string() != printed) std::abort();

  // The setters and a map-area rewrite.
  ant.set_background(static_cast<int>(size) * 0x10101);
  ant.set_zoom(static_cast<int>(size % 10));
  ant.set_mode(static_cast<int>(size % 6));
  ant.set_align(static_cast<int>(size % 7) - 1, static_cast<int>(size % 5));
  ant.remove_map_areas();
  for (GPosition pos = areas.firstpos(); pos; ++pos) {
    if (!writable(*areas[pos])) return 0;
    ant.add_map_area(*areas[pos]);
  }
  NefoAnt rewritten;
  rewritten.parse(ant.print_to_string());
  if (rewritten.get_map_areas().size() != areas.size()) std::abort();
  return 0;
}
