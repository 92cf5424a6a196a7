// Hyperlink display objects on an in-memory screen: every border style,
// handles, erasing, hit tests, drags and the style setters.
#include "HLinkObject.h"
#include "ScreenFixture.h"
#include "core/GException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace {
// Page boxes for a screen box on the test screen (page y grows upwards).
GRect page_box(const ScreenRect& r) {
  // Screen x is page x plus 50 and screen y is 150 minus page y, so the box's bottom edge gives
  // the page's ymin. kBox (60, 60, 100, 90) becomes page x 10 to 50 and y 60 to 90.
  return GRect(r.left - 50, 150 - r.bottom, r.width(), r.height());
}

GP<HLinkObject> rect_link(const ScreenRect& r, int style, int color = 0x00ff00, int width = 3) {
  return HLinkObject::create(new MapRect(page_box(r), "u", "_self", "c", style, color, width));
}

GP<HLinkObject> oval_link(const ScreenRect& r, int style, int color = 0x00ff00) {
  return HLinkObject::create(new MapOval(page_box(r), "u", "_self", "c", style, color, 3));
}

// A page polygon from screen points.
GP<HLinkObject> poly_link(std::vector<ScreenPoint> points, int style, int color = 0x00ff00) {
  std::vector<int> xs, ys;
  for (const ScreenPoint& p : points) {
    xs.push_back(p.x - 50);
    ys.push_back(150 - p.y);
  }
  return HLinkObject::create(new MapPoly(xs.data(), ys.data(), static_cast<int>(xs.size()), "u",
                                         "_self", "c", style, color, 3));
}

// Each channel is shifted and clamped by itself, so nothing carries into its neighbour. 0x2040f0
// lightened by 30 gives 0x3e5eff: blue would reach 270 and stops at 255. On a white pixel a
// lighter bevel therefore equals the page.
uint32_t shaded(uint32_t rgb, int d) {
  uint32_t out = 0;
  for (int shift : {16, 8, 0})
    out |= static_cast<uint32_t>(std::clamp(static_cast<int>(rgb >> shift & 0xff) + d, 0, 255))
           << shift;
  return out;
}

// The pixels that inverting every rectangle once leaves inverted (where
// two overlap, they cancel).
std::set<std::pair<int, int>> pixels_of(const std::vector<ScreenRect>& rects) {
  std::set<std::pair<int, int>> out;
  // Right and bottom are exclusive. erase returns 0 for a pixel not yet in the set, which is then
  // inserted; a second rectangle over it takes it out and a third puts it back, as repeated
  // inversion would.
  for (const ScreenRect& r : rects)
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (!out.erase({x, y})) out.insert({x, y});
  return out;
}

// What the view shows of a page in each display mode: colour, black and
// white, background layer, foreground layer.
struct PagePicture {
  const char* mode;
  uint32_t (*shade)(int, int);
};
const PagePicture kPictures[] = {
    {"colour", gradient},
    {"black and white",
     [](int x, int y) -> uint32_t { return (x / 3 + y / 2) % 2 ? 0xffffff : 0; }},
    {"background",
     [](int x, int y) -> uint32_t { return 0xc0a000u + static_cast<uint32_t>(x + y); }},
    {"foreground", [](int x, int) -> uint32_t { return x % 7 ? 0xffffff : 0x2040f0; }},
};

const ScreenRect kBox{60, 60, 100, 90}; // 40 x 30 screen pixels
} // namespace

