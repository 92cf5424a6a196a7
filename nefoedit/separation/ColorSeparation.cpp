#include "separation/ColorSeparation.h"

#include "core/GException.h"
#include "core/GLimits.h"
#include "pixel/Callbacks.h"
#include "separation/InkComponents.h"
#include "separation/MarkRecut.h"
#include "separation/PageLevels.h"
#include "separation/SpeckRescue.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Luminance weighs green most; on a raised page (screen text with
// subpixel fringes) the plain mean treats the three subpixels alike, so a
// fringe inked in its blue third is not taken for paper nor one inked in
// its green third for ink.
PageRaster make_raster(const PixelImage& image, bool raised) {
  PageRaster page;
  page.w = image.width();
  page.h = image.height();
  const size_t n = static_cast<size_t>(page.w) * page.h;
  page.rgb.resize(3 * n);
  page.lum.resize(n);
  const bool grey = image.is_grey(), bgr = image.has(PixelImage::BGR_ORDER);
  for (int y = 0; y < page.h; ++y) {
    const uint8_t* in = image.row(y);
    uint8_t* rgb = page.rgb.data() + static_cast<size_t>(y) * page.w * 3;
    uint8_t* lum = page.lum.data() + static_cast<size_t>(y) * page.w;
    for (int x = 0; x < page.w; ++x, rgb += 3) {
      if (grey) {
        rgb[0] = rgb[1] = rgb[2] = in[x];
      } else {
        const uint8_t* p = in + 3 * static_cast<size_t>(x);
        rgb[0] = p[bgr ? 2 : 0], rgb[1] = p[1], rgb[2] = p[bgr ? 0 : 2];
      }
      lum[x] = raised ? static_cast<uint8_t>((rgb[0] + rgb[1] + rgb[2]) / 3)
                      : static_cast<uint8_t>((77 * rgb[0] + 150 * rgb[1] + 29 * rgb[2]) >> 8);
    }
  }
  return page;
}

// How the filter level moves the decision.
struct Decision {
  double fraction;  // of the contrast, from the ink level, below which a pixel is ink
  int min_contrast; // between paper and ink, for a neighbourhood to hold text
  // The least contrast of faint print on a plain ground (see
  // looks_like_text): lower on a raised page, min_contrast elsewhere.
  int faint_contrast;
  // Faint marks thinner than this (pixels) are not print: pieces of a thin
  // rule, which a bilevel mask breaks into dashes where its contrast goes
  // up and down along it; the background keeps it whole.
  int faint_thickness;
  // Where a mark kept on a raised page is cut again (MarkRecut.h), as a
  // share of the way from its darkest pixel to its ground.
  double recut_fraction;
  // Mean chroma of a ground (largest colour channel less the smallest) from
  // which it counts as coloured: grass, flowers, a tinted box; white, grey
  // and cream paper stay below 40. On a raised page the coloured fringes of
  // screen text tint the ground around every letter, and only a vivid ground
  // counts.
  double coloured_ground;
};

Decision decision_for(int filter_level, bool raised, int dpi) {
  const int level = std::clamp(filter_level, -200, 200);
  Decision d;
  // 0.6 rather than the midpoint: thin strokes of small print are blurred
  // towards the paper and would break up.
  // A raised page was interpolated smoothly, so its strokes are not
  // thinned that way; there 0.6 fills the gaps between close letters
  // ("rn", "ri") and the midpoint keeps them apart.
  d.fraction = (raised ? 0.5 : 0.6) - level / 500.0;
  // 40 levels at 0; 160 at 200 (only strong dark-on-light print is text),
  // 8 at -200 (faint marks too).
  d.min_contrast = level >= 0 ? 40 + level * 3 / 5 : 40 + level * 4 / 25;
  d.faint_contrast = raised ? d.min_contrast * 9 / 20 : d.min_contrast;
  d.faint_thickness = std::max(1, dpi / 150);
  // A little over half: the darkest pixel is darker than most of a
  // stroke's core, and from it the midpoint would thin the strokes.
  d.recut_fraction = d.fraction + 0.05;
  d.coloured_ground = raised ? 100 : 40;
  return d;
}

