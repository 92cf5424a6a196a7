/*
 * Tables of short texts check how annotation text becomes settings and map areas, and how these
 * become text again. The helpers parse into a NefoAnt and flatten what it reports into one string,
 * so a table row can state its whole result as plain text. The NefoAnt tests cover the getters,
 * setters and printing, and the MapArea test covers the text an area writes for itself. The
 * AnnotationText tests then run load_annotation_text and build_annotation_text over whole texts,
 * where settings, areas and foreign keys meet. Expected strings are compared exactly, spaces
 * included.
 */
#include "NefoAnt.h"
#include "AnnotationText.h"
#include "core/GException.h"
#include "image/GRect.h"

#include <gtest/gtest.h>

#include <string>

namespace {

NefoAnt parsed(const char* text) {
  NefoAnt ant;
  ant.parse(text);
  return ant;
}

std::string align_of(const char* text) {
  // No row expects -9, so an argument that get_align left unwritten would show up as a mismatch. A
  // start value of -1 would not do, because that is the result for an unknown word.
  int h = -9, v = -9;
  parsed(text).get_align(h, v);
  return std::to_string(h) + "," + std::to_string(v);
}

// url|target|comment|style|color|width|kind|shape text of each map area.
std::string areas_of(const char* text) {
  std::string s;
  // The parsed NefoAnt is a temporary that ends with this statement, so the loop works on the
  // local list alone.
  GList<GP<MapArea>> areas = parsed(text).get_map_areas();
  for (GPosition pos = areas.firstpos(); pos; ++pos) {
    const MapArea& a = *areas[pos];
    char color[16];
    std::snprintf(color, sizeof color, "%06X", a.get_border_color());
    // Each area adds at least its seven bars, so s is empty only before the first area and "; "
    // appears only between areas.
    s += std::string(s.empty() ? "" : "; ") + a.get_url().c_str() + "|" + a.get_target().c_str() +
         "|" + a.get_comment().c_str() + "|" + std::to_string(a.get_border_style()) + "|" + color +
         "|" + std::to_string(a.get_border_width()) + "|" + std::to_string(a.get_shape_kind()) +
         "|" + a.get_shape_text().c_str();
  }
  return s;
}

// Takes an origin and a size, not two corners: box(10, 20, 30, 40) is written as (rect 10 20 30
// 40).
GRect box(int x, int y, int w, int h) {
  return GRect(x, y, w, h);
}

} // namespace

// White is the result when no usable entry exists: a bare word, a number, no argument or two
// arguments. A # literal keeps its last six digits, so #12345678 gives 0x345678 and #ABC gives
// 0x000ABC. A quoted string is looked up as a colour name and falls back to blue, which is why
// "#FF0000" in quotes gives 0x0000FF. Only top-level entries count, and the first of two wins.
TEST(NefoAnt, ReadsBackground) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {
      {"", 0xFFFFFF},
      {"(background #FF8000)", 0xFF8000},
      {"(background #ABC)", 0x000ABC},
      {"(background #12345678)", 0x345678},
      {"(background #GG00zz)", 0x000000},
      {"(background \"dark blue\")", 0x00008B},
      {"(background \"navy\")", 0x0000FF},
      {"(background navy)", 0xFFFFFF},
      {"(background \"#FF0000\")", 0x0000FF},
      {"(background 5)", 0xFFFFFF},
      {"(background #000000 #111111)", 0xFFFFFF},
      {"(background)", 0xFFFFFF},
      {"(x (background #000001)) (background #000002) (background #000003)", 0x000002},
  };
  for (const Case& c : cases) EXPECT_EQ(parsed(c.text).get_background(), c.value) << c.text;
}

