/*
 * Draws, erases, hit-tests and edits hyperlink areas on a page view. HLinkObject holds the common
 * steps and calls its subclasses for borders, vertices and validity. Geometry is kept in page
 * coordinates with y upwards, and ctx.mapper converts it to screen pixels. Handles and some
 * borders are drawn by inversion, so each draw must be undone by an erase that sees the same
 * geometry, style and drag flag. A drag runs from begin_drag through modify steps to end_drag.
 */
#include "HLinkObject.h"

#include "BorderStrips.h"
#include "core/GException.h"

#include <algorithm>

namespace {
const char kNewUrl[] = "Enter Your URL here";
const char kNewPolyUrl[] = "Enter your URL here";
const char kNewComment[] = "Enter your comments here";

// Computed in 64 bits, because squares of far-off screen coordinates would overflow an int.
long long squared_distance(long long ax, long long ay, long long bx, long long by) {
  return (ax - bx) * (ax - bx) + (ay - by) * (ay - by);
}

void invert_all(DrawSurface& surface, const std::vector<ScreenRect>& rects) {
  for (const ScreenRect& r : rects) surface.invert(r);
}

std::vector<ScreenRect> rect_edges(const ScreenRect& b) {
  return {{b.left, b.top, b.right, b.top + 1},
          {b.left, b.bottom - 1, b.right, b.bottom},
          {b.left, b.top, b.left + 1, b.bottom},
          {b.right - 1, b.top, b.right, b.bottom}};
}
} // namespace

HLinkObject::HLinkObject(const GP<MapArea>& area) : area(area) {}

HLinkObject::~HLinkObject() = default;

// Gives null for a null area and for shapes other than these three, so callers must check the
// result.
GP<HLinkObject> HLinkObject::create(const GP<MapArea>& area) {
  if (!area) return nullptr;
  switch (area->get_shape_kind()) {
  case MapArea::RECT:
    return new HLRect(area);
  case MapArea::OVAL:
    return new HLOval(area);
  case MapArea::POLY:
    return new HLPoly(area);
  default:
    return nullptr;
  }
}

GP<HLinkObject> HLinkObject::new_rect(int x, int y) {
  return new HLRect(
      new MapRect(GRect(x, y, 1, 1), kNewUrl, "_self", kNewComment, MapArea::XOR, 0, 3));
}

GP<HLinkObject> HLinkObject::new_oval(int x, int y) {
  return new HLOval(
      new MapOval(GRect(x, y, 1, 1), kNewUrl, "_self", kNewComment, MapArea::XOR, 0, 3));
}

GP<HLinkObject> HLinkObject::new_poly(int x, int y) {
  const int xs[] = {x, x + 1}, ys[] = {y, y + 1};
  return new HLPoly(
      new MapPoly(xs, ys, 2, kNewPolyUrl, "_self", kNewComment, MapArea::XOR, 0, 3, true));
}

void HLinkObject::set_checked(int style, const char* setter) {
  // Throws before anything is changed; the setter's name is the exception's text.
  if (!supports_type(style)) G_THROW(setter);
  area->set_border_style(style);
}

void HLinkObject::set_shadow(int style, int width, const char* setter) {
  set_checked(style, setter);
  // Reached only for a supported style. Widths are limited to 3..32, so 1 becomes 3 and 40 becomes
  // 32.
  area->set_border_width(std::clamp(width, 3, 32));
}

void HLinkObject::SetType_XOR() {
  set_checked(MapArea::XOR, "HLinkObject::SetType_XOR");
}

void HLinkObject::SetType_BORDER(int color) {
  set_checked(MapArea::BORDER, "HLinkObject::SetType_BORDER");
  area->set_border_color(color);
}

void HLinkObject::SetType_SHADOW_IN(int width) {
  set_shadow(MapArea::SHADOW_IN, width, "HLinkObject::SetType_SHADOW_IN");
}

void HLinkObject::SetType_SHADOW_OUT(int width) {
  set_shadow(MapArea::SHADOW_OUT, width, "HLinkObject::SetType_SHADOW_OUT");
}

void HLinkObject::SetType_SHADOW_ETCHED_IN(int width) {
  set_shadow(MapArea::SHADOW_ETCHED_IN, width, "HLinkObject::SetType_SHADOW_ETCHED_IN");
}