TEST(HLRect, EachStyleDrawsItsBorderAndErasesToThePage) {
  enum Look { Same, Inverted, Colour, Darker, Lighter };
  struct Case {
    int style;
    std::vector<std::pair<ScreenPoint, Look>> points;
  };
  const Case cases[] = {
      {MapArea::NONE, {{{70, 60}, Same}, {{60, 75}, Same}}},
      {MapArea::XOR,
       {{{70, 60}, Inverted},
        {{60, 75}, Inverted},
        {{99, 75}, Inverted},
        {{70, 89}, Inverted},
        {{60, 60}, Same}, // corners are inverted twice
        {{99, 89}, Same},
        {{70, 70}, Same}}},
      {MapArea::BORDER,
       {{{70, 60}, Colour}, {{60, 60}, Colour}, {{99, 89}, Colour}, {{70, 61}, Same}}},
      {MapArea::SHADOW_IN,
       {{{70, 60}, Darker},
        {{70, 62}, Darker},
        {{70, 63}, Same},
        {{60, 75}, Darker},
        {{70, 89}, Lighter},
        {{99, 75}, Lighter}}},
      {MapArea::SHADOW_OUT,
       {{{70, 60}, Lighter}, {{60, 75}, Lighter}, {{70, 89}, Darker}, {{99, 75}, Darker}}},
      {MapArea::SHADOW_ETCHED_IN,
       {{{70, 60}, Darker},
        {{70, 61}, Same},
        {{70, 63}, Lighter},
        {{63, 75}, Lighter},
        {{70, 89}, Lighter},
        {{70, 86}, Darker},
        {{96, 75}, Darker}}},
      {MapArea::SHADOW_ETCHED_OUT,
       {{{70, 60}, Lighter}, {{70, 63}, Darker}, {{70, 89}, Darker}, {{70, 86}, Lighter}}},
  };
  // One set serves every case because the box and the scale stay the same. The handles lie wholly
  // outside the box and are expected for every style, NONE included.
  const auto handles = pixels_of(HLinkObject::handle_rects(kBox, 1));
  for (const PagePicture& picture : kPictures) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(picture.mode) + ", style " + std::to_string(c.style));
      TestScreen s(picture.shade);
      GP<HLinkObject> link = rect_link(kBox, c.style);
      link->draw(s.ctx);
      for (const auto& [p, look] : c.points) {
        const uint32_t page = s.page_at(p.x, p.y);
        const uint32_t expected = look == Same       ? page
                                  : look == Inverted ? page ^ 0xffffff
                                  : look == Colour   ? 0x00ff00
                                  : look == Darker   ? shaded(page, -30)
                                                     : shaded(page, 30);
        EXPECT_EQ(s.at(p.x, p.y), expected) << p.x << "," << p.y;
      }
      // Outside the box only the handles changed, each inverted.
      for (const ScreenPoint& p : s.changed()) {
        const bool in_box =
            p.x >= kBox.left && p.x < kBox.right && p.y >= kBox.top && p.y < kBox.bottom;
        if (in_box) continue;
        EXPECT_TRUE(handles.count({p.x, p.y})) << p.x << "," << p.y;
      }
      // The loop above only shows that nothing but handle pixels changed outside the box; this one
      // shows that each handle pixel really was inverted.
      for (const auto& [x, y] : handles) EXPECT_EQ(s.at(x, y), s.page_at(x, y) ^ 0xffffff);
      link->erase(s.ctx);
      EXPECT_TRUE(s.changed().empty());
      link->erase(s.ctx); // a second erase does nothing
      EXPECT_TRUE(s.changed().empty());
    }
  }
}

TEST(HLRect, XorDrawnTwiceLeavesTheScreenAsItWas) {
  // Drawing an XOR link a second time takes it off the screen, handles included, so an extra draw
  // is not harmless. The 1 x 1 box makes all four sides fall on one pixel, which must still be
  // inverted an even number of times for the corner to look like the page after one draw.
  for (const ScreenRect& box : {kBox, ScreenRect{60, 60, 61, 61}, ScreenRect{60, 60, 70, 62}}) {
    TestScreen s(gradient);
    GP<HLinkObject> link = rect_link(box, MapArea::XOR);
    link->draw(s.ctx);
    EXPECT_EQ(s.at(box.left, box.top), s.page_at(box.left, box.top));
    link->draw(s.ctx);
    EXPECT_TRUE(s.changed().empty()) << box.width() << "x" << box.height();
  }
}