// Zoom 8, mode 4 and alignment 1,1 are what an absent or unusable entry gives. Words are
// case-sensitive, so Color is not a mode, and an extra argument spoils zoom and mode. With two
// zoom entries the first decides: page gives 7 and the later d25 is ignored.
TEST(NefoAnt, ReadsZoomModeAlign) {
  struct Case {
    const char* text;
    int zoom, mode;
    // In the form of align_of, horizontal first. A word gives its code whatever its place, so
    // (align top wide) yields 3 for top and -1 for the unknown word. A number in either place, or
    // a missing second word, yields 1,1 instead.
    const char* align;
  } cases[] = {
      {"", 8, 4, "1,1"},
      {"(zoom d150) (mode bw) (align right bottom)", 4, 1, "2,4"},
      {"(zoom 150) (mode 1) (align left)", 8, 4, "1,1"},
      {"(zoom huge) (mode Color) (align top wide)", 8, 4, "3,-1"},
      {"(zoom page) (zoom d25) (mode back extra)", 7, 4, "1,1"},
      {"(zoom \"d25\") (align left 5)", 8, 4, "1,1"},
      {"(zoom d25 d50) (mode fore) (align 5 left)", 8, 2, "1,1"},
  };
  for (const Case& c : cases) {
    NefoAnt ant = parsed(c.text);
    EXPECT_EQ(ant.get_zoom(), c.zoom) << c.text;
    EXPECT_EQ(ant.get_mode(), c.mode) << c.text;
    EXPECT_EQ(align_of(c.text), c.align) << c.text;
  }
}

// A setter removes every top-level entry of its key and appends at most one new entry at the end.
// Two backgrounds around (a) therefore become (a) followed by a single background. Setting the
// default value, or one outside the range such as zoom -1 or alignment 5, only removes.
TEST(NefoAnt, SettersRemoveAndAppend) {
  struct Case {
    const char* before;
    // The lambdas capture nothing, so they convert to this plain function pointer.
    void (*set)(NefoAnt&);
    const char* after;
  } cases[] = {
      {"(background #000000) (a) (background #111111)",
       [](NefoAnt& a) { a.set_background(0xFF8001); }, "(a ) \n(background #FF8001 ) \n"},
      {"(background #000000) (a)", [](NefoAnt& a) { a.set_background(0xFFFFFF); }, "(a ) \n"},
      {"(zoom d25) (a)", [](NefoAnt& a) { a.set_zoom(6); }, "(a ) \n(zoom width ) \n"},
      {"(zoom d25) (a)", [](NefoAnt& a) { a.set_zoom(8); }, "(a ) \n"},
      {"(zoom d25) (a)", [](NefoAnt& a) { a.set_zoom(-1); }, "(a ) \n"},
      {"(mode bw) (a)", [](NefoAnt& a) { a.set_mode(0); }, "(a ) \n(mode color ) \n"},
      {"(mode bw) (a)", [](NefoAnt& a) { a.set_mode(4); }, "(a ) \n"},
      {"(align left top)", [](NefoAnt& a) { a.set_align(1, 1); }, ""},
      {"(align left top)", [](NefoAnt& a) { a.set_align(1, 3); }, "(align center top ) \n"},
      {"(align left top)", [](NefoAnt& a) { a.set_align(5, 3); }, ""},
  };
  for (const Case& c : cases) {
    NefoAnt ant = parsed(c.before);
    c.set(ant);
    EXPECT_EQ(ant.print_to_string(), c.after) << c.before;
  }
}