void HLinkObject::SetType_SHADOW_ETCHED_OUT(int width) {
  set_shadow(MapArea::SHADOW_ETCHED_OUT, width, "HLinkObject::SetType_SHADOW_ETCHED_OUT");
}

void HLinkObject::set_style(int style) {
  // Goes through the setters again, so an out-of-range width is limited when a shadow style is
  // chosen.
  const int width = area->get_border_width();
  switch (style) {
  case MapArea::XOR:
    return SetType_XOR();
  case MapArea::BORDER:
    return SetType_BORDER(area->get_border_color());
  case MapArea::SHADOW_IN:
    return SetType_SHADOW_IN(width);
  case MapArea::SHADOW_OUT:
    return SetType_SHADOW_OUT(width);
  case MapArea::SHADOW_ETCHED_IN:
    return SetType_SHADOW_ETCHED_IN(width);
  case MapArea::SHADOW_ETCHED_OUT:
    return SetType_SHADOW_ETCHED_OUT(width);
  default:
    area->set_border_style(MapArea::NONE);
  }
}

int HLinkObject::shown_style() const {
  const int style = area->get_border_style();
  // While dragged, the border is inverted whatever its style. The result depends on this flag and
  // on the area's style, so a drawn link has to be erased before either changes.
  if (dragged) return MapArea::XOR;
  if (style < MapArea::NONE || style > MapArea::SHADOW_ETCHED_OUT) return MapArea::XOR;
  return supports_type(style) ? style : MapArea::XOR;
}

ScreenRect HLinkObject::screen_box(const DrawContext& ctx) const {
  GRect b = shape().get_bound();
  ctx.mapper->unmap(b);
  return {b.xmin, b.ymin, b.xmax, b.ymax};
}

std::vector<ScreenRect> HLinkObject::handle_rects(const ScreenRect& box, int scale) {
  const long long k = 3LL * scale, big = 12LL * scale, enough = 25LL * scale;
  const long long X0 = box.left, Y0 = box.top, X1 = box.right, Y1 = box.bottom;
  const long long w = X1 - X0, h = Y1 - Y0;
  // At scale 1 a side of 25 or more has corner handles 12 long; a side of 20 has two of 10 that
  // meet in the middle.
  const long long b = w >= enough ? big : w / 2;
  const long long c = h >= enough ? big : h / 2;
  // Each corner is an L of two rectangles that share no pixel, because a pixel inverted twice
  // would vanish from the handle. The handles lie outside the box.
  std::vector<long long> r = {
      X0 - k, Y0,     X0,     Y0 + c, X0 - k, Y0 - k, X0 + b, Y0,     // top-left
      X1,     Y1 - c, X1 + k, Y1,     X1 - b, Y1,     X1 + k, Y1 + k, // bottom-right
      X1 - b, Y0 - k, X1 + k, Y0,     X1,     Y0,     X1 + k, Y0 + c, // top-right
      X0 - k, Y1 - c, X0,     Y1,     X0 - k, Y1,     X0 + b, Y1 + k, // bottom-left
  };
  // A middle handle is added only where the corner handles do not fill the side: a width of 100
  // with X0 = 0 puts it at 44 to 56.
  if (2 * b < w) {
    const long long m = X0 + w / 2 - b / 2;
    r.insert(r.end(), {m, Y0 - k, m + b, Y0, m, Y1, m + b, Y1 + k});
  }
  if (2 * c < h) {
    const long long m = Y0 + h / 2 - c / 2;
    r.insert(r.end(), {X0 - k, m, X0, m + c, X1, m, X1 + k, m + c});
  }
  auto clamp32 = [](long long v) {
    // Limited to the int range, so coordinates far off the screen do not wrap round.
    return static_cast<int>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
  };
  std::vector<ScreenRect> out;
  for (size_t i = 0; i + 3 < r.size(); i += 4)
    out.push_back({clamp32(r[i]), clamp32(r[i + 1]), clamp32(r[i + 2]), clamp32(r[i + 3])});
  return out;
}

