/*
 * Groups ink pixels into connected marks and measures each one. A union-find first joins
 * neighbouring pixels, using `labels` itself as its parent table, and then turns that table into
 * mark numbers in page order. Later passes read the finished labels to add up each mark's box and
 * luminance, then its core colour, then the ground around it. The order matters: the core pass
 * compares pixels with a mean that the pass before it completes.
 */
#include "separation/InkComponents.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Halves the path as it climbs, so later lookups are shorter. `i` must be an ink pixel: the -1 of
// a pixel without ink would be used as an index.
int find_root(std::vector<int>& parent, int i) {
  while (parent[i] != i) {
    parent[i] = parent[parent[i]];
    i = parent[i];
  }
  return i;
}

// The smaller index becomes the root, so a mark's root is its first pixel in page order. The
// numbering pass relies on this.
void join(std::vector<int>& parent, int a, int b) {
  a = find_root(parent, a);
  b = find_root(parent, b);
  if (a != b) parent[std::max(a, b)] = std::min(a, b);
}

bool close_colours(const uint8_t* a, const uint8_t* b, int distance) {
  return std::abs(a[0] - b[0]) <= distance && std::abs(a[1] - b[1]) <= distance &&
         std::abs(a[2] - b[2]) <= distance;
}

} // namespace