// Thin strokes of small print are blurred towards the paper, and lighter
// than the threshold: a pixel within the loose threshold that is darker
// (for sign -1; lighter for +1) by an eighth of the contrast than the pixels
// two away on both sides, across or down, is part of such a stroke. Edges
// of thick strokes never are (their inner side is darker still), so this
// adds no weight to bold print. A pixel that is also paler by a sixth of
// the contrast than the pixels two away along the stroke is a saddle: the
// narrow gap between two marks (the foot of "r" beside "i", serifs of
// neighbouring letters), where a stroke would join them, so it is left out.
// A faint junction within one letter (the top of a small "a" meeting its
// stem) dips less below the stroke it continues, and stays.
bool thin_stroke(const PageRaster& page, int x, int y, int sign, int ground, int contrast,
                 const Decision& d) {
  const size_t i = static_cast<size_t>(y) * page.w + x;
  // Within the loose threshold: a quarter of the contrast nearer the ground.
  const double loose = std::min(0.95, d.fraction + 0.25) * contrast;
  if (sign < 0 ? page.lum[i] > ground - contrast + loose : page.lum[i] < ground + contrast - loose)
    return false;
  const int l = page.lum[i] * sign; // larger is inkier
  const int margin = contrast / 8;
  const int saddle_margin = contrast / 6;
  auto inkier_than = [&](int nx, int ny) {
    if (nx < 0 || ny < 0 || nx >= page.w || ny >= page.h) return true;
    return l - margin >= page.lum[static_cast<size_t>(ny) * page.w + nx] * sign;
  };
  auto paler_than = [&](int nx, int ny) {
    if (nx < 0 || ny < 0 || nx >= page.w || ny >= page.h) return false;
    return l + saddle_margin <= page.lum[static_cast<size_t>(ny) * page.w + nx] * sign;
  };
  const bool across = inkier_than(x - 2, y) && inkier_than(x + 2, y);
  const bool down = inkier_than(x, y - 2) && inkier_than(x, y + 2);
  return (across && !(paler_than(x, y - 2) && paler_than(x, y + 2))) ||
         (down && !(paler_than(x - 2, y) && paler_than(x + 2, y)));
}

// For each pixel, the share (0..255) of the pixels around it, within half
// a block each way, that are lighter than the middle of their block's levels.
// In a block too even to hold text the levels are one and say nothing of
// light or dark: its pixels are compared with middle grey.
std::vector<uint8_t> light_majority(const PageRaster& page, const PageLevels& levels,
                                    const Decision& d) {
  std::vector<uint8_t> light(page.lum.size());
  for (int y = 0; y < page.h; ++y)
    for (int x = 0; x < page.w; ++x) {
      const int b = levels.index(x, y);
      const size_t i = static_cast<size_t>(y) * page.w + x;
      const bool even = levels.light[b] - levels.dark[b] < d.faint_contrast;
      const int middle2 = even ? 255 : levels.light[b] + levels.dark[b];
      light[i] = 2 * page.lum[i] >= middle2 ? 255 : 0;
    }
  return box_mean(light, page.w, page.h, std::max(2, levels.block / 2));
}

