// Where a page lies in a view: the zoom codes, the page size on screen, the
// scroll bars and the placement by alignment. No toolkit types, so the
// arithmetic is tested without a window.
#pragma once

namespace zoom {
inline constexpr int Z300 = 40030;
inline constexpr int Z150 = 40031;
inline constexpr int Z100 = 40032;
inline constexpr int Z75 = 40033;
inline constexpr int Z50 = 40034;
inline constexpr int Z25 = 40035;
inline constexpr int FitWidth = 40036;
inline constexpr int FitPage = 40037;
inline constexpr int In = 40038;
inline constexpr int Out = 40039;
// Divisor of a fixed zoom code, 0 for any other code.
int divisor(int code);
} // namespace zoom

// Half-open rectangle in window pixels, y downwards.
struct LayoutRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool empty() const { return right <= left || bottom <= top; }
  bool operator==(const LayoutRect&) const = default;
};

struct LayoutInput {
  int view_width = 0, view_height = 0;   // the area when no scroll bar is shown
  int hbar_height = 0, vbar_width = 0;   // the scroll bars' thickness
  int image_width = 0, image_height = 0; // the page in its own pixels (0: unknown)
  int dpi = 300;
  int zoom = zoom::Z100;
  int align_h = 5, align_v = 5; // 1 left, 2 right, 5 centre; 3 top, 4 bottom, 5 centre
};

struct ViewLayout {
  bool laid_out = false;
  LayoutRect page;   // the whole page on screen, may reach beyond the client
  LayoutRect client; // the area left for the page beside the scroll bars shown
  bool hbar = false, vbar = false;
  // Scroll bar values: range 0..page size, page step = client size.
  int hpos() const { return client.left - page.left; }
  int vpos() const { return client.top - page.top; }
};

// Page size on screen for a zoom code (fit codes need the view size).
void page_size_on_screen(const LayoutInput& in, int& W, int& H);
// Recomputes the client area, the page rectangle and the scroll bars.
void relayout(ViewLayout& layout, const LayoutInput& in);
// Closes gaps of a page larger than the client, aligns a smaller one.
LayoutRect place_page(LayoutRect page, const LayoutRect& client, int align_h, int align_v);
// The zoom a request leads to: In and Out pick the next fixed zoom from the
// page width on screen; unknown codes become Fit Width.
int resolve_zoom(int requested, int image_width, int dpi, int page_width);