void HLinkObject::draw(const DrawContext& ctx) {
  if (!ctx.surface) return;
  // Callers must erase before drawing again: a second draw in a row would invert the handles away.
  drawn = true;
  const ScreenRect box = screen_box(ctx);
  draw_border(ctx, box, shown_style());
  invert_all(*ctx.surface, handle_rects(box, ctx.scale));
}

// The second inversion restores the pixels only while the geometry, style and scale are those of
// the last draw. Without a preceding draw nothing happens.
void HLinkObject::erase(const DrawContext& ctx) {
  if (!ctx.surface || !drawn) return;
  drawn = false;
  const ScreenRect box = screen_box(ctx);
  // In the reverse order of draw: a polygon's lowest vertex lies on the
  // bottom handles, and repainting the page there first would leave the
  // handles' inversion behind.
  invert_all(*ctx.surface, handle_rects(box, ctx.scale));
  erase_border(ctx, box, shown_style());
}

int HLinkObject::hit_vertex(const DrawContext&, int, int, int&, int&) const {
  return 0;
}

// Tries vertices first, then the eight handles, then the interior, so a vertex wins where they
// overlap. The code is set only on a hit, and the index only for a vertex.
int HLinkObject::hit_test(const DrawContext& ctx, int px, int py, int& code, int& index) const {
  const ScreenRect box = screen_box(ctx);
  const long long X0 = box.left, Y0 = box.top, X1 = box.right, Y1 = box.bottom;
  const long long margin = 8LL * ctx.scale;
  if (px < X0 - margin || px > X1 + margin || py < Y0 - margin || py > Y1 + margin) return 0;
  if (hit_vertex(ctx, px, py, code, index)) return 1;
  const long long mx = X0 + (X1 - X0) / 2, my = Y0 + (Y1 - Y0) / 2;
  // Clockwise from the top left; kTopLeft + i relies on the codes having this order, so i = 3 is
  // the middle of the right side. On a small box the first point in reach wins.
  const long long points[8][2] = {{X0, Y0}, {mx, Y0}, {X1, Y0}, {X1, my},
                                  {X1, Y1}, {mx, Y1}, {X0, Y1}, {X0, my}};
  for (int i = 0; i < 8; ++i) {
    // Strictly nearer than the margin: at scale 1 an offset of (5, 6) gives 61 < 64 and hits,
    // while (8, 0) does not.
    if (squared_distance(points[i][0], points[i][1], px, py) < margin * margin) {
      code = kTopLeft + i;
      return 1;
    }
  }
  int x = px, y = py;
  ctx.mapper->map(x, y);
  if (shape().get_bound().contains(x, y) && shape().is_point_inside(x, y)) {
    code = kInside;
    return 1;
  }
  return 0;
}

void HLinkObject::begin_drag(const DrawContext& ctx, int x, int y) {
  drag_x = x;
  drag_y = y;
  // The points are saved before any step moves them, and the link is erased before the flag is
  // set, since the flag changes the style that erase undoes.
  save_geometry();
  erase(ctx);
  dragged = true;
  draw(ctx);
}

bool HLinkObject::end_drag(const DrawContext& ctx) {
  erase(ctx);
  dragged = false;
  // May move vertices back, so it comes after the erase and before the draw.
  const bool valid = keep_valid_geometry();
  draw(ctx);
  return valid;
}

void HLinkObject::apply_box(const DrawContext& ctx, const GRect& box, bool resize_only) {
  erase(ctx);
  if (box != shape().get_bound()) {
    if (resize_only)
      shape().resize(box.width(), box.height());
    else
      shape().transform(box);
    // The following draw reads the bound, so an outdated one must be dropped first.
    shape().invalidate_bound();
  }
  draw(ctx);
}

