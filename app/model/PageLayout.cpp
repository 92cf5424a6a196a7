/*
 * Computes where a page lies in a view and which scroll bars it needs. relayout drives the work:
 * it gets the size from page_size_on_screen, keeps the view's centre point while resizing, decides
 * the bars, and ends with place_page. Its ViewLayout carries the page position from one call to
 * the next, so scrolling survives a new layout. resolve_zoom is separate and turns a zoom request
 * into a code for LayoutInput.
 */
#include "PageLayout.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {
// Entry i belongs to code Z300 + i. resolve_zoom also needs the divisors in rising order, since it
// stops at the first match.
constexpr std::array<int, 6> kDivisors = {1, 2, 3, 4, 6, 12};

int safe_dpi(int dpi) {
  return dpi > 0 ? dpi : 300;
}

int clamp_size(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, 2, 50000));
}

// Moves one axis of the page: gap closing or alignment.
void place_axis(int& lo, int& hi, int client_lo, int client_hi, int align, int align_lo,
                int align_hi) {
  // A page larger than the client moves only if it leaves a gap: with client 0..100, page 20..170
  // becomes 0..150 and -80..70 becomes -50..100. Without a gap the scroll position is kept.
  const int size = hi - lo;
  int shift = 0;
  if (size > client_hi - client_lo) {
    if (lo > client_lo)
      shift = client_lo - lo;
    else if (hi < client_hi)
      shift = client_hi - hi;
  } else if (align == align_lo) {
    shift = client_lo - lo;
  } else if (align == align_hi) {
    shift = client_hi - hi;
  } else if (align == 5) {
    shift = client_lo + (client_hi - client_lo - size) / 2 - lo;
  }
  lo += shift;
  hi += shift;
}
} // namespace

int zoom::divisor(int code) {
  if (code < Z300 || code > Z25) return 0;
  return kDivisors[code - Z300];
}

void page_size_on_screen(const LayoutInput& in, int& W, int& H) {
  const int64_t w = in.image_width, h = in.image_height;
  // With the page size unknown, W and H keep the values the caller put in.
  if (w < 1 || h < 1) return;
  int64_t nw = 0, nh = 0;
  if (in.zoom == zoom::FitWidth) {
    nw = in.view_width;
    nh = h * nw / w;
    // Too tall at full width means a vertical bar, so the width is taken again without it. A
    // 1000x2000 page in an 800x600 view with a 20-pixel bar becomes 780x1560.
    if (nh > in.view_height) {
      nw = in.view_width - in.vbar_width;
      nh = nw * h / w;
    }
  } else if (in.zoom == zoom::FitPage) {
    nw = in.view_width;
    nh = h * nw / w;
    if (nh > in.view_height) {
      nh = in.view_height;
      nw = w * nh / h;
    }
  } else {
    const int k = zoom::divisor(in.zoom) ? zoom::divisor(in.zoom) : 3;
    const int64_t o = int64_t{safe_dpi(in.dpi)} * k;
    // Adding half the divisor rounds to nearest: 2550 pixels at 300 dpi with divisor 3 give (450 +
    // 765000) / 900 = 850.
    nh = (o / 2 + h * 300) / o;
    nw = (o / 2 + w * 300) / o;
  }
  W = clamp_size(nw);
  H = clamp_size(nh);
}

LayoutRect place_page(LayoutRect page, const LayoutRect& client, int align_h, int align_v) {
  place_axis(page.left, page.right, client.left, client.right, align_h, 1, 2);
  place_axis(page.top, page.bottom, client.top, client.bottom, align_v, 3, 4);
  return page;
}

void relayout(ViewLayout& layout, const LayoutInput& in) {
  layout.client = {0, 0, in.view_width, in.view_height};
  if (in.image_width && in.image_height && !layout.laid_out) {
    layout.laid_out = true;
    // An empty rectangle far to the lower right. A page larger than the client, up to 20000 pixels
    // on an axis, then starts beyond the client's near edge, and place_axis pulls it to its top or
    // left.
    layout.page = {10000, 10000, 10000, 10000};
  }
  const LayoutRect old = layout.page;
  int W = old.width(), H = old.height();
  page_size_on_screen(in, W, H);
  if (W != old.width() || H != old.height()) {
    LayoutRect next;
    if (!old.empty()) {
      const int64_t cx = layout.client.width() / 2, cy = layout.client.height() / 2;
      // Scales the distance from the page's edge to the client's centre. With cx 400, left -100
      // and width 1000 growing to 2000, left becomes 400 - 500 * 2 = -600, so the same page point
      // stays at 400. An empty old page takes the other branch, which avoids dividing by zero.
      next.left = static_cast<int>(cx - (cx - old.left) * W / old.width());
      next.top = static_cast<int>(cy - (cy - old.top) * H / old.height());
    } else {
      next.left = old.left - (W - old.width()) / 2;
      next.top = old.top - (H - old.height()) / 2;
    }
    next.right = next.left + W;
    next.bottom = next.top + H;
    layout.page = next;
  }
  layout.hbar = layout.vbar = false;
  LayoutRect& c = layout.client;
  if (c.height() > 2 * in.hbar_height && c.width() > 2 * in.vbar_width) {
    // Showing one bar shrinks the client and may call for the other, so both tests repeat until
    // neither applies. A 790x700 page in 800x600 with 20-pixel bars gets the vertical one, leaving
    // 780, and then the horizontal one too.
    for (;;) {
      if (!layout.hbar && layout.page.width() > c.width()) {
        layout.hbar = true;
        c.bottom -= in.hbar_height;
      } else if (!layout.vbar && layout.page.height() > c.height()) {
        layout.vbar = true;
        c.right -= in.vbar_width;
      } else {
        break;
      }
    }
  }
  layout.page = place_page(layout.page, c, in.align_h, in.align_v);
}

int resolve_zoom(int requested, int image_width, int dpi, int page_width) {
  if (requested == zoom::FitWidth || requested == zoom::FitPage) return requested;
  const int64_t r = image_width, d = safe_dpi(dpi);
  auto width_at = [&](int k) { return (r * 300 + d * k / 2) / (d * k); };
  if (requested == zoom::In) {
    // Goes from the smallest zoom up and takes the first that is wider than the page now. For 2550
    // pixels at 300 dpi shown 850 wide, In finds 1275 (Z150) and Out, searching downwards, finds
    // 638 (Z75).
    for (int i = static_cast<int>(kDivisors.size()) - 1; i >= 0; --i)
      if (width_at(kDivisors[i]) > page_width) return zoom::Z300 + i;
    return zoom::Z300;
  }
  if (requested == zoom::Out) {
    for (int i = 0; i < static_cast<int>(kDivisors.size()); ++i)
      if (width_at(kDivisors[i]) < page_width) return zoom::Z300 + i;
    return zoom::Z25;
  }
  return zoom::divisor(requested) ? requested : zoom::FitWidth;
}