std::vector<InkComponent> find_ink_components(const PageRaster& page,
                                              const std::vector<uint8_t>& kind, int split_distance,
                                              std::vector<int>& labels) {
  const int w = page.w, h = page.h;
  const size_t n = static_cast<size_t>(w) * h;
  // An alias, not a copy: the same storage holds parent indices first and mark numbers at the end,
  // with -1 for no ink throughout.
  std::vector<int>& parent = labels;
  parent.assign(n, -1);
  const bool split = split_distance < 256;
  // Union-find over the pixels, each joined with its earlier neighbours.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int i = y * w + x;
      if (!kind[i]) continue;
      parent[i] = i;
      // Left and the three above: these are already visited, so their parent entries are set. The
      // other four neighbours meet this pixel when their own turn comes.
      const int neighbours[4][2] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
      for (const auto& d : neighbours) {
        const int nx = x + d[0], ny = y + d[1];
        if (nx < 0 || nx >= w || ny < 0) continue;
        const int j = ny * w + nx;
        if (kind[j] != kind[i]) continue;
        // Only adjacent pixels are compared, so a gradual change can chain: at distance 10, reds
        // of 100, 108 and 116 side by side form one mark although its ends differ by 16.
        if (split && !close_colours(&page.rgb[3 * static_cast<size_t>(i)],
                                    &page.rgb[3 * static_cast<size_t>(j)], split_distance))
          continue;
        join(parent, i, j);
      }
    }
  // Every pixel points at its root, the smallest index of its mark; then
  // roots are numbered in page order (stored as -2 - number while the
  // pixels after them still look them up).
  for (size_t i = 0; i < n; ++i)
    if (parent[i] >= 0) parent[i] = find_root(parent, static_cast<int>(i));
  std::vector<InkComponent> marks;
  for (size_t i = 0; i < n; ++i) {
    if (parent[i] < 0) continue;
    // A root comes before the rest of its mark, so it already holds its coded number when they
    // copy it. With pixels 5, 6 and 9 rooted at 5 as the first mark, all three become -2, which
    // decodes to 0. Starting at -2 keeps -1 free for no ink.
    if (parent[i] == static_cast<int>(i)) {
      parent[i] = -2 - static_cast<int>(marks.size());
      marks.emplace_back();
      marks.back().light = kind[i] == LIGHT_INK;
    } else {
      parent[i] = parent[parent[i]];
    }
  }
  for (size_t i = 0; i < n; ++i)
    if (parent[i] <= -2) parent[i] = -2 - parent[i];

  // Size and mean luminance, then the core colour.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int m = labels[static_cast<size_t>(y) * w + x];
      if (m < 0) continue;
      InkComponent& c = marks[m];
      // The first pixel seeds the box; the default zeros would otherwise stretch it to the page's
      // top left corner.
      if (c.pixels == 0) c.x0 = c.x1 = x, c.y0 = c.y1 = y;
      c.x0 = std::min(c.x0, x), c.x1 = std::max(c.x1, x);
      c.y0 = std::min(c.y0, y), c.y1 = std::max(c.y1, y);
      c.pixels += 1;
      c.sum_l += page.lum[static_cast<size_t>(y) * w + x];
    }
  for (size_t i = 0; i < n; ++i) {
    const int m = labels[i];
    if (m < 0) continue;
    InkComponent& c = marks[m];
    const int l = page.lum[i];
    const bool core = c.light ? l * c.pixels >= c.sum_l : l * c.pixels <= c.sum_l;
    if (!core) continue;
    c.core += 1;
    c.core_l += l;
    c.core_l2 += l * l;
    c.core_r += page.rgb[3 * i];
    c.core_g += page.rgb[3 * i + 1];
    c.core_b += page.rgb[3 * i + 2];
  }
  // The ring: pixels without ink whose 5 x 5 neighbourhood holds a mark
  // that their 3 x 3 neighbourhood does not. Most of a page is far from
  // ink: `near_ink` marks the pixels of a row with ink within two pixels
  // each way, and only those are looked at closely.
  int near[8];
  // `ink_across` holds five rows in rotation, row y in slot y % 5, so the rows from y - 2 to y + 2
  // never share a slot.
  std::vector<uint8_t> ink_across(static_cast<size_t>(w) * 5), near_ink(static_cast<size_t>(w));
  auto spread_row = [&](int y) {
    uint8_t* out = ink_across.data() + static_cast<size_t>(y % 5) * w;
    const int* row = labels.data() + static_cast<size_t>(y) * w;
    for (int x = 0; x < w; ++x) {
      bool any = false;
      for (int nx = std::max(0, x - 2); nx <= std::min(w - 1, x + 2); ++nx) any |= row[nx] >= 0;
      out[x] = any;
    }
  };
  for (int y = 0; y < std::min(2, h); ++y) spread_row(y);
  for (int y = 0; y < h; ++y) {
    // Overwrites the slot of row y - 3, which has just left the window. The loop before this one
    // supplied rows 0 and 1.
    if (y + 2 < h) spread_row(y + 2);
    std::fill(near_ink.begin(), near_ink.end(), 0);
    for (int ny = std::max(0, y - 2); ny <= std::min(h - 1, y + 2); ++ny) {
      const uint8_t* across = ink_across.data() + static_cast<size_t>(ny % 5) * w;
      for (int x = 0; x < w; ++x) near_ink[x] |= across[x];
    }
    for (int x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(y) * w + x;
      if (!near_ink[x] || labels[i] >= 0) continue;
      int count = 0;
      bool touches = false;
      for (int dy = -2; dy <= 2 && !touches; ++dy) {
        const int ny = y + dy;
        if (ny < 0 || ny >= h) continue;
        for (int dx = -2; dx <= 2; ++dx) {
          const int nx = x + dx;
          if (nx < 0 || nx >= w) continue;
          const int m = labels[static_cast<size_t>(ny) * w + nx];
          if (m < 0) continue;
          // Ink of any mark this close rules the pixel out for every mark, including those already
          // in `near`. A mark tightly enclosed by others can therefore end with an empty ring.
          if (std::abs(dx) <= 1 && std::abs(dy) <= 1) {
            touches = true;
            break;
          }
          // Each mark is listed once however many of its pixels are in reach, and marks beyond the
          // eighth do not get this pixel.
          if (count < 8 && std::find(near, near + count, m) == near + count) near[count++] = m;
        }
      }
      if (touches) continue;
      const long long l = page.lum[i];
      const uint8_t* px = &page.rgb[3 * i];
      const int chroma = std::max({px[0], px[1], px[2]}) - std::min({px[0], px[1], px[2]});
      // A pixel lying two away from two marks counts in the rings of both.
      for (int k = 0; k < count; ++k) {
        InkComponent& c = marks[near[k]];
        c.ring += 1;
        c.ring_l += l;
        c.ring_l2 += l * l;
        c.ring_chroma += chroma;
      }
    }
  }
  return marks;
}
