/*
 * Reads and rewrites a page's display settings and hyperlink areas on top of the parsed object
 * list. Each getter searches the top-level lists afresh and falls back to a default when the key
 * is missing or malformed, so no setting is cached. Setters remove the key's lists and append a
 * new one, which moves the key to the end. Map areas travel as text in one direction, through
 * parse(), and are decoded by read_map_area() in the other.
 */
#include "NefoAnt.h"

#include "ColorDB.h"
#include "ColorText.h"
#include "GeomMath.h"
#include "core/GException.h"
#include "image/GRect.h"

#include <cstdio>
#include <vector>

// The position in these tables is the index the getters return and the setters take. The not-set
// values 8 and 4 lie just past the zoom and mode tables, and align_center is the position of
// "center", so a reordering changes the meaning of stored indexes.
const char* const NefoAnt::zoom_names[8] = {"d25",  "d50",  "d75",   "d100",
                                            "d150", "d300", "width", "page"};
const char* const NefoAnt::mode_names[4] = {"color", "bw", "fore", "back"};
const char* const NefoAnt::align_names[5] = {"left", "center", "right", "top", "bottom"};

namespace {

int index_of(const GString& symbol, const char* const* names, int count) {
  for (int i = 0; i < count; ++i)
    if (symbol == names[i]) return i;
  return -1;
}

GP<GLObject> make_list(const char* name, const GList<GP<GLObject>>& elements) {
  return new GLObject(name, elements);
}

} // namespace

// A symbol is read as colour text, a string as a colour name. A name missing from the colour table
// gives 0x0000FF, while a missing key, a wrong element count or another type gives white.
int NefoAnt::get_background() const {
  try {
    GP<GLObject> key = find_named("background");
    if (!key || key->size() != 1) return 0xFFFFFF;
    GP<GLObject> value = (*key)[0];
    if (value->get_type() == GLObject::SYMBOL)
      return parse_color_text(value->get_symbol(), 0xFFFFFF);
    if (value->get_type() == GLObject::STRING) {
      const ColorDB& db = ColorDB::instance();
      int index = db.lookup_name(value->get_string());
      return index < 0 ? 0x0000FF : db.value(index);
    }
  } catch (const GException&) {
  }
  return 0xFFFFFF;
}

// Shared by zoom and mode. The key counts only with exactly one element; an unknown symbol and a
// GException from reading it both end as not_set.
int NefoAnt::get_symbol_index(const char* key, const char* const* names, int count,
                              int not_set) const {
  try {
    GP<GLObject> list = find_named(key);
    if (!list || list->size() != 1) return not_set;
    int index = index_of((*list)[0]->get_symbol(), names, count);
    return index < 0 ? not_set : index;
  } catch (const GException&) {
    return not_set;
  }
}

int NefoAnt::get_zoom() const {
  return get_symbol_index("zoom", zoom_names, 8, zoom_not_set);
}

int NefoAnt::get_mode() const {
  return get_symbol_index("mode", mode_names, 4, mode_not_set);
}

void NefoAnt::get_align(int& h, int& v) const {
  h = v = align_center;
  try {
    GP<GLObject> list = find_named("align");
    if (!list || list->size() != 2) return;
    // Both halves must be symbols; otherwise the key reads as not set.
    int nh = index_of((*list)[0]->get_symbol(), align_names, 5);
    int nv = index_of((*list)[1]->get_symbol(), align_names, 5);
    // The outputs are assigned only after both lookups, so an exception from the second cannot
    // leave h changed and v not. For (align left foo) the result is 0 and -1.
    h = nh;
    v = nv;
  } catch (const GException&) {
  }
}

void NefoAnt::set_background(int color) {
  remove_all_named("background");
  // White is what get_background() returns without the key, so removing the key is enough to store
  // it.
  if (color == 0xFFFFFF) return;
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", (color >> 16) & 0xFF, (color >> 8) & 0xFF,
                color & 0xFF);
  GList<GP<GLObject>> elements;
  elements.append(new GLObject(GLObject::SYMBOL, buf));
  get_objects().append(make_list("background", elements));
}

// Removal comes first, so an index outside the table simply clears the key: set_zoom(zoom_not_set)
// passes 8 and leaves no zoom list.
void NefoAnt::set_symbol(const char* key, const char* const* names, int count, int index) {
  remove_all_named(key);
  if (index < 0 || index >= count) return;
  GList<GP<GLObject>> elements;
  elements.append(new GLObject(GLObject::SYMBOL, names[index]));
  get_objects().append(make_list(key, elements));
}

void NefoAnt::set_zoom(int index) {
  set_symbol("zoom", zoom_names, 8, index);
}

void NefoAnt::set_mode(int index) {
  set_symbol("mode", mode_names, 4, index);
}

