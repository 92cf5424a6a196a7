/*
 * Checks the conversions between the editor's page settings and the numbers used for them in
 * annotations, in both directions. Reading takes a fallback that is returned when the number
 * stands for no setting, so the tests pass fallbacks that differ from the right answer. Colours
 * are checked for their swapped byte order.
 */
#include "PageSettings.h"

#include <gtest/gtest.h>

using namespace page_codes;

namespace {
ZoomCode zoom(int code) {
  return static_cast<ZoomCode>(code);
}
} // namespace

TEST(PageSettingCodes, ZoomAndModeTablesRoundTrip) {
  const int zoom_written[] = {5, 4, 3, 2, 1, 0, 6, 7};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(zoom_to_annotation(zoom(40030 + i)), zoom_written[i]);
    EXPECT_EQ(zoom_from_annotation(zoom_written[i], ZoomCode::Default), zoom(40030 + i));
  }
  EXPECT_EQ(zoom_to_annotation(ZoomCode::Default), 8);
  EXPECT_EQ(zoom_to_annotation(zoom(40038)), 8); // any other code is "default"
  EXPECT_EQ(zoom_from_annotation(8, ZoomCode::Z75), ZoomCode::Z75);
  const StartupMode modes[] = {StartupMode::Color, StartupMode::BlackAndWhite,
                               StartupMode::Background, StartupMode::Foreground};
  // Background is written as 3 and Foreground as 2, the reverse of their order here.
  const int mode_written[] = {0, 1, 3, 2};
  for (int m = 0; m < 4; ++m) {
    EXPECT_EQ(mode_to_annotation(modes[m]), mode_written[m]);
    EXPECT_EQ(mode_from_annotation(mode_written[m], StartupMode::Default), modes[m]);
  }
  EXPECT_EQ(mode_to_annotation(StartupMode::Default), 4);
  EXPECT_EQ(mode_from_annotation(4, StartupMode::Background), StartupMode::Background);
}

TEST(PageSettingCodes, AlignmentAndColour) {
  // 9 is no real alignment, so getting it back proves the fallback was used.
  const Alignment odd = static_cast<Alignment>(9);
  EXPECT_EQ(align_h_to_annotation(Alignment::Left), 0);
  EXPECT_EQ(align_h_to_annotation(Alignment::Right), 2);
  EXPECT_EQ(align_h_to_annotation(Alignment::Center), 1);
  EXPECT_EQ(align_v_to_annotation(Alignment::Top), 3);
  EXPECT_EQ(align_v_to_annotation(Alignment::Bottom), 4);
  EXPECT_EQ(align_v_to_annotation(static_cast<Alignment>(7)), 1);
  EXPECT_EQ(align_h_from_annotation(0, odd), Alignment::Left);
  EXPECT_EQ(align_h_from_annotation(1, odd), Alignment::Center);
  EXPECT_EQ(align_h_from_annotation(2, odd), Alignment::Right);
  EXPECT_EQ(align_h_from_annotation(3, odd), odd);
  EXPECT_EQ(align_v_from_annotation(1, odd), Alignment::Center);
  EXPECT_EQ(align_v_from_annotation(4, odd), Alignment::Bottom);
  EXPECT_EQ(align_v_from_annotation(0, odd), odd);
  // The top byte is dropped and the other three reversed, so swapping twice restores only 24-bit
  // values.
  EXPECT_EQ(swap_colour(0x12345678), 0x785634);
  EXPECT_EQ(swap_colour(swap_colour(0xabcdef)), 0xabcdef);
}
