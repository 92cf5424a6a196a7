/*
 * Checks how page settings turn into the numbers kept in an annotation and back again. The second
 * argument of a "from" function is a fallback, returned for a number that names no setting of its
 * own.
 */
#include "model/PageSettingCodes.h"

#include <gtest/gtest.h>

using namespace page_codes;

TEST(PageSettingCodes, ZoomAndModeTablesRoundTrip) {
  const int zoom_written[] = {5, 4, 3, 2, 1, 0, 6, 7};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(zoom_to_annotation(40030 + i), zoom_written[i]);
    EXPECT_EQ(zoom_from_annotation(zoom_written[i], 0), 40030 + i);
  }
  EXPECT_EQ(zoom_to_annotation(kZoomDefault), 8);
  // The default zoom is written as 8, but 8 reads back as the caller's fallback, not as
  // kZoomDefault.
  EXPECT_EQ(zoom_from_annotation(8, 40033), 40033);
  const int mode_written[] = {0, 1, 3, 2};
  for (int m = 0; m < 4; ++m) {
    EXPECT_EQ(mode_to_annotation(m), mode_written[m]);
    EXPECT_EQ(mode_from_annotation(mode_written[m], 9), m);
  }
  EXPECT_EQ(mode_to_annotation(kModeDefault), 4);
  EXPECT_EQ(mode_from_annotation(4, 2), 2);
}

TEST(PageSettingCodes, AlignmentAndColour) {
  EXPECT_EQ(align_h_to_annotation(1), 0);
  EXPECT_EQ(align_h_to_annotation(2), 2);
  EXPECT_EQ(align_h_to_annotation(5), 1);
  EXPECT_EQ(align_v_to_annotation(3), 3);
  EXPECT_EQ(align_v_to_annotation(4), 4);
  EXPECT_EQ(align_v_to_annotation(7), 1);
  EXPECT_EQ(align_h_from_annotation(0, 9), 1);
  EXPECT_EQ(align_h_from_annotation(1, 9), 5);
  EXPECT_EQ(align_h_from_annotation(2, 9), 2);
  EXPECT_EQ(align_h_from_annotation(3, 9), 9);
  EXPECT_EQ(align_v_from_annotation(1, 9), 5);
  EXPECT_EQ(align_v_from_annotation(4, 9), 4);
  EXPECT_EQ(align_v_from_annotation(0, 9), 9);
  // The outer bytes of the low three change places and the top byte, 0x12, is dropped, so swapping
  // twice restores a 24-bit colour.
  EXPECT_EQ(swap_colour(0x12345678), 0x785634);
  EXPECT_EQ(swap_colour(swap_colour(0xabcdef)), 0xabcdef);
}