void NefoAnt::set_align(int h, int v) {
  remove_all_named("align");
  // Center for both is the reading of an absent key, so it is not written. Values outside 0..4,
  // such as the -1 get_align() gives for an unknown symbol, also leave the key removed.
  if (h == align_center && v == align_center) return;
  if (h < 0 || h > 4 || v < 0 || v > 4) return;
  GList<GP<GLObject>> elements;
  elements.append(new GLObject(GLObject::SYMBOL, align_names[h]));
  elements.append(new GLObject(GLObject::SYMBOL, align_names[v]));
  get_objects().append(make_list("align", elements));
}

void NefoAnt::remove_map_areas() {
  remove_all_named("maparea");
}

// Going through the text form means the area is stored exactly as it would be read from a page,
// and is appended after the existing objects.
void NefoAnt::add_map_area(const MapArea& area) {
  parse(area.get_maparea_text());
}

// Elements are taken by position: 0 the link, 1 the comment, 2 the shape, 3 the border. The link
// is either a plain string, which keeps the target _self, or a url list holding address and
// target.
GP<MapArea> read_map_area(const GLObject& maparea) {
  GString url, target = "_self", comment, color_text = "blue";
  int style = MapArea::XOR, width = 3;

  GP<GLObject> first = maparea[0];
  if (first->get_type() == GLObject::LIST) {
    if (first->get_name() != "url") G_THROW("Invalid URL specification");
    url = (*first)[0]->get_string();
    target = (*first)[1]->get_string();
  } else {
    url = first->get_string();
  }
  comment = maparea[1]->get_string();

  // The border; a fourth element that is not a list keeps the defaults.
  GP<GLObject> border = maparea[3];
  if (border->get_type() == GLObject::LIST) {
    static const char* const styles[] = {"none",       "xor",        "border",     "shadow_in",
                                         "shadow_out", "shadow_ein", "shadow_eout"};
    // The index found becomes the style value, so styles must keep the order of
    // MapArea::BorderStyle. An unknown name falls back to xor.
    style = index_of(border->get_name(), styles, 7);
    if (style < 0) style = MapArea::XOR;
    // Border elements are told apart by type, not position: a string or symbol sets the colour, a
    // number the width, and the last of each wins. "(shadow_in 5)" therefore changes the width and
    // keeps blue.
    for (int i = 0; i < border->size(); ++i) {
      GP<GLObject> e = (*border)[i];
      if (e->get_type() == GLObject::STRING)
        color_text = e->get_string();
      else if (e->get_type() == GLObject::SYMBOL)
        color_text = e->get_symbol();
      else if (e->get_type() == GLObject::NUMBER)
        width = e->get_number();
    }
  }
  if (color_text.is_empty()) G_THROW("Empty border colour");
  int color = border_color_from_text(color_text);

  GP<GLObject> shape = maparea[2];
  if (shape->get_type() != GLObject::LIST) return nullptr;
  GString kind = shape->get_name();
  if (kind == "rect" || kind == "oval") {
    int x = (*shape)[0]->get_number(), y = (*shape)[1]->get_number();
    int w = (*shape)[2]->get_number(), h = (*shape)[3]->get_number();
    GRect box;
    box.xmin = x;
    box.ymin = y;
    // The text gives a size, the box needs edges. The sum saturates, so x 2147483600 with width
    // 100 ends at 2147483647 rather than wrapping to a negative edge.
    box.xmax = sat_add(x, w);
    box.ymax = sat_add(y, h);
    if (kind == "rect") return new MapRect(box, url, target, comment, style, color, width);
    return new MapOval(box, url, target, comment, style, color, width);
  }
  if (kind == "poly") {
    // Coordinates come in x, y pairs; with an odd count the last one is ignored, so seven elements
    // make three points.
    int n = shape->size() / 2;
    std::vector<int> xs(static_cast<size_t>(n)), ys(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      xs[static_cast<size_t>(i)] = (*shape)[2 * i]->get_number();
      ys[static_cast<size_t>(i)] = (*shape)[2 * i + 1]->get_number();
    }
    return new MapPoly(xs.data(), ys.data(), n, url, target, comment, style, color, width);
  }
  return nullptr;
}

GList<GP<MapArea>> NefoAnt::get_map_areas() const {
  GList<GP<MapArea>> areas;
  for (GPosition pos = get_objects().firstpos(); pos; ++pos) {
    const GP<GLObject>& obj = get_objects()[pos];
    if (obj->get_type() != GLObject::LIST || obj->get_name() != "maparea") continue;
    try {
      GP<MapArea> area = read_map_area(*obj);
      // A null result means a shape of an unsupported kind, which is left out just like an area
      // that throws.
      if (area) areas.append(area);
    } catch (const GException&) {
      // An unreadable map area is dropped; the others are still read.
    }
  }
  return areas;
}