std::vector<uint8_t> classify_pixels(const PageRaster& page, const PageLevels& levels,
                                     const Decision& d, bool inversion) {
  std::vector<uint8_t> kind(page.lum.size(), NO_INK);
  // The ground is judged per block, over the blocks around it: a caption a
  // few pixels below a dark photograph shares its blocks with the photo, and
  // its paper would pass for light marks on a dark ground. A pixel whose
  // close surroundings are mostly light stands on light ground whatever its
  // block says.
  const std::vector<uint8_t> light_share =
      inversion ? light_majority(page, levels, d) : std::vector<uint8_t>();
  for (int y = 0; y < page.h; ++y)
    for (int x = 0; x < page.w; ++x) {
      const int b = levels.index(x, y);
      const int light = levels.light[b], dark = levels.dark[b];
      const int contrast = light - dark;
      if (contrast < d.faint_contrast) continue;
      const size_t i = static_cast<size_t>(y) * page.w + x;
      const int l = page.lum[i];
      const bool dark_ground =
          inversion && levels.median[b] < dark + contrast / 2 && light_share[i] < 128;
      if (!dark_ground) {
        if (l <= dark + d.fraction * contrast || thin_stroke(page, x, y, -1, light, contrast, d))
          kind[i] = DARK_INK;
      } else if (l >= light - d.fraction * contrast ||
                 thin_stroke(page, x, y, 1, dark, contrast, d)) {
        kind[i] = LIGHT_INK;
      }
    }
  return kind;
}

double spread(long long sum, long long sum2, int n) {
  if (n <= 0) return 0;
  const double mean = static_cast<double>(sum) / n;
  return std::sqrt(std::max(0.0, static_cast<double>(sum2) / n - mean * mean));
}

// How far a mark's core stands out from its ring, towards its kind of ink
// (darker for a dark mark, lighter for a light one). Needs a core and a ring.
double ink_contrast(const InkComponent& c) {
  const double core_l = static_cast<double>(c.core_l) / c.core;
  const double ring_l = static_cast<double>(c.ring_l) / c.ring;
  return c.light ? core_l - ring_l : ring_l - core_l;
}

// The colour filter: a text mark is of one colour, stands out from its
// surroundings, and its surroundings are plain.
bool looks_like_text(const InkComponent& c, const Decision& d) {
  if (c.core == 0) return false;
  if (c.ring == 0) return true; // enclosed by other marks: judged with them
  const double contrast = ink_contrast(c);
  if (contrast < d.faint_contrast) return false;
  const double ring_spread = spread(c.ring_l, c.ring_l2, c.ring);
  const double core_spread = spread(c.core_l, c.core_l2, c.core);
  // Faint print: a small image's letters are a few pixels tall and blur
  // into their ground (a photograph of a newspaper, grey print on a grey
  // box), so they stand out less than the same print scanned would. They
  // are taken from a plain ground only, where a photograph's texture is not
  // (the ring of a letter blurred into its neighbours spreads by up to a
  // quarter of its contrast), and when at least a stroke's width thick.
  if (contrast < d.min_contrast)
    return c.width() >= d.faint_thickness && c.height() >= d.faint_thickness &&
           ring_spread <= contrast * 0.3 && core_spread <= contrast * 0.3;
  // Anti-aliased edges of neighbouring letters and scanner noise spread the
  // ring of small print too: hence the floor of 20 levels. Above it, the
  // ring may spread by less than half the contrast: the dark parts of
  // photographs (shadows, dark grass) stand out as much as print does but
  // from surroundings spread that far, and in the mask they would become
  // flat patches with hard edges; print on the pages measured stays below
  // 0.4.
  // Light marks on a dark ground are held to a plainer ground: highlights
  // on shaded objects in pictures are light marks too.
  // A coloured ground is held to a plainer one still: a dark shadow among
  // magenta flowers or in grass stands out from it as print does from a
  // tinted box (magenta is a middle grey in luminance), and so does a light
  // patch of sunlit grass, but print stands on a box of one colour and the
  // shadow on flowers. Light print on colour is on a flat box.
  const double ring_chroma = static_cast<double>(c.ring_chroma) / c.ring;
  if (c.light)
    return ring_spread <= (ring_chroma >= d.coloured_ground ? std::max(6.0, contrast * 0.1)
                                                            : std::max(12.0, contrast * 0.25)) &&
           core_spread <= std::max(12.0, contrast * 0.3);
  if (ring_chroma >= d.coloured_ground && ring_spread > std::max(12.0, contrast * 0.25))
    return false;
  return ring_spread <= std::max(20.0, contrast * 0.45) &&
         core_spread <= std::max(20.0, contrast * 0.6);
}