// For kVertex, dx and dy are the vertex's new page position; for the other codes they are a step
// to add.
void HLinkObject::modify(const DrawContext& ctx, int code, int dx, int dy, int index) {
  const long long W = ctx.page_width, H = ctx.page_height;
  if (code == kVertex) {
    if (dx < 0 || dx > W || dy < 0 || dy > H) return;
    erase(ctx);
    move_vertex(index, dx, dy);
    draw(ctx);
    return;
  }
  const GRect b = shape().get_bound();
  long long x0 = b.xmin, y0 = b.ymin, x1 = b.xmax, y1 = b.ymax;
  // These helpers keep the sides at least one unit apart: x0 = 10, x1 = 20 and dx = 15 give 25,
  // set back to 19. Page y grows upwards, so the top handle moves y1.
  auto left = [&] {
    x0 += dx;
    if (x0 >= x1) x0 = x1 - 1;
    if (x0 < 0) x0 = 0;
  };
  auto top = [&] {
    y1 += dy;
    if (y1 > H) y1 = H;
    if (y1 <= y0) y1 = y0 + 1;
  };
  auto right = [&] {
    x1 += dx;
    if (x1 > W) x1 = W;
    if (x1 <= x0) x1 = x0 + 1;
  };
  auto bottom = [&] {
    y0 += dy;
    if (y0 >= y1) y0 = y1 - 1;
    if (y0 < 0) y0 = 0;
  };
  auto box = [&] {
    return GRect(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
                 static_cast<int>(y1 - y0));
  };
  switch (code) {
  case kInside: {
    // A step that would leave the page is dropped whole, for each axis on its own: x0 = 5 with dx
    // = -8 does not move sideways, but dy still counts.
    if (x0 + dx < 0 || x1 + dx > W) dx = 0;
    if (y0 + dy < 0 || y1 + dy > H) dy = 0;
    if (!dx && !dy) return;
    erase(ctx);
    const bool valid = shape().is_bound_valid();
    shape().move(dx, dy);
    // A move keeps the bound's size, so a valid one is shifted by the same step instead of being
    // worked out again.
    if (valid)
      shape().set_bound(static_cast<int>(x0 + dx), static_cast<int>(y0 + dy),
                        static_cast<int>(x1 + dx), static_cast<int>(y1 + dy));
    else
      shape().invalidate_bound();
    draw(ctx);
    return;
  }
  case kTopLeft:
    left();
    top();
    break;
  case kTop:
    top();
    break;
  case kTopRight:
    right();
    top();
    break;
  case kRight: {
    // Unlike at the corner handles, a step too far is refused, not limited, and only the new size
    // is handed on.
    const long long w = x1 + dx - x0;
    if (w <= 0 || x1 + dx > W) return;
    x1 += dx;
    apply_box(ctx, box(), true);
    return;
  }
  case kBottomRight:
    right();
    bottom();
    break;
  case kBottom:
    y0 += dy;
    if (y0 < 0) y0 = 0;
    if (y0 >= y1) y0 = y1 - 1;
    break;
  case kBottomLeft:
    left();
    bottom();
    break;
  case kLeft:
    if (x0 + dx < 0 || x0 + dx >= x1) return;
    x0 += dx;
    break;
  default:
    return;
  }
  apply_box(ctx, box(), false);
}

// ------------------------------------------------------------- rectangles

int HLRect::supports_type(int style) const {
  // Relies on the styles being consecutive values from NONE to SHADOW_ETCHED_OUT.
  return style >= MapArea::NONE && style <= MapArea::SHADOW_ETCHED_OUT;
}

void HLRect::draw_border(const DrawContext& ctx, const ScreenRect& box, int style) {
  DrawSurface& s = *ctx.surface;
  switch (style) {
  case MapArea::NONE:
    return;
  case MapArea::XOR:
    // The corner pixels are inverted twice and keep their colour.
    return invert_all(s, rect_edges(box));
  case MapArea::BORDER:
    for (const ScreenRect& r : rect_edges(box))
      s.fill(r, static_cast<uint32_t>(get_border_color()));
    return;
  default:
    for (const BorderStrip& strip : bevel_strips(style, box, get_border_width() * ctx.scale))
      render_strip(s, strip);
  }
}

// Inverts again for XOR; for BORDER and the bevels it repaints the page over the strips that
// draw_border covered, so the area's border width must still be the one drawn.
void HLRect::erase_border(const DrawContext& ctx, const ScreenRect& box, int style) {
  DrawSurface& s = *ctx.surface;
  switch (style) {
  case MapArea::NONE:
    return;
  case MapArea::XOR:
    return invert_all(s, rect_edges(box));
  case MapArea::BORDER:
    for (const BorderStrip& strip : border_edges(box)) render_strip(s, strip);
    return;
  default:
    for (BorderStrip strip : bevel_strips(style, box, get_border_width() * ctx.scale)) {
      strip.shade = 0;
      render_strip(s, strip);
    }
  }
}