// An unknown border type falls back to xor but keeps its colour, as (fancy #102030) shows. Later
// border arguments override earlier ones, so green 2 beats "#12345678" 7, and widths are held to 1
// to 32: 0 becomes 1 and 50 becomes 32. A polygon ignores an odd last number but needs three
// points and no crossing edges.
TEST(NefoAnt, ReadsMapAreasDroppingUnreadableOnes) {
  struct Case {
    const char* text;
    // In the form of areas_of; an empty string means that the area was dropped.
    const char* areas;
  } cases[] = {
      {"(maparea \"u\" \"c\" (rect 1 2 3 4) (xor))", "u|_self|c|1|0000FF|3|1|(rect 1 2 3 4) "},
      {"(maparea (url \"a.html\" \"_blank\") \"hello\" (rect 10 20 30 40) (border \"red\"))",
       "a.html|_blank|hello|2|FF0000|3|1|(rect 10 20 30 40) "},
      // A url list named otherwise is skipped; the next area is still read.
      {"(maparea (link \"a\" \"b\") \"c\" (rect 0 0 1 1) (xor)) "
       "(maparea \"u\" \"c\" (oval 0 0 10 4) (none))",
       "u|_self|c|0|0000FF|3|3|(oval 0 0 10 4) "},
      {"(maparea \"u\" \"c\" (rect 0 0 1 1) (shadow_in 0))",
       "u|_self|c|3|0000FF|1|1|(rect 0 0 1 1) "},
      {"(maparea \"u\" \"c\" (rect 0 0 1 1) (shadow_eout 50))",
       "u|_self|c|6|0000FF|32|1|(rect 0 0 1 1) "},
      {"(maparea \"u\" \"c\" (rect 0 0 1 1) (border 5))", "u|_self|c|2|0000FF|5|1|(rect 0 0 1 1) "},
      {"(maparea \"u\" \"c\" (rect 0 0 1 1) (border \"#12345678\" 7 green 2))",
       "u|_self|c|2|00FF00|2|1|(rect 0 0 1 1) "},
      {"(maparea \"u\" \"c\" (rect 0 0 1 1) (fancy #102030))",
       "u|_self|c|1|102030|3|1|(rect 0 0 1 1) "},
      {"(maparea \"u\" \"c\" (rect 0 0 1 1) (border \"navy\"))",
       "u|_self|c|2|0000FF|3|1|(rect 0 0 1 1) "},
      // A fourth element that is not a list: xor with the defaults.
      {"(maparea \"u\" \"c\" (rect 0 0 1 1) border)", "u|_self|c|1|0000FF|3|1|(rect 0 0 1 1) "},
      {"(maparea \"u\" \"c\" (poly 0 0 10 0 5 8 99) (xor) ignored)",
       "u|_self|c|1|0000FF|3|2|(poly 0 0 10 0 5 8) "},
      // Dropped: too few elements, empty colour, bad shapes, bad types.
      {"(maparea \"u\" \"c\" (rect 0 0 1 1))", ""},
      {"(maparea \"u\" \"c\" (rect 0 0 1 1) (border \"\"))", ""},
      {"(maparea \"u\" \"c\" (poly 0 0 10 0 5) (xor))", ""},
      {"(maparea \"u\" \"c\" (poly 0 0 10 10 10 0 0 10) (xor))", ""},
      {"(maparea \"u\" \"c\" (circle 0 0 1 1) (xor))", ""},
      {"(maparea \"u\" \"c\" rect (xor))", ""},
      {"(maparea \"u\" \"c\" (rect 0 0 1) (xor))", ""},
      {"(maparea \"u\" \"c\" (rect 0 0 1 a) (xor))", ""},
      {"(maparea u \"c\" (rect 0 0 1 1) (xor))", ""},
      {"(maparea \"u\" 5 (rect 0 0 1 1) (xor))", ""},
      {"(maparea (url \"a\") \"c\" (rect 0 0 1 1) (xor))", ""},
      {"(maparea)", ""},
      // Widths saturate instead of overflowing.
      {"(maparea \"u\" \"c\" (rect 2147483647 -2147483648 5 -5) (xor))",
       "u|_self|c|1|0000FF|3|1|(rect 2147483647 -2147483648 0 0) "},
  };
  for (const Case& c : cases) EXPECT_EQ(areas_of(c.text), c.areas) << c.text;

  // Areas keep the order of the text, and neither a foreign key between them nor an unreadable
  // area after them disturbs the others. An empty comment is valid.
  EXPECT_EQ(areas_of("(maparea \"a\" \"\" (rect 0 0 1 1) (xor)) (x) (maparea (url \"b\" \"t\") "
                     "\"\" (rect 0 0 1 1) (xor)) (maparea bad)"),
            "a|_self||1|0000FF|3|1|(rect 0 0 1 1) ; b|t||1|0000FF|3|1|(rect 0 0 1 1) ");
}

