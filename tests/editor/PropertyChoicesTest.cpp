// How the properties and page-setting dialogs fill their lists and map the
// choices back.
#include "PropertyChoices.h"
#include "MapArea.h"
#include "PageSettings.h"

#include <gtest/gtest.h>

using namespace choices;

TEST(PropertyChoices, TargetsByExactText) {
  struct Case {
    const char* target;
    Target item;
    const char* other_text; // what choosing "Other" shows
  };
  const Case cases[] = {{"_self", Target::SameFrame, "_self"},
                        {"_top", Target::SameWindow, "_top"},
                        {"_blank", Target::NewWindow, "_blank"},
                        {"_TOP", Target::Other, "_TOP"},
                        {"", Target::Other, ""},
                        {"frame2", Target::Other, "frame2"}};
  for (const Case& c : cases) {
    EXPECT_EQ(target_item(c.target), c.item) << c.target;
    EXPECT_EQ(target_text(Target::Other, c.target), c.other_text);
  }
  EXPECT_EQ(target_text(Target::SameWindow, "frame2"), "_top");
  EXPECT_EQ(target_text(Target::NewWindow, "frame2"), "_blank");
  EXPECT_EQ(target_text(Target::SameFrame, "frame2"), "_self");
}

TEST(PropertyChoices, ControlsAndWidthByStyle) {
  struct Case {
    int style;
    bool colour, width;
  };
  const Case cases[] = {{MapArea::NONE, false, false},
                        {MapArea::XOR, false, false},
                        {MapArea::BORDER, true, false},
                        {MapArea::SHADOW_IN, false, true},
                        {MapArea::SHADOW_ETCHED_OUT, false, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(controls_for(c.style).colour, c.colour) << c.style;
    EXPECT_EQ(controls_for(c.style).width, c.width) << c.style;
  }
  int width = 0;
  // A width of 2 read from text: kept for a style that does not show it...
  EXPECT_TRUE(result_width(MapArea::BORDER, 3, 2, width));
  EXPECT_EQ(width, 2);
  // ...and checked only for the bevels.
  EXPECT_FALSE(result_width(MapArea::SHADOW_IN, 2, 2, width));
  EXPECT_FALSE(result_width(MapArea::SHADOW_IN, 33, 2, width));
  EXPECT_TRUE(result_width(MapArea::SHADOW_IN, 32, 2, width));
  EXPECT_EQ(width, 32);
  // Ovals and polygons open a shadow style read from text as XOR.
  EXPECT_EQ(opening_style(MapArea::SHADOW_OUT, false), MapArea::XOR);
  EXPECT_EQ(opening_style(MapArea::SHADOW_OUT, true), MapArea::SHADOW_OUT);
  EXPECT_EQ(opening_style(MapArea::BORDER, false), MapArea::BORDER);
}

TEST(PropertyChoices, ListItemsMapByMeaning) {
  // The mode list is Color, Black & white, Foreground, Background, Default.
  const StartupMode modes[] = {StartupMode::Color, StartupMode::BlackAndWhite,
                               StartupMode::Foreground, StartupMode::Background,
                               StartupMode::Default};
  for (int item = 0; item < 5; ++item) {
    EXPECT_EQ(mode_for_item(item), modes[item]);
    EXPECT_EQ(item_for_mode(modes[item]), item);
  }
  for (int item = 0; item < 8; ++item) {
    EXPECT_EQ(static_cast<int>(zoom_for_item(item)), 40030 + item);
    EXPECT_EQ(item_for_zoom(static_cast<ZoomCode>(40030 + item)), item);
  }
  EXPECT_EQ(zoom_for_item(8), ZoomCode::Default);
  EXPECT_EQ(item_for_zoom(ZoomCode::Default), 8);
  EXPECT_EQ(item_for_zoom(static_cast<ZoomCode>(12345)), 8); // unknown codes read as "Default"
}
