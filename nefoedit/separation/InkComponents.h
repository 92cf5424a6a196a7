// The connected marks of a page's ink: 8-connected pixels of the same
// polarity (dark ink on light paper, or light ink on a dark ground), with
// what the filters of the separation need to judge them: size, colour of
// the mark's core and the luminance of the ring two pixels around it.
#pragma once

#include <cstdint>
#include <vector>

// What a pixel is before the filters.
enum InkKind : uint8_t {
  NO_INK = 0,
  DARK_INK = 1,  // darker than its neighbourhood
  LIGHT_INK = 2, // lighter than a dark neighbourhood
};

struct PageRaster {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb; // 3 bytes a pixel, row 0 at the top
  std::vector<uint8_t> lum; // luminance
};

struct InkComponent {
  bool light = false;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0; // bounding box, inclusive
  int pixels = 0;
  long long sum_l = 0;
  // The core: the pixels at least as far from the paper as the mark's mean
  // (its anti-aliased edge left out).
  int core = 0;
  long long core_l = 0, core_l2 = 0, core_r = 0, core_g = 0, core_b = 0;
  // The ring: pixels without ink exactly two pixels away from the mark.
  int ring = 0;
  long long ring_l = 0, ring_l2 = 0;
  // Sum over the ring of each pixel's chroma (its largest colour channel
  // less its smallest): how vividly coloured the ground is.
  long long ring_chroma = 0;

  int width() const { return x1 - x0 + 1; }
  int height() const { return y1 - y0 + 1; }
};

// Labels the ink: labels[i] is the mark of pixel i, or -1. Neighbouring
// pixels join when they are of the same kind and, when `split_distance` is
// below 256, when no colour channel differs by more than it.
std::vector<InkComponent> find_ink_components(const PageRaster& page,
                                              const std::vector<uint8_t>& kind, int split_distance,
                                              std::vector<int>& labels);
