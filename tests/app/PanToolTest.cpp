#include "model/PanTool.h"

#include <gtest/gtest.h>

TEST(PanTool, DragScrollsByThePointersWayAndEndsWithTheButton) {
  PanTool pan;
  EXPECT_EQ(pan.move(10, 10, true).dx, 0) << "no drag before a press";
  pan.press(100, 200);
  EXPECT_TRUE(pan.active());
  // Pointer left and up: the page shows more of its right and lower parts.
  PanTool::Scroll s = pan.move(90, 170, true);
  EXPECT_EQ(s.dx, 10);
  EXPECT_EQ(s.dy, 30);
  s = pan.move(95, 175, true); // measured from the last point
  EXPECT_EQ(s.dx, -5);
  EXPECT_EQ(s.dy, -5);
  // A move without the button (released outside the window) ends the drag.
  s = pan.move(0, 0, false);
  EXPECT_EQ(s.dx, 0);
  EXPECT_FALSE(pan.active());
  pan.press(1, 1);
  pan.release();
  EXPECT_FALSE(pan.active());
  EXPECT_EQ(pan.move(5, 5, true).dy, 0);
}