TEST(HLOutline, OvalsAndPolygonsDrawAndEraseInTheirThreeStyles) {
  struct Shape {
    const char* name;
    GP<HLinkObject> (*make)(int style);
  };
  // The thin oval is one pixel wide, so its left and right sides share a column. Under XOR a pixel
  // inverted twice looks unchanged and would not be counted below, so the outline has to visit
  // such pixels an odd number of times to pass.
  const Shape shapes[] = {
      {"oval", [](int style) { return oval_link(kBox, style); }},
      {"thin oval",
       [](int style) {
         return oval_link({60, 60, 61, 90}, style);
       }},
      {"polygon",
       [](int style) {
         return poly_link({{60, 60}, {100, 70}, {95, 100}, {65, 85}}, style);
       }},
  };
  for (const PagePicture& picture : kPictures)
    for (const Shape& shape : shapes)
      for (int style : {MapArea::NONE, MapArea::XOR, MapArea::BORDER}) {
        SCOPED_TRACE(std::string(picture.mode) + ", " + shape.name + ", style " +
                     std::to_string(style));
        TestScreen s(picture.shade);
        GP<HLinkObject> link = shape.make(style);
        // The box is asked of the object because the polygon does not fill kBox, and both the
        // handles and the bounds check depend on it.
        const ScreenRect box = link->screen_box(s.ctx);
        const auto handles = pixels_of(HLinkObject::handle_rects(box, 1));
        link->draw(s.ctx);
        int outline = 0;
        for (const ScreenPoint& p : s.changed()) {
          if (handles.count({p.x, p.y})) continue;
          ++outline;
          EXPECT_TRUE(p.x >= box.left && p.x < box.right && p.y >= box.top && p.y < box.bottom);
          const uint32_t page = s.page_at(p.x, p.y);
          EXPECT_EQ(s.at(p.x, p.y), style == MapArea::XOR ? page ^ 0xffffff : 0x00ff00);
        }
        // NONE may change handle pixels but no others. For the other styles the count only has to
        // pass 10, a floor low enough for the oval that is 30 high and one wide.
        if (style == MapArea::NONE)
          EXPECT_EQ(outline, 0);
        else
          EXPECT_GT(outline, 10);
        link->erase(s.ctx);
        EXPECT_TRUE(s.changed().empty());
      }
}

TEST(HLOutline, ShadowStyleReadFromTextShowsAsXor) {
  TestScreen s(gradient);
  // The constructor accepts a shadow style that an oval cannot show. Drawing falls back to XOR
  // while get_style still returns the original, so opening and saving a page does not alter its
  // text.
  GP<HLinkObject> link = oval_link(kBox, MapArea::SHADOW_IN);
  EXPECT_EQ(link->shown_style(), MapArea::XOR);
  link->draw(s.ctx);
  EXPECT_EQ(s.at(80, 60), s.page_at(80, 60) ^ 0xffffff); // top of the outline
  link->erase(s.ctx);
  EXPECT_TRUE(s.changed().empty());
  EXPECT_EQ(link->get_style(), MapArea::SHADOW_IN); // written back unchanged
}