// This form has no space before a closing parenthesis, unlike print_to_string. Only the exact
// target "_self" lets the url stand alone; "_self " with a space still needs the url list. A
// colour with a name is written as a quoted name and any other as a bare # literal, since a quoted
// literal would read back as blue. An unknown style such as 9 is written as xor.
TEST(MapArea, WritesMapAreaText) {
  struct Case {
    GP<MapArea> area;
    const char* text;
  } cases[] = {
      {new MapRect(box(10, 20, 30, 40), "a.html", "_blank", "hello", MapArea::BORDER, 0x0000FF, 1),
       "(maparea (url \"a.html\" \"_blank\") \"hello\" (rect 10 20 30 40) (border \"blue\"))"},
      {new MapRect(box(0, 0, 1, 1), "u", "_self", "c", MapArea::BORDER, 0xFF0000, 1),
       "(maparea \"u\" \"c\" (rect 0 0 1 1) (border \"red\"))"},
      {new MapRect(box(0, 0, 1, 1), "u", "_self", "c", MapArea::BORDER, 0xFF0001, 1),
       "(maparea \"u\" \"c\" (rect 0 0 1 1) (border #FF0001))"},
      {new MapRect(box(0, 0, 1, 1), "u", "_self ", "c", MapArea::NONE, 0, 1),
       "(maparea (url \"u\" \"_self \") \"c\" (rect 0 0 1 1) (none))"},
      {new MapOval(box(-5, 3, 10, 4), "q\"u", "t\"", "c\"", MapArea::SHADOW_OUT, 0, 40),
       "(maparea (url \"q\\\"u\" \"t\\\"\") \"c\\\"\" (oval -5 3 10 4) (shadow_out 32))"},
      {new MapRect(box(0, 0, 1, 1), "u", "_self", "c", 9, 0x1000000, 0),
       "(maparea \"u\" \"c\" (rect 0 0 1 1) (xor))"},
  };
  for (const Case& c : cases) EXPECT_EQ(std::string(c.area->get_maparea_text()), c.text);

  // Point i is xs[i], ys[i], and the text interleaves them: 0 0, 10 0, 5 8.
  const int xs[] = {0, 10, 5}, ys[] = {0, 0, 8};
  MapPoly poly(xs, ys, 3, "u", "_self", "c", MapArea::SHADOW_ETCHED_IN, 0x808080, 4);
  EXPECT_EQ(std::string(poly.get_maparea_text()),
            "(maparea \"u\" \"c\" (poly 0 0 10 0 5 8) (shadow_ein 4))");
  // The shadow text above carries no colour, yet the object still reports the one it was given.
  EXPECT_EQ(poly.get_border_color(), 0x808080);
  // The shape is the area object itself seen through its GHLObject base; the cast makes both sides
  // the same pointer type, adjusted if the base lies at an offset.
  EXPECT_EQ(&poly.get_shape(), static_cast<GHLObject*>(&poly));
}

TEST(NefoAnt, AddMapAreaStoresThePrintedForm) {
  NefoAnt ant;
  // The area is a temporary that is gone before printing, so the NefoAnt has to hold the content
  // itself.
  ant.add_map_area(
      MapRect(box(10, 20, 30, 40), "a.html", "_blank", "hello", MapArea::BORDER, 0x0000FF, 1));
  EXPECT_EQ(ant.print_to_string(),
            "(maparea (url \"a.html\" \"_blank\" ) \"hello\" (rect 10 20 30 40 ) (border \"blue\" "
            ") ) \n");
}

// Old background, zoom, mode, align and maparea entries are all dropped, wherever they stand. What
// remains keeps its order, bare items such as stray and 5 included, and the new settings and areas
// follow it.
TEST(AnnotationText, RewriteKeepsUnknownKeysThenSettingsThenAreas) {
  const char* current = "(maparea \"old\" \"\" (rect 0 0 1 1) (xor))\n"
                        "(zoom d25) (custom 1 \"two\") (background #000000)\n"
                        "(align left top) (mode bw) (other (nested x)) stray 5\n";
  AnnotationSettings s;
  s.background = 0x102030;
  s.zoom = 4;
  s.mode = 0;
  s.align_h = 2;
  s.align_v = 3;
  GList<GP<MapArea>> areas;
  areas.append(new MapRect(box(1, 2, 3, 4), "b", "_self", "x", MapArea::XOR, 0, 1));
  // Appended after "b" on purpose: the output follows the list, not the order of the urls.
  areas.append(new MapRect(box(5, 6, 7, 8), "a", "_self", "y", MapArea::NONE, 0, 1));
  EXPECT_EQ(std::string(build_annotation_text(current, s, areas)),
            "(custom 1 \"two\" ) \n(other (nested x ) ) \nstray \n5 \n"
            "(background #102030 ) \n(zoom d150 ) \n(mode color ) \n(align right top ) \n"
            "(maparea \"b\" \"x\" (rect 1 2 3 4 ) (xor ) ) \n"
            "(maparea \"a\" \"y\" (rect 5 6 7 8 ) (none ) ) \n");

  // Settings at their defaults write nothing; no areas and no keys give an
  // empty text.
  EXPECT_EQ(std::string(build_annotation_text(current, AnnotationSettings(), {})),
            "(custom 1 \"two\" ) \n(other (nested x ) ) \nstray \n5 \n");
  EXPECT_EQ(std::string(build_annotation_text("(zoom d25)", AnnotationSettings(), {})), "");
  EXPECT_THROW(build_annotation_text("(broken", s, areas), GException);
}