// ------------------------------------------------------ ovals and polygons

void HLOutline::paint_outline(const DrawContext& ctx, const ScreenRect& box, int style,
                              bool erasing) {
  if (style == MapArea::NONE) return;
  // Any style left here but BORDER is shown by inversion, so drawing and erasing are the same step
  // for it.
  for (const ScreenRect& r : pixel_runs(outline(ctx, box))) {
    if (style != MapArea::BORDER)
      ctx.surface->invert(r);
    else if (erasing)
      render_strip(*ctx.surface, {r, 0, StripCorner::Top});
    else
      ctx.surface->fill(r, static_cast<uint32_t>(get_border_color()));
  }
}

std::vector<ScreenPoint> HLOval::outline(const DrawContext&, const ScreenRect& box) const {
  return oval_pixels(box);
}

std::vector<ScreenPoint> HLPoly::outline(const DrawContext& ctx, const ScreenRect&) const {
  const GHLPoly& p = poly();
  std::vector<ScreenPoint> pixels;
  const int n = p.get_points();
  // The test of n guards the remainder below against zero; with n = 4, side 3 joins point 3 to
  // point 0.
  for (int i = 0; i < p.get_sides() && n > 0; ++i) {
    const int j = (i + 1) % n;
    ScreenPoint a{p.get_x(i), p.get_y(i)}, b{p.get_x(j), p.get_y(j)};
    ctx.mapper->unmap(a.x, a.y);
    ctx.mapper->unmap(b.x, b.y);
    const std::vector<ScreenPoint> line = line_pixels(a, b);
    pixels.insert(pixels.end(), line.begin(), line.end());
  }
  return pixels;
}

int HLPoly::hit_vertex(const DrawContext& ctx, int px, int py, int& code, int& index) const {
  const GHLPoly& p = poly();
  const long long radius = 8LL * ctx.scale;
  // The lowest index in reach wins when vertices lie close together.
  for (int i = 0; i < p.get_points(); ++i) {
    int x = p.get_x(i), y = p.get_y(i);
    ctx.mapper->unmap(x, y);
    if (squared_distance(x, y, px, py) < radius * radius) {
      code = kVertex;
      index = i;
      return 1;
    }
  }
  return 0;
}

void HLPoly::move_vertex(int i, int x, int y) {
  poly().move_vertex(i, x, y);
}

// Does not touch the screen, so a drawn polygon has to be erased before this and drawn again after
// it.
void HLPoly::add_vertex(int x, int y) {
  poly().add_vertex(x, y);
  poly().invalidate_bound();
}

int HLPoly::close() {
  const int result = poly().close();
  poly().invalidate_bound();
  return result;
}

void HLPoly::save_geometry() {
  const GHLPoly& p = poly();
  saved_x.clear();
  saved_y.clear();
  for (int i = 0; i < p.get_points(); ++i) {
    saved_x.push_back(p.get_x(i));
    saved_y.push_back(p.get_y(i));
  }
}

bool HLPoly::keep_valid_geometry() {
  GHLPoly& p = poly();
  // An open polygon is accepted as it is. With a different number of points, the saved ones no
  // longer match by index and could not be put back.
  if (p.is_open() || static_cast<int>(saved_x.size()) != p.get_points()) return true;
  std::vector<int> xs, ys;
  for (int i = 0; i < p.get_points(); ++i) {
    xs.push_back(p.get_x(i));
    ys.push_back(p.get_y(i));
  }
  // The trial polygon exists only so that its constructor can throw; the edited points themselves
  // stay unsimplified.
  try {
    // Simplified and checked as reading the annotation text would.
    GHLPoly check(xs.data(), ys.data(), static_cast<int>(xs.size()), false);
    return true;
  } catch (const GException&) {
  }
  // Puts each vertex back where begin_drag found it.
  for (size_t i = 0; i < saved_x.size(); ++i)
    p.move_vertex(static_cast<int>(i), saved_x[i], saved_y[i]);
  return false;
}