TEST(Handles, PositionsAndSizes) {
  // The rectangles are compared in order: two arms for each corner, top-left, bottom-right,
  // top-right, bottom-left, then the middle handles top, bottom, left, right. The arms of a
  // bracket meet without overlapping, since an overlap would be inverted twice and vanish: for the
  // first box the upright arm starts at y 60, where the flat one ends. Middle handles need twice
  // the bracket length to be below the side, as 24 is below 30.
  struct Case {
    ScreenRect box;
    int scale;
    std::vector<ScreenRect> rects;
  };
  const Case cases[] = {
      // 10 x 10: brackets 5 long, no middle handles (2 x 5 is not below 10).
      {{60, 60, 70, 70},
       1,
       {{57, 60, 60, 65},
        {57, 57, 65, 60},
        {70, 65, 73, 70},
        {65, 70, 73, 73},
        {65, 57, 73, 60},
        {70, 60, 73, 65},
        {57, 65, 60, 70},
        {57, 70, 65, 73}}},
      // 30 x 30: brackets and middle handles 12 long.
      {{60, 60, 90, 90},
       1,
       {{57, 60, 60, 72},
        {57, 57, 72, 60},
        {90, 78, 93, 90},
        {78, 90, 93, 93},
        {78, 57, 93, 60},
        {90, 60, 93, 72},
        {57, 78, 60, 90},
        {57, 90, 72, 93},
        {69, 57, 81, 60},
        {69, 90, 81, 93},
        {57, 69, 60, 81},
        {90, 69, 93, 81}}},
      // The same box on a screen of twice the density: 6 thick, and below
      // 50 long the brackets are half the side, so no middle handles.
      {{60, 60, 90, 90},
       2,
       {{54, 60, 60, 75},
        {54, 54, 75, 60},
        {90, 75, 96, 90},
        {75, 90, 96, 96},
        {75, 54, 96, 60},
        {90, 60, 96, 75},
        {54, 75, 60, 90},
        {54, 90, 75, 96}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HLinkObject::handle_rects(c.box, c.scale), c.rects)
        << c.box.width() << " at scale " << c.scale;
}

TEST(HitTest, HandlesInsideAndMargin) {
  struct Case {
    int x, y;
    int hit, code;
  };
  // A handle is hit when the squared distance to its point on the box edge is below 64. (53, 75)
  // is 7 from the left handle, and 49 passes. (66, 66) is 6 and 6 from the top-left corner, and 72
  // does not, so it counts as inside. The right and bottom handles are measured from the exclusive
  // edges, 100 and 90.
  const Case cases[] = {
      {60, 60, 1, kTopLeft},    {80, 60, 1, kTop},          {100, 60, 1, kTopRight},
      {100, 75, 1, kRight},     {100, 90, 1, kBottomRight}, {80, 90, 1, kBottom},
      {60, 90, 1, kBottomLeft}, {60, 75, 1, kLeft},         {53, 75, 1, kLeft},
      {52, 75, 0, 0}, // exactly 8 left: inside the margin, but 64 is not below 64
      {51, 75, 0, 0},           {80, 75, 1, kInside},       {66, 66, 1, kInside},
      {80, 99, 0, 0},
  };
  TestScreen s(gradient);
  GP<HLinkObject> link = rect_link(kBox, MapArea::XOR);
  for (const Case& c : cases) {
    int code = 0, index = -1;
    EXPECT_EQ(link->hit_test(s.ctx, c.x, c.y, code, index), c.hit) << c.x << "," << c.y;
    if (c.hit) {
      EXPECT_EQ(code, c.code) << c.x << "," << c.y;
    }
  }
  // A polygon's vertices come first, with their index.
  GP<HLinkObject> poly = poly_link({{60, 60}, {100, 70}, {80, 100}}, MapArea::XOR);
  int code = 0, index = -1;
  // The point is one pixel left of and one below vertex 1 at (100, 70). It also lies within the
  // bounding box, so kVertex has to win over kInside.
  EXPECT_EQ(poly->hit_test(s.ctx, 99, 71, code, index), 1);
  EXPECT_EQ(code, kVertex);
  EXPECT_EQ(index, 1);
}

TEST(Modify, HandleDragsInPageCoordinates) {
  struct Case {
    const char* what;
    GRect box; // page xmin, ymin, width, height
    int code, dx, dy;
    int x0, y0, x1, y1;
  };
  // The page here is 100 x 100 and y grows upwards. A move checks each axis by itself and keeps
  // the one that would leave the page. Corner, top and bottom drags are clamped to the page and to
  // a size of at least 1: xmin 10 + 50 stops at 29, one short of xmax 30, and ymax 90 + 20 stops
  // at 100. Left and right drags are not clamped but dropped whole, so xmax 90 + 20 stays 90.
  const Case cases[] = {
      {"move", GRect(10, 10, 20, 20), kInside, 5, -3, 15, 7, 35, 27},
      {"move at the right edge keeps x", GRect(80, 10, 20, 20), kInside, 5, 3, 80, 13, 100, 33},
      {"move below the page keeps y", GRect(10, 2, 20, 20), kInside, 4, -5, 14, 2, 34, 22},
      {"top-left past the right edge", GRect(10, 10, 20, 20), kTopLeft, 50, 0, 29, 10, 30, 30},
      {"top-left", GRect(10, 10, 20, 20), kTopLeft, -4, 6, 6, 10, 30, 36},
      {"top past the page", GRect(10, 10, 20, 80), kTop, 0, 20, 10, 10, 30, 100},
      {"top-right", GRect(10, 10, 20, 20), kTopRight, 5, -25, 10, 10, 35, 11},
      {"right", GRect(10, 10, 20, 20), kRight, 5, 0, 10, 10, 35, 30},
      {"right past the page does nothing", GRect(10, 10, 80, 20), kRight, 20, 0, 10, 10, 90, 30},
      {"right to no width does nothing", GRect(10, 10, 20, 20), kRight, -20, 0, 10, 10, 30, 30},
      {"bottom-right", GRect(10, 10, 20, 20), kBottomRight, 3, -20, 10, 0, 33, 30},
      {"bottom", GRect(10, 10, 20, 20), kBottom, 0, 30, 10, 29, 30, 30},
      {"bottom-left", GRect(10, 10, 20, 20), kBottomLeft, 5, 5, 15, 15, 30, 30},
      {"left", GRect(10, 10, 20, 20), kLeft, -5, 0, 5, 10, 30, 30},
      {"left off the page does nothing", GRect(10, 10, 20, 20), kLeft, -11, 0, 10, 10, 30, 30},
  };
  for (const Case& c : cases) {
    TestScreen s(gradient);
    GP<HLinkObject> link =
        HLinkObject::create(new MapRect(c.box, "u", "_self", "", MapArea::BORDER, 0, 3));
    link->draw(s.ctx);
    link->begin_drag(s.ctx, 0, 0);
    // For box handles dx and dy are offsets in page units, not a new position. The erase further
    // down must restore the page although the box has changed since it was first drawn.
    link->modify(s.ctx, c.code, c.dx, c.dy);
    EXPECT_TRUE(link->end_drag(s.ctx));
    const GRect b = link->map_area()->get_shape().get_bound();
    EXPECT_EQ((std::vector<int>{b.xmin, b.ymin, b.xmax, b.ymax}),
              (std::vector<int>{c.x0, c.y0, c.x1, c.y1}))
        << c.what;
    link->erase(s.ctx);
    EXPECT_TRUE(s.changed().empty()) << c.what;
  }
}

TEST(Modify, DragShowsXorAndKeepsTheStyle) {
  // Mid grey tells the looks apart: inverted it is 0x7f7f7f, darkened by 30 it is 0x626262 and
  // lightened 0x9e9e9e, with no clamping in the way.
  TestScreen s(grey128);
  GP<HLinkObject> link = rect_link(kBox, MapArea::SHADOW_IN);
  link->draw(s.ctx);
  link->begin_drag(s.ctx, 20, 70);
  EXPECT_EQ(link->shown_style(), MapArea::XOR);
  EXPECT_EQ(link->get_style(), MapArea::SHADOW_IN); // what the text would keep
  EXPECT_EQ(s.at(70, 60), 0x7f7f7fu);               // inverted outline
  EXPECT_EQ(s.at(70, 62), 0x808080u);               // no bevel while dragged
  link->modify(s.ctx, kInside, 10, 0);
  link->end_drag(s.ctx);
  EXPECT_EQ(s.at(80, 62), 0x626262u); // the bevel back, 10 to the right
  link->erase(s.ctx);
  EXPECT_TRUE(s.changed().empty());
}

TEST(Modify, PolygonVertexDragThatCrossesSidesIsTakenBack) {
  TestScreen s(gradient);
  // In page units the square is (10, 90), (50, 90), (50, 50), (10, 50). For kVertex the two
  // numbers are the vertex's new position, not an offset. With vertex 1 at (50, 0), side 0-1
  // crosses the side at y 50 near x 28, so end_drag returns false and puts the old vertex back.
  GP<HLinkObject> link = poly_link({{60, 60}, {100, 60}, {100, 100}, {60, 100}}, MapArea::XOR);
  link->draw(s.ctx);
  link->begin_drag(s.ctx, 10, 90);
  // Vertex 1 (page 50, 90) moved below vertex 2: sides 0-1 and 2-3 cross.
  link->modify(s.ctx, kVertex, 50, 0, 1);
  EXPECT_FALSE(link->end_drag(s.ctx));
  auto* poly = dynamic_cast<HLPoly*>(link.get());
  ASSERT_NE(poly, nullptr);
  EXPECT_EQ(poly->poly().get_x(1), 50);
  EXPECT_EQ(poly->poly().get_y(1), 90);
  link->erase(s.ctx);
  EXPECT_TRUE(s.changed().empty());
  // A vertex moved outside the page changes nothing.
  link->begin_drag(s.ctx, 0, 0);
  // x 101 is just past the page, so the move is ignored as it happens. The polygon is still valid,
  // and end_drag returns true.
  link->modify(s.ctx, kVertex, 101, 50, 1);
  EXPECT_TRUE(link->end_drag(s.ctx));
  EXPECT_EQ(poly->poly().get_x(1), 50);
}

TEST(StyleSetters, UnsupportedStylesThrowTheSetterName) {
  struct Case {
    const char* message;
    void (*set)(HLinkObject&);
  };
  // A width of 4 is within the allowed range, so the exception can only come from the style.
  const Case cases[] = {
      {"HLinkObject::SetType_SHADOW_IN", [](HLinkObject& o) { o.SetType_SHADOW_IN(4); }},
      {"HLinkObject::SetType_SHADOW_OUT", [](HLinkObject& o) { o.SetType_SHADOW_OUT(4); }},
      {"HLinkObject::SetType_SHADOW_ETCHED_IN",
       [](HLinkObject& o) { o.SetType_SHADOW_ETCHED_IN(4); }},
      {"HLinkObject::SetType_SHADOW_ETCHED_OUT",
       [](HLinkObject& o) { o.SetType_SHADOW_ETCHED_OUT(4); }},
  };
  for (GP<HLinkObject> link :
       {oval_link(kBox, MapArea::XOR), poly_link({{60, 60}, {100, 60}, {80, 90}}, MapArea::XOR)}) {
    for (const Case& c : cases) {
      try {
        c.set(*link);
        ADD_FAILURE() << c.message << " did not throw";
      } catch (const GException& e) {
        EXPECT_STREQ(e.get_message(), c.message);
      }
    }
    link->SetType_BORDER(0x123456);
    EXPECT_EQ(link->get_style(), MapArea::BORDER);
    EXPECT_EQ(link->get_border_color(), 0x123456);
  }
}

TEST(StyleSetters, ShadowWidthsAreBroughtIntoRange) {
  struct Case {
    int style, width, expected;
  };
  // The range is 3 to 32. The link takes any width while it is XOR, and the width is clamped when
  // a shadow style is set: 1 becomes 3, 40 becomes 32, and 7 stays.
  const Case cases[] = {{MapArea::SHADOW_IN, 1, 3},
                        {MapArea::SHADOW_OUT, 40, 32},
                        {MapArea::SHADOW_ETCHED_IN, 7, 7},
                        {MapArea::SHADOW_ETCHED_OUT, 2, 3}};
  for (const Case& c : cases) {
    GP<HLinkObject> link = rect_link(kBox, MapArea::XOR, 0, c.width);
    link->set_style(c.style);
    EXPECT_EQ(link->get_style(), c.style);
    EXPECT_EQ(link->get_border_width(), c.expected);
  }
  GP<HLinkObject> link = rect_link(kBox, MapArea::XOR);
  link->set_style(9);
  EXPECT_EQ(link->get_style(), MapArea::NONE);
}

TEST(NewObjects, StartValues) {
  GP<HLinkObject> rect = HLinkObject::new_rect(5, 6);
  EXPECT_STREQ(rect->get_url(), "Enter Your URL here");
  EXPECT_STREQ(rect->get_target(), "_self");
  EXPECT_STREQ(rect->get_comment(), "Enter your comments here");
  EXPECT_EQ(rect->get_style(), MapArea::XOR);
  EXPECT_EQ(rect->get_border_color(), 0);
  EXPECT_EQ(rect->get_border_width(), 3);
  GP<HLinkObject> poly = HLinkObject::new_poly(5, 6);
  EXPECT_STREQ(poly->get_url(), "Enter your URL here");
  poly->add_vertex(30, 6);
  poly->add_vertex(5, 6);
  poly->add_vertex(5, 6); // the double click's repeated vertex
  EXPECT_EQ(poly->close(), 1);
  GP<HLinkObject> bow = HLinkObject::new_poly(0, 0);
  // A new polygon already has a vertex 1 that can be moved. The points become (0, 0), (10, 10),
  // (10, 0), (0, 10), whose first and third sides cross at (5, 5), so close refuses with -1.
  bow->move_vertex(1, 10, 10);
  bow->add_vertex(10, 0);
  bow->add_vertex(0, 10);
  EXPECT_EQ(bow->close(), -1);
}
