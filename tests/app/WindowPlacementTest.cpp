#include "model/WindowPlacement.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {
bool inside(const WindowRect& r, int w, int h) {
  return r.x >= 0 && r.y >= 0 && r.width > 0 && r.height > 0 && r.x + r.width <= w &&
         r.y + r.height <= h;
}
} // namespace

TEST(WindowPlacement, FitInsideMovesBeforeItShrinks) {
  struct Case {
    WindowRect in, out;
  } cases[] = {
      {{10, 20, 300, 200}, {10, 20, 300, 200}},   // already inside
      {{700, 20, 300, 200}, {500, 20, 300, 200}}, // past the right edge
      {{10, 500, 300, 200}, {10, 400, 300, 200}}, // past the bottom
      {{-50, -9, 300, 200}, {0, 0, 300, 200}},    // above and left of the area
      {{40, 30, 1200, 900}, {0, 0, 800, 600}},    // larger than the area
      {{40, 30, 0, 0}, {40, 30, 1, 1}},           // no size at all
  };
  for (const Case& c : cases) EXPECT_EQ(placement::fit_inside(c.in, 800, 600), c.out) << c.in.x;
}

TEST(WindowPlacement, NewWindowFollowsTheActiveOneAndStaysInside) {
  const WindowRect first{0, 0, 400, 300};
  const WindowRect low{380, 280, 400, 300};
  const WindowRect huge{100, 100, 2000, 2000};
  struct Case {
    const WindowRect* active;
    WindowRect expected;
  } cases[] = {
      {nullptr, {0, 0, 600, 450}},  // the first one: three quarters of the area
      {&first, {24, 24, 400, 300}}, // one step on
      {&low, {0, 0, 400, 300}},     // would reach past the area: back at the corner
      {&huge, {0, 0, 800, 600}},    // a window larger than the area is not copied
  };
  for (const Case& c : cases) {
    const WindowRect placed = placement::next_to(c.active, 800, 600, 24);
    EXPECT_EQ(placed, c.expected) << (c.active ? c.active->x : -1);
    EXPECT_TRUE(inside(placed, 800, 600));
  }
}

TEST(WindowPlacement, CascadeKeepsWindowsLargeInsideAndTheirTitleBarsApart) {
  struct Case {
    int count, width, height, step;
  } cases[] = {
      {1, 800, 600, 24}, {2, 800, 600, 24}, {5, 800, 600, 24},  {40, 800, 600, 24},
      {3, 300, 120, 30}, {2, 100, 40, 60},  {4, 1920, 1000, 0},
  };
  for (const Case& c : cases) {
    const auto windows = placement::cascade(c.count, c.width, c.height, c.step);
    ASSERT_EQ(static_cast<int>(windows.size()), c.count);
    std::set<std::pair<int, int>> corners;
    int distinct_run = 0;
    for (const WindowRect& r : windows) {
      EXPECT_TRUE(inside(r, c.width, c.height)) << c.count << " " << r.x << "," << r.y;
      // One size for all, never a bare title bar.
      EXPECT_EQ(r.width, windows[0].width);
      EXPECT_EQ(r.height, windows[0].height);
      EXPECT_GE(r.width, c.width * 3 / 4);
      EXPECT_GE(r.height, c.height * 3 / 4);
      if (corners.insert({r.x, r.y}).second) ++distinct_run;
    }
    // Until the row starts again, each window's title bar lies below the
    // one before it.
    for (int i = 1; i < distinct_run; ++i)
      EXPECT_EQ(windows[i].y - windows[i - 1].y, c.step) << c.count << " " << i;
  }
}

TEST(WindowPlacement, FewWindowsTakeAllTheRoomTheStepsLeave) {
  const auto two = placement::cascade(2, 800, 600, 24);
  EXPECT_EQ(two[0], (WindowRect{0, 0, 776, 576}));
  EXPECT_EQ(two[1], (WindowRect{24, 24, 776, 576}));
  // Many windows: three quarters, in runs of as many steps as fit.
  const auto many = placement::cascade(12, 800, 600, 24);
  EXPECT_EQ(many[6], (WindowRect{144, 144, 600, 450}));
  EXPECT_EQ(many[7], (WindowRect{0, 0, 600, 450}));
}
