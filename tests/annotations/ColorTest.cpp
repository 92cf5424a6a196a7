/*
 * Checks the colour table and the text-to-colour functions against fixed cases. A name or a 24-bit
 * value leads to an index, and the index leads back to both. The text cases run each input through
 * two functions with different fallbacks.
 */
#include "ColorDB.h"
#include "ColorText.h"

#include <gtest/gtest.h>

TEST(ColorDB, LooksUpNamesAndValues) {
  const ColorDB& db = ColorDB::instance();
  struct Case {
    const char* name;
    int index;
  } names[] = {{"black", 0},  {"dark blue", 10}, {"gray", 15},     {"dark gray", 14},
               {"navy", -1},  {"Blue", -1},      {"darkblue", -1}, {"", -1},
               {"blue ", -1}, {"dark  blue", -1}};
  // The match is exact: capitals, a doubled space or a trailing blank give -1.
  for (const Case& c : names) EXPECT_EQ(db.lookup_name(c.name), c.index) << c.name;
  EXPECT_EQ(db.value(db.lookup_name("dark blue")), 0x00008B);
  EXPECT_EQ(db.lookup_value(0xD3D3D3), 15);
  EXPECT_EQ(std::string(db.name(db.lookup_value(0xD3D3D3))), "gray");
  EXPECT_EQ(db.lookup_value(0xD3D3D4), -1);
  EXPECT_EQ(db.value(16), 0);
  EXPECT_EQ(db.value(-1), 0);
  // Every entry maps both ways.
  for (int i = 0; i < ColorDB::count; ++i) {
    EXPECT_EQ(db.lookup_name(db.name(i)), i);
    // The round trip holds only while no two entries share a name or a value.
    EXPECT_EQ(db.lookup_value(db.value(i)), i);
  }
  EXPECT_EQ(db.value(db.lookup_name("turquoise")), 0x40E0D0);
  EXPECT_EQ(db.value(db.lookup_name("pink")), 0xFFC0CB);
}

TEST(ColorText, HexadecimalAndNames) {
  struct Case {
    const char* text;
    int hex;    // parse_color_text with default 0x777777
    int border; // border_color_from_text
  } cases[] = {
      {"#FF8000", 0xFF8000, 0xFF8000},  {"#ff8000", 0xFF8000, 0xFF8000},
      {"#ABC", 0x000ABC, 0x000ABC},     {"#A", 0x00000A, 0x00000A},
      {"#", 0x000000, 0x000000},        {"#12345678", 0x345678, 0x345678},
      {"#1234567", 0x234567, 0x234567}, {"#XYZ", 0x000000, 0x000000},
      {"#1G2H3I", 0x102030, 0x102030},  {"red", 0x777777, 0xFF0000},
      {"dark red", 0x777777, 0x8B0000}, {"navy", 0x777777, 0x0000FF},
      {"", 0x777777, 0x0000FF},
  };
  for (const Case& c : cases) {
    // Only the last six digits count, and a character that is not hexadecimal reads as 0:
    // "#1G2H3I" gives 0x102030.
    EXPECT_EQ(parse_color_text(c.text, 0x777777), c.hex) << c.text;
    // Here colour names work too, and an unknown or empty one gives blue.
    EXPECT_EQ(border_color_from_text(c.text), c.border) << c.text;
  }
  EXPECT_EQ(swap_red_blue(0x123456), 0x563412);
  EXPECT_EQ(swap_red_blue(swap_red_blue(0xA1B2C3)), 0xA1B2C3);
}
