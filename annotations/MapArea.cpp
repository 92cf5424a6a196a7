/*
 * Holds the data of a hyperlink area and writes it as a maparea list. get_maparea_text() puts
 * together the link, the comment, the shape and the border, and leaves the shape to the concrete
 * class through get_shape_text(). The rectangle, oval and polygon classes each join this data to a
 * geometry base and record their shape kind. The order of the parts matters, because
 * read_map_area() picks them up by position.
 */
#include "MapArea.h"

#include "ColorDB.h"
#include "GeomMath.h"
#include "image/GRect.h"

#include <cstdio>
#include <string>

namespace {

// A backslash before every double quote.
std::string escaped(const char* text) {
  // Undoes what the parser's string reader does: say "hi" becomes say \"hi\" and reads back with
  // plain quotes.
  std::string out;
  for (const char* p = text; *p; ++p) {
    if (*p == '"') out += '\\';
    out += *p;
  }
  return out;
}

// The text stores a width and height while the shape stores edges. The subtraction runs in 64 bits
// and then saturates: edges at -2000000000 and 2000000000 give 2147483647 instead of overflowing.
std::string box_text(const char* name, const GHLObject& shape) {
  long long x = shape.get_xmin(), y = shape.get_ymin();
  int w = sat32(shape.get_xmax() - x), h = sat32(shape.get_ymax() - y);
  char buf[80];
  std::snprintf(buf, sizeof buf, "(%s %d %d %d %d) ", name, static_cast<int>(x),
                static_cast<int>(y), w, h);
  return buf;
}

} // namespace

// Colour and width go through the setters so that their limits hold from the start. The style is
// stored unchecked; an unknown value is printed as xor.
MapArea::MapArea(const char* url, const char* target, const char* comment, int border_style,
                 int border_color, int border_width)
    : border_style(border_style), url(url), target(target), comment(comment) {
  set_border_color(border_color);
  set_border_width(border_width);
}

MapArea::~MapArea() = default;

void MapArea::set_border_color(int v) {
  border_color = v < 0 || v > 0xFFFFFF ? 0x0000FF : v;
}

void MapArea::set_border_width(int v) {
  border_width = v < 1 ? 1 : (v > 32 ? 32 : v);
}

GString MapArea::get_maparea_text() const {
  std::string text = "(maparea ";
  // The target _self is what the reader assumes for a plain string, so only other targets need the
  // longer url list.
  if (target == "_self") {
    text += '"' + escaped(url) + '"';
  } else {
    text += "(url \"" + escaped(url) + "\" \"" + escaped(target) + "\")";
  }
  text += " \"" + escaped(comment) + "\" ";

  const ColorDB& db = ColorDB::instance();
  std::string color;
  // A colour with a name is written as a quoted string, others as a bare symbol with six hex
  // digits, such as #0A0B0C for 0x0A0B0C.
  int index = db.lookup_value(border_color);
  if (index >= 0) {
    color = '"' + std::string(db.name(index).c_str()) + '"';
  } else {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", (border_color >> 16) & 0xFF,
                  (border_color >> 8) & 0xFF, border_color & 0xFF);
    color = buf;
  }
  static const char* const shadow_names[] = {"shadow_in", "shadow_out", "shadow_ein",
                                             "shadow_eout"};
  std::string border;
  // Only the border style writes the colour and only the shadow styles write the width; a value
  // left out comes back as the reader's default.
  switch (border_style) {
  case NONE:
    border = "(none)";
    break;
  case BORDER:
    border = "(border " + color + ")";
    break;
  case SHADOW_IN:
  case SHADOW_OUT:
  case SHADOW_ETCHED_IN:
  case SHADOW_ETCHED_OUT:
    // shadow_names must follow the order of the enum: SHADOW_ETCHED_IN is 5, and 5 - 3 selects
    // shadow_ein.
    border = std::string("(") + shadow_names[border_style - SHADOW_IN] + " " +
             std::to_string(border_width) + ")";
    break;
  default:
    border = "(xor)";
    break;
  }
  text += get_shape_text().c_str();
  text += border;
  text += ')';
  return GString(text.data(), static_cast<int>(text.size()));
}

MapRect::MapRect(const GRect& box, const char* url, const char* target, const char* comment,
                 int border_style, int border_color, int border_width)
    : MapArea(url, target, comment, border_style, border_color, border_width), GHLRect(box) {
  shape_kind = RECT;
}

GString MapRect::get_shape_text() const {
  std::string t = box_text("rect", *this);
  return GString(t.c_str());
}

MapOval::MapOval(const GRect& box, const char* url, const char* target, const char* comment,
                 int border_style, int border_color, int border_width)
    : MapArea(url, target, comment, border_style, border_color, border_width), GHLOval(box) {
  shape_kind = OVAL;
}

GString MapOval::get_shape_text() const {
  std::string t = box_text("oval", *this);
  return GString(t.c_str());
}

MapPoly::MapPoly(const int* xs, const int* ys, int n, const char* url, const char* target,
                 const char* comment, int border_style, int border_color, int border_width,
                 bool open)
    : MapArea(url, target, comment, border_style, border_color, border_width),
      GHLPoly(xs, ys, n, open) {
  shape_kind = POLY;
}

GString MapPoly::get_shape_text() const {
  std::string t = "(poly ";
  for (int i = 0; i < get_points(); ++i)
    t += std::to_string(get_x(i)) + " " + std::to_string(get_y(i)) + " ";
  // Drops the space after the last coordinate: points (1,2) and (3,4) give "(poly 1 2 3 4) ". With
  // no points it takes the space after the name, so the string is never empty here.
  t.pop_back();
  t += ") ";
  return GString(t.data(), static_cast<int>(t.size()));
}
