#include "iw44/IWMaskFill.h"

#include <algorithm>
#include <cmath>

namespace {

struct Level {
  int w = 0, h = 0;
  std::vector<double> value; // weighted sum, then the filled value
  std::vector<double> weight;
};

} // namespace

void IWMaskFill::fill(std::vector<int>& plane, int w, int h, const std::vector<uint8_t>& hidden) {
  if (w <= 0 || h <= 0) return;
  std::vector<Level> levels(1);
  Level& base = levels[0];
  base.w = w;
  base.h = h;
  base.value.resize(static_cast<size_t>(w) * h);
  base.weight.resize(static_cast<size_t>(w) * h);
  bool any_hidden = false;
  for (size_t i = 0; i < base.value.size(); i++) {
    const bool visible = hidden[i] == 0;
    any_hidden = any_hidden || !visible;
    base.weight[i] = visible ? 1.0 : 0.0;
    base.value[i] = visible ? plane[i] : 0.0;
  }
  if (!any_hidden) return;
  // `base` is not used below: the pyramid grows and moves the levels.

  // Push: sums of values and weights over 2 x 2 cells up to a single sample.
  while (levels.back().w > 1 || levels.back().h > 1) {
    const Level& fine = levels.back();
    Level coarse;
    coarse.w = (fine.w + 1) / 2;
    coarse.h = (fine.h + 1) / 2;
    coarse.value.assign(static_cast<size_t>(coarse.w) * coarse.h, 0.0);
    coarse.weight.assign(coarse.value.size(), 0.0);
    for (int y = 0; y < fine.h; y++)
      for (int x = 0; x < fine.w; x++) {
        const size_t f = static_cast<size_t>(y) * fine.w + x;
        const size_t c = static_cast<size_t>(y / 2) * coarse.w + x / 2;
        coarse.value[c] += fine.value[f];
        coarse.weight[c] += fine.weight[f];
      }
    levels.push_back(std::move(coarse));
  }

  // Pull: each level becomes its visible averages, with the empty and the
  // partly empty samples blended toward the interpolated coarser level.
  for (size_t l = levels.size(); l-- > 0;) {
    Level& lv = levels[l];
    const Level* coarse = l + 1 < levels.size() ? &levels[l + 1] : nullptr;
    std::vector<double> filled(lv.value.size());
    for (int y = 0; y < lv.h; y++)
      for (int x = 0; x < lv.w; x++) {
        const size_t i = static_cast<size_t>(y) * lv.w + x;
        double interp = 0.0;
        if (coarse) {
          // Centre of this sample in coarse coordinates, clamped bilinear.
          const double cx = std::clamp((x + 0.5) / 2 - 0.5, 0.0, coarse->w - 1.0);
          const double cy = std::clamp((y + 0.5) / 2 - 0.5, 0.0, coarse->h - 1.0);
          const int x0 = static_cast<int>(cx), y0 = static_cast<int>(cy);
          const int x1 = std::min(x0 + 1, coarse->w - 1), y1 = std::min(y0 + 1, coarse->h - 1);
          const double fx = cx - x0, fy = cy - y0;
          auto at = [&](int xx, int yy) {
            return coarse->value[static_cast<size_t>(yy) * coarse->w + xx];
          };
          interp = (at(x0, y0) * (1 - fx) + at(x1, y0) * fx) * (1 - fy) +
                   (at(x0, y1) * (1 - fx) + at(x1, y1) * fx) * fy;
        }
        const double full = l == 0 ? 1.0 : 4.0 * static_cast<double>(1 << (2 * (l - 1)));
        const double wgt = lv.weight[i];
        if (wgt <= 0)
          filled[i] = interp;
        else if (wgt >= full)
          filled[i] = lv.value[i] / wgt;
        else {
          const double a = wgt / full;
          filled[i] = a * (lv.value[i] / wgt) + (1 - a) * interp;
        }
      }
    lv.value.swap(filled);
  }
  for (size_t i = 0; i < plane.size(); i++)
    if (hidden[i]) plane[i] = static_cast<int>(std::lround(levels[0].value[i]));
}
