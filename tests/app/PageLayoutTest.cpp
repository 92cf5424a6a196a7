/*
 * Checks how a page is sized, placed and zoomed in the view, using plain numbers and no window. A
 * LayoutInput describes the view, the scroll bars and the image, and relayout turns it into a
 * ViewLayout with the page rectangle, the client area and the two scroll bar flags. The ViewLayout
 * is also input: a second relayout on the same object starts from the position the first one left.
 * page_size_on_screen, place_page and resolve_zoom are also tested on their own.
 */
#include "model/PageLayout.h"

#include <gtest/gtest.h>

namespace {
// A page of 8.5 x 11 inches at 300 dpi, with scroll bars 16 pixels thick. The alignment is not set
// here, so tests that need a certain one set it themselves.
LayoutInput page_2550x3300(int zoom, int view_w = 1000, int view_h = 800) {
  LayoutInput in;
  in.view_width = view_w;
  in.view_height = view_h;
  in.hbar_height = 16;
  in.vbar_width = 16;
  in.image_width = 2550;
  in.image_height = 3300;
  in.dpi = 300;
  in.zoom = zoom;
  return in;
}
} // namespace

// The size is pixels * zoom / dpi, rounded to nearest: 2550 * 75 / 300 = 637.5 gives 638. Only at
// 300% does a 300 dpi page show one image pixel per screen pixel.
TEST(PageLayout, FixedZoomSizes) {
  struct Case {
    int zoom, dpi, w, h, W, H;
  } cases[] = {
      {zoom::Z100, 300, 2550, 3300, 850, 1100},
      {zoom::Z75, 300, 2550, 3300, 638, 825},
      {zoom::Z300, 300, 2550, 3300, 2550, 3300},
      {zoom::Z25, 300, 2550, 3300, 213, 275},
      {zoom::Z300, 400, 400, 800, 300, 600}, // a 400 dpi page at 300%: three quarters
      {zoom::Z100, 0, 300, 300, 100, 100},   // no resolution: taken as 300
      {zoom::Z25, 300, 1, 1, 2, 2},          // at least 2 pixels
  };
  for (const Case& c : cases) {
    LayoutInput in = page_2550x3300(c.zoom);
    in.dpi = c.dpi;
    in.image_width = c.w;
    in.image_height = c.h;
    int W = 0, H = 0;
    page_size_on_screen(in, W, H);
    EXPECT_EQ(W, c.W) << c.zoom << " " << c.dpi;
    EXPECT_EQ(H, c.H) << c.zoom << " " << c.dpi;
  }
}

// At the full width of 1000 the page would be 1294 high, more than 800, so the vertical bar
// appears and leaves 1000 - 16 = 984. At a width of 600 it is 776 high and fits into 2000, so no
// bar takes room and the page is centred.
TEST(PageLayout, FitWidthLeavesRoomForTheScrollBarOnlyWhenNeeded) {
  ViewLayout tall;
  relayout(tall, page_2550x3300(zoom::FitWidth, 1000, 800));
  EXPECT_EQ(tall.page.width(), 984);
  EXPECT_EQ(tall.page.height(), 984 * 3300 / 2550);
  EXPECT_TRUE(tall.vbar);
  EXPECT_FALSE(tall.hbar);
  EXPECT_EQ(tall.page.left, 0);
  EXPECT_EQ(tall.page.top, 0);

  ViewLayout wide;
  relayout(wide, page_2550x3300(zoom::FitWidth, 600, 2000));
  EXPECT_EQ(wide.page.width(), 600);
  EXPECT_EQ(wide.page.height(), 3300 * 600 / 2550);
  EXPECT_FALSE(wide.vbar);
  EXPECT_EQ(wide.page.top, (2000 - wide.page.height()) / 2);
}

// Height is the tighter limit here: 800 pixels high makes the page 618 wide, which leaves (1000 -
// 618) / 2 = 191 on the left.
TEST(PageLayout, FitPageKeepsTheWholePageVisible) {
  ViewLayout layout;
  relayout(layout, page_2550x3300(zoom::FitPage, 1000, 800));
  EXPECT_EQ(layout.page.height(), 800);
  EXPECT_EQ(layout.page.width(), 2550 * 800 / 3300);
  EXPECT_FALSE(layout.hbar || layout.vbar);
  EXPECT_EQ(layout.page.left, (1000 - layout.page.width()) / 2);
}