TEST(AnnotationText, LoadThenRebuildIsStable) {
  const char* text = "(k) (background #FF0000) (zoom width) (mode fore) (align right bottom)\n"
                     "(maparea \"u\" \"c\" (poly 0 0 10 0 10 10 0 10) (border #123456))";
  AnnotationSettings s;
  GList<GP<MapArea>> areas;
  load_annotation_text(text, s, areas);
  EXPECT_EQ(s.background, 0xFF0000);
  EXPECT_EQ(s.zoom, 6);
  EXPECT_EQ(s.mode, 2);
  EXPECT_EQ(s.align_h, 2);
  EXPECT_EQ(s.align_v, 4);
  ASSERT_EQ(areas.size(), 1);
  // The original text goes in again because the settings and areas carry no foreign keys; (k)
  // survives only through it.
  GString built = build_annotation_text(text, s, areas);
  AnnotationSettings again;
  GList<GP<MapArea>> areas2;
  load_annotation_text(built, again, areas2);
  EXPECT_EQ(again, s);
  // The fixed point is checked on the rebuilt text, since the first build already changes the
  // spacing and order of the original.
  EXPECT_EQ(build_annotation_text(built, again, areas2), built);
}

TEST(AnnotationText, LoadKeepsSettingsTheTextLeavesOpen) {
  struct Case {
    const char* text;
    AnnotationSettings expected;
  } cases[] = {
      // Absent keys: zoom and mode kept, align back to centre, background white.
      {"", {0xFFFFFF, 5, 3, 1, 1}},
      {"(zoom huge) (mode odd) (align top left) (background \"red\")", {0xFF0000, 5, 3, 0, 0}},
      {"(align bottom bogus)", {0xFFFFFF, 5, 3, 0, 4}},
      {"(align right 7)", {0xFFFFFF, 5, 3, 1, 1}},
  };
  for (const Case& c : cases) {
    // The values are background, zoom, mode, align_h and align_v. Background and alignment start
    // away from what an empty text gives, so a reset can be told from a value that was kept.
    AnnotationSettings s{0x000000, 5, 3, 0, 4};
    GList<GP<MapArea>> areas;
    // One area is present beforehand, so a size of 0 shows that loading empties the list.
    areas.append(new MapRect(box(0, 0, 1, 1), "u", "_self", "", 1, 0, 1));
    load_annotation_text(c.text, s, areas);
    EXPECT_EQ(s, c.expected) << c.text;
    EXPECT_EQ(areas.size(), 0) << c.text;
  }
  // A text that does not parse changes nothing.
  AnnotationSettings s{0x000000, 5, 3, 0, 4};
  GList<GP<MapArea>> areas;
  areas.append(new MapRect(box(0, 0, 1, 1), "u", "_self", "", 1, 0, 1));
  // Both texts open with a valid (zoom d25), so a load that applied entries while still reading
  // would change zoom from 5.
  EXPECT_THROW(load_annotation_text("(zoom d25) (a", s, areas), GException);
  EXPECT_THROW(load_annotation_text("(zoom d25) (a (", s, areas), GException);
  EXPECT_EQ(s, (AnnotationSettings{0x000000, 5, 3, 0, 4}));
  EXPECT_EQ(areas.size(), 1);
}