// A mark of the size of a letter (1/50 to 1/3 inch tall) that stands out by
// 100 levels from a plain ground: what printed text is made of, and what
// photographs rarely hold.
bool looks_like_letter(const InkComponent& c, int dpi) {
  if (c.ring == 0 || c.core == 0 || !letter_sized(c, dpi)) return false;
  const double ring_l = static_cast<double>(c.ring_l) / c.ring;
  const double contrast = std::abs(ring_l - static_cast<double>(c.core_l) / c.core);
  return contrast >= 100 && spread(c.ring_l, c.ring_l2, c.ring) <= 20;
}

// Faint print (see looks_like_text): dark marks only.
bool is_faint(const InkComponent& c, const Decision& d) {
  return !c.light && c.ring > 0 && c.core > 0 && ink_contrast(c) < d.min_contrast;
}

struct MarkFilters {
  Decision d;
  int dpi;
  bool size_filter, color_filter;
  long long largest, speck; // in pixels: either side, the whole mark
};

struct Judgement {
  std::vector<char> keep;
  SeparationCounts tally;
};

// Which marks go into the mask. Those flagged in `text` (when given) are
// text whatever the colour filter says of them.
Judgement judge_marks(const std::vector<InkComponent>& marks, const MarkFilters& f,
                      const std::vector<char>* text) {
  Judgement j;
  SeparationCounts& tally = j.tally;
  tally.candidates = static_cast<int>(marks.size());
  std::vector<char>& keep = j.keep;
  keep.assign(marks.size(), 0);
  std::vector<char> specks(marks.size(), 0);
  for (size_t m = 0; m < marks.size(); ++m) {
    const InkComponent& c = marks[m];
    const bool text_like = !f.color_filter || (text && (*text)[m]) || looks_like_text(c, f.d);
    const bool is_speck = c.pixels <= f.speck;
    if (f.size_filter && (c.width() > f.largest || c.height() > f.largest || is_speck)) {
      tally.size_dropped += 1;
      // Judged again once the letters are known.
      specks[m] = is_speck && text_like;
      continue;
    }
    if (!text_like) {
      tally.color_dropped += 1;
      continue;
    }
    keep[m] = 1;
    tally.kept += 1;
    if (looks_like_letter(c, f.dpi)) tally.letters += 1;
    tally.light_kept += c.light ? 1 : 0;
  }
  tally.specks_kept = rescue_specks(marks, specks, keep, f.dpi);
  tally.size_dropped -= tally.specks_kept;
  tally.kept += tally.specks_kept;
  for (size_t m = 0; m < marks.size(); ++m)
    if (specks[m] && keep[m]) tally.light_kept += marks[m].light ? 1 : 0;
  return j;
}

} // namespace

void check_color_mask_settings(const ColorMaskSettings& s) {
  const int all = ColorMaskSettings::NO_COLOR_FILTER | ColorMaskSettings::NO_SIZE_FILTER |
                  ColorMaskSettings::NO_INVERSION_FILTER;
  if ((s.filter_flags & all) == all && s.mask_split_level > 0)
    G_THROW("Atleast one filter need to be specified if Mask Split level is greater than 0");
}