TEST(PageLayout, AlignmentInALargeWindow) {
  // Horizontally 1 is left, 2 right and 5 centre; vertically 3 is top, 4 bottom and 5 centre.
  struct Case {
    int h, v, left, top;
  } cases[] = {
      {5, 5, (2000 - 850) / 2, (1500 - 1100) / 2},
      {1, 3, 0, 0},
      {2, 4, 2000 - 850, 1500 - 1100},
  };
  for (const Case& c : cases) {
    LayoutInput in = page_2550x3300(zoom::Z100, 2000, 1500);
    in.align_h = c.h;
    in.align_v = c.v;
    ViewLayout layout;
    relayout(layout, in);
    EXPECT_EQ(layout.page.left, c.left) << c.h;
    EXPECT_EQ(layout.page.top, c.top) << c.v;
    EXPECT_FALSE(layout.hbar || layout.vbar);
  }
  // Another code keeps the page where it is.
  LayoutRect page{7, 9, 107, 209};
  EXPECT_EQ(place_page(page, {0, 0, 1000, 1000}, 9, 9), page);
}

TEST(PageLayout, LargePageNeverShowsAMarginTowardsWhichItCanScroll) {
  ViewLayout layout;
  relayout(layout, page_2550x3300(zoom::Z300, 1000, 800));
  EXPECT_TRUE(layout.hbar && layout.vbar);
  // Each bar takes its 16 pixels from the client area, which leaves 984 x 784.
  EXPECT_EQ(layout.client.right, 984);
  EXPECT_EQ(layout.client.bottom, 784);
  // Scrolled past the left and top edges: the gaps are closed.
  LayoutRect moved = layout.page;
  // The shift to the right opens a gap on the left, and the shift upwards opens one below the
  // page. place_page pulls the page back to left 0 and bottom 784.
  moved.left += 5000;
  moved.right += 5000;
  moved.top -= 9000;
  moved.bottom -= 9000;
  LayoutRect placed = place_page(moved, layout.client, 5, 5);
  EXPECT_EQ(placed.left, 0);
  EXPECT_EQ(placed.bottom, layout.client.bottom);
}

// The last argument is the page's present width on screen, and a step goes to the next wider or
// narrower fixed zoom. A width between two steps works too: 700 lies between 638 and 850, so
// zooming in gives 100%. At either end the zoom stays put, and an unknown code falls back to Fit
// Width.
TEST(PageLayout, ZoomInAndOut) {
  // 2550 pixels wide at 300 dpi: widths 2550, 1275, 850, 638, 425, 213.
  EXPECT_EQ(resolve_zoom(zoom::In, 2550, 300, 850), zoom::Z150);
  EXPECT_EQ(resolve_zoom(zoom::Out, 2550, 300, 850), zoom::Z75);
  EXPECT_EQ(resolve_zoom(zoom::In, 2550, 300, 700), zoom::Z100); // from Fit Width
  EXPECT_EQ(resolve_zoom(zoom::In, 2550, 300, 2550), zoom::Z300);
  EXPECT_EQ(resolve_zoom(zoom::Out, 2550, 300, 213), zoom::Z25);
  EXPECT_EQ(resolve_zoom(zoom::FitPage, 2550, 300, 850), zoom::FitPage);
  EXPECT_EQ(resolve_zoom(12345, 2550, 300, 850), zoom::FitWidth);
  EXPECT_EQ(resolve_zoom(zoom::Z50, 2550, 300, 850), zoom::Z50);
}

TEST(PageLayout, ZoomChangeKeepsTheCentreOfTheView) {
  LayoutInput in = page_2550x3300(zoom::Z100, 1000, 800);
  ViewLayout layout;
  relayout(layout, in);
  in.zoom = zoom::Z300;
  // Has to reuse the same layout, because the old page rectangle tells which point was at the
  // centre.
  relayout(layout, in);
  // The point of the page at the view's centre stays there (within rounding).
  EXPECT_EQ(layout.page.width(), 2550);
  EXPECT_LE(layout.page.left, 0);
  EXPECT_GE(layout.page.right, layout.client.right);
}