GP<DocumentImage> separate_colors(const PixelImage& image, const ColorMaskSettings& s,
                                  SeparationCounts* counts) {
  const int w = image.width(), h = image.height();
  int dpi = image.xdpi() > 0 ? image.xdpi() : s.document_dpi;
  if (dpi <= 0) dpi = 300;
  // The largest buffer: one mark number per pixel.
  g_check_allocation(static_cast<long long>(w) * h * static_cast<long long>(sizeof(int)));
  report_progress("Separating text from background...", 5, s.window);
  const PageRaster page = make_raster(image, s.raised_page);
  const int block = static_cast<int>(std::lround(std::max(1, s.level_block) * dpi / 1000.0));
  const PageLevels levels = measure_page_levels(page.lum, w, h, block);
  const Decision d = decision_for(s.filter_level, s.raised_page, dpi);
  const bool inversion = !(s.filter_flags & ColorMaskSettings::NO_INVERSION_FILTER);
  std::vector<uint8_t> kind = classify_pixels(page, levels, d, inversion);

  report_progress("Finding text shapes...", 15, s.window);
  const int split = std::clamp(s.mask_split_level, 0, 255);
  std::vector<int> labels;
  const int split_distance = split > 0 ? 256 - split : 256;
  std::vector<InkComponent> marks = find_ink_components(page, kind, split_distance, labels);

  MarkFilters filters;
  filters.d = d;
  filters.dpi = dpi;
  filters.size_filter = !(s.filter_flags & ColorMaskSettings::NO_SIZE_FILTER);
  filters.color_filter = !(s.filter_flags & ColorMaskSettings::NO_COLOR_FILTER);
  filters.largest = std::max(1LL, static_cast<long long>(s.largest_shape) * dpi / 100);
  filters.speck = s.speck_pixels > 0 ? s.speck_pixels : static_cast<long long>(dpi) * dpi / 45000;
  Judgement judged = judge_marks(marks, filters, nullptr);
  if (s.raised_page && filters.color_filter) {
    std::vector<Recut> which(marks.size(), Recut::NO);
    for (size_t m = 0; m < marks.size(); ++m)
      if (judged.keep[m]) which[m] = is_faint(marks[m], d) ? Recut::FAINT : Recut::BOX;
    if (recut_marks(page, marks, labels, which, d.recut_fraction, kind) > 0) {
      // What is left of a kept mark stays text: the rings of the pieces of
      // a mark cut again take in its cut-off edges and say no more of the
      // ground.
      const std::vector<int> before = std::move(labels);
      marks = find_ink_components(page, kind, split_distance, labels);
      std::vector<char> pieces(marks.size(), 0);
      for (size_t i = 0; i < labels.size(); ++i)
        if (labels[i] >= 0 && which[before[i]] != Recut::NO) pieces[labels[i]] = 1;
      judged = judge_marks(marks, filters, &pieces);
    }
  }
  const std::vector<char>& keep = judged.keep;
  const SeparationCounts& tally = judged.tally;

  GP<DocumentImage> result = DocumentImage::create(w, h);
  GP<PixelImage> mask = PixelImage::create(w, h, true);
  GP<PixelImage> colours = PixelImage::create(w, h, false);
  for (int y = 0; y < h; ++y) {
    uint8_t* mrow = mask->row(y);
    uint8_t* crow = colours->row(y);
    for (int x = 0; x < w; ++x) {
      const int m = labels[static_cast<size_t>(y) * w + x];
      if (m < 0 || !keep[m]) {
        mrow[x] = 255;
        crow[3 * x] = crow[3 * x + 1] = crow[3 * x + 2] = 255;
        continue;
      }
      const InkComponent& c = marks[m];
      mrow[x] = 0;
      crow[3 * x] = static_cast<uint8_t>(c.core_r / c.core);
      crow[3 * x + 1] = static_cast<uint8_t>(c.core_g / c.core);
      crow[3 * x + 2] = static_cast<uint8_t>(c.core_b / c.core);
    }
  }
  mask->set(PixelImage::BILEVEL);
  result->mask = mask;
  result->foreground = colours;
  result->shape_count = tally.kept;
  result->set_resolution(dpi, image.ydpi() > 0 ? image.ydpi() : dpi);
  if (counts) *counts = tally;

  return result;
}
