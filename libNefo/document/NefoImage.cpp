/*
 * Renders a page from a background stored at reduced size, a bilevel mask, and foreground colours
 * painted through that mask. The forms taking a subsample draw the layers directly; those taking
 * two rectangles pick a whole-number reduction, call the subsample forms for just the piece needed
 * and let a scaler do the rest. Layer references are copied under the image's lock, and the
 * background is also rendered under it. The scaled forms throw on a bad target rectangle and
 * return null while the page size is unknown.
 */
#include "document/NefoImage.h"

#include "image/GScaler.h"

#include <cstring>
#include <vector>

namespace {

// Widened before adding, so a page size near the int limit cannot overflow. ceil_div(2550, 4) is
// 638.
int ceil_div(int a, int b) {
  return static_cast<int>((static_cast<long long>(a) + b - 1) / b);
}

// Rect lies inside all (its first and last pixels).
void check_target_rects(const GRect& rect, const GRect& all) {
  // The max edges are exclusive, so the last pixel of rect sits at xmax - 1, ymax - 1.
  if (rect.isempty() || !all.contains(rect.xmin, rect.ymin) ||
      !all.contains(rect.xmax - 1, rect.ymax - 1))
    G_THROW("(NefoImage::get_pixmap) Illegal target rectangles");
}

// An exact reduction k (1..15) mapping the page onto w x h, or 0.
int exact_reduction(long long W, long long H, long long w, long long h) {
  // Accepts a size less than one pixel away from the true quotient, so both roundings pass: for W
  // = 2550 and k = 4, w may be 637 (2548) or 638 (2552), both strictly between 2546 and 2554.
  for (long long k = 1; k <= 15; ++k)
    if (W - k < w * k && w * k < W + k && H - k < h * k && h * k < H + k)
      return static_cast<int>(k);
  return 0;
}

// True when the page reduced by k is still larger than the target on both sides, so the scaler
// only shrinks, or when one side alone is over three times larger. For a 2550 x 3300 page shown at
// 500 x 647, k = 4 passes (2000 and 2588) and k = 6 does not.
bool reduction_fits(long long W, long long H, long long w, long long h, long long k) {
  return (w * k < W && h * k < H) || 3 * w * k < W || 3 * h * k < H;
}

} // namespace

NefoImage::NefoImage() {
  init_fields();
}

// Takes no lock itself: the constructor runs before the image is shared, and reset holds the lock
// around the call. owner_file is left alone.
void NefoImage::init_fields() {
  std::memset(info, 0xFF, sizeof(info));
  info[4] = 20;
  info[5] = 0;
  width = 0;
  height = 0;
  background_pixmap = nullptr;
  background = nullptr;
  mask = nullptr;
  foreground = nullptr;
  annotation = GString();
  directory = nullptr;
  mime_type = GString();
  description = GString();
  warnings.empty();
  file_size = 0;
  annotations_changed = 0;
  annotation_damaged = 0;
}

void NefoImage::reset() {
  GCriticalSectionLock guard(&lock);
  init_fields();
}

int NefoImage::get_version() const {
  GCriticalSectionLock guard(&lock);
  return info[4] + 256 * info[5];
}

int NefoImage::get_dpi() const {
  GCriticalSectionLock guard(&lock);
  // Low byte first: bytes 44 and 1 give 300.
  return info[6] | (info[7] << 8);
}

double NefoImage::get_gamma() const {
  GCriticalSectionLock guard(&lock);
  // The byte is signed tenths, so 22 means 2.2. Replacing 0 also keeps correction from dividing by
  // zero.
  signed char g = static_cast<signed char>(info[8]);
  return g == 0 ? 2.2 : g / 10.0;
}

GString NefoImage::get_mimetype() const {
  GCriticalSectionLock guard(&lock);
  return mime_type;
}

GList<GString> NefoImage::get_warnings() const {
  GCriticalSectionLock guard(&lock);
  return warnings;
}

void NefoImage::add_warning(const GString& message) {
  GCriticalSectionLock guard(&lock);
  warnings.append(message);
}

GString NefoImage::get_annotation() const {
  GCriticalSectionLock guard(&lock);
  return annotation;
}

void NefoImage::set_annotation(const GString& text) {
  GCriticalSectionLock guard(&lock);
  annotation = text;
  annotations_changed = 1;
  annotation_damaged = 0;
}

GP<NefoNavDir> NefoImage::get_directory() const {
  GCriticalSectionLock guard(&lock);
  return directory;
}

GP<IWPixmap> NefoImage::get_background() const {
  GCriticalSectionLock guard(&lock);
  return background;
}

GP<JB2Image> NefoImage::get_mask() const {
  GCriticalSectionLock guard(&lock);
  return mask;
}

GP<GPixmap> NefoImage::get_foreground() const {
  GCriticalSectionLock guard(&lock);
  return foreground;
}

GString NefoImage::get_raw_description() const {
  GCriticalSectionLock guard(&lock);
  return description;
}

GString NefoImage::get_description() const {
  std::vector<std::string> lines;
  {
    GString text = get_raw_description();
    std::string all(text.c_str(), static_cast<size_t>(text.length()));
    size_t from = 0;
    while (from < all.size()) {
      size_t nl = all.find('\n', from);
      if (nl == std::string::npos) {
        lines.push_back(all.substr(from));
        break;
      }
      lines.push_back(all.substr(from, nl - from + 1));
      from = nl + 1;
    }
  }
  // Each round expands the first tab left in every line and so removes one column of tabs, which
  // ends the loop. With "ab" and "abcd" before the tab, widest is 4, the lines get 4 and 2 spaces,
  // and both next columns start at 6.
  for (;;) {
    size_t widest = 0;
    bool any = false;
    for (const std::string& line : lines) {
      size_t tab = line.find('\t');
      if (tab == std::string::npos) continue;
      any = true;
      if (tab > widest) widest = tab;
    }
    if (!any) break;
    for (std::string& line : lines) {
      size_t tab = line.find('\t');
      if (tab == std::string::npos) continue;
      line.replace(tab, 1, std::string(widest - tab + 2, ' '));
    }
  }
  std::string out;
  for (const std::string& line : lines) out += line;
  return GString(out.c_str(), static_cast<int>(out.size()));
}

int NefoImage::find_reduction(int w, int h, int W, int H) {
  if (w <= 0 || h <= 0 || W <= 0 || H <= 0) return 0;
  for (int r = 1; r <= 12; ++r)
    if (w == ceil_div(W, r) && h == ceil_div(H, r)) return r;
  return 0;
}

double NefoImage::correction(double gamma) const {
  double corr = 1.0;
  if (gamma > 0) {
    // Held within 0.1 to 10, so an extreme ratio cannot go further. A gamma of zero or less asks
    // for no correction.
    corr = gamma / get_gamma();
    if (corr < 0.1) corr = 0.1;
    if (corr > 10) corr = 10;
  }
  return corr;
}

GP<GPixmap> NefoImage::get_bg_pixmap(const GRect& rect, int subsample, double gamma) const {
  // correction locks the image itself through get_gamma, so it runs before the lock is taken here.
  double corr = correction(gamma);
  int W = get_width(), H = get_height();
  GCriticalSectionLock guard(&lock);
  GP<IWPixmap> bg = background;
  if (!bg || W <= 0 || H <= 0 || subsample <= 0) return nullptr;
  int bw = bg->get_width(), bh = bg->get_height();
  int r = find_reduction(bw, bh, W, H);
  if (!r) return nullptr;
  GP<GPixmap> pm;
  // The background is already the page reduced by r, so these cases need only a further 1, 2, 4 or
  // 8 from the wavelet image, with no scaler.
  if (subsample == r || subsample == 2 * r || subsample == 4 * r || subsample == 8 * r) {
    pm = bg->get_pixmap(subsample / r, rect);
  } else if (3 * subsample == 4 * r) {
    // Every 4 background pixels become 3 output pixels, as with r = 3 and subsample = 4. The input
    // is widened to whole groups: output 7..11 needs background 8..16, and moved then starts at 7
    // - 6 = 1 within that piece. The clamp stops the last group at the background's edge.
    GRect need;
    need.xmin = (rect.xmin / 3) * 4;
    need.ymin = (rect.ymin / 3) * 4;
    need.xmax = ((rect.xmax + 2) / 3) * 4;
    need.ymax = ((rect.ymax + 2) / 3) * 4;
    if (need.xmax > bw) need.xmax = bw;
    if (need.ymax > bh) need.ymax = bh;
    GP<GPixmap> full = bg->get_pixmap(1, need);
    if (!full) return nullptr;
    GRect moved = rect;
    moved.translate(-(rect.xmin / 3) * 3, -(rect.ymin / 3) * 3);
    pm = new GPixmap();
    pm->downsample43(full, &moved);
  } else {
    // Takes the largest power of two that does not reduce past the target, leaving the scaler the
    // remainder. With r = 3 and subsample = 7, p is 2 and the ratio 6/7; when subsample is below
    // r, p stays 1 and the scaler enlarges.
    int p = 1;
    for (int candidate : {16, 8, 4, 2})
      if (static_cast<long long>(candidate) * r <= subsample) {
        p = candidate;
        break;
      }
    GColorScaler scaler(ceil_div(bw, p), ceil_div(bh, p), ceil_div(W, subsample),
                        ceil_div(H, subsample));
    scaler.set_horz_ratio(p * r, subsample);
    scaler.set_vert_ratio(p * r, subsample);
    GRect need;
    scaler.get_input_rect(rect, need);
    GP<GPixmap> input = bg->get_pixmap(p, need);
    if (!input) return nullptr;
    pm = new GPixmap();
    scaler.scale(need, *input, rect, *pm);
  }
  if (pm && corr != 1.0) pm->color_correct(corr);
  return pm;
}

GP<GBitmap> NefoImage::get_bitmap(const GRect& rect, int subsample, int align) const {
  GP<JB2Image> m = get_mask();
  if (!m) return nullptr;
  return m->get_bitmap(rect, subsample, align);
}

bool NefoImage::stencil(GPixmap* target, const GRect& rect, int subsample, double gamma) const {
  double corr = correction(gamma);
  GP<JB2Image> m_image = get_mask();
  GP<GPixmap> fg = get_foreground();
  if (!m_image) return false;
  GP<GBitmap> m = get_bitmap(rect, subsample, 1);
  if (!m || !target) return false;
  if (!fg) {
    // Mask only: one black pixel large enough to cover everything.
    GPixmap black(1, 1, &GPixel::BLACK);
    // The second argument to the factor is the target's width plus height, so the single pixel
    // spans the whole target.
    target->stencil(m, &black, target->columns() + target->rows(), nullptr, corr);
    return true;
  }
  int r = find_reduction(fg->columns(), fg->rows(), get_width(), get_height());
  if (!r) return false;
  // Shrinks very fine colours first, into a new pixmap because fg is shared with the image. With r
  // = 3 and subsample = 12, k is 2 and r becomes 6, leaving the scaler a reduction of at most two.
  if (2 * r < subsample) {
    int k = ceil_div(subsample, 2 * r);
    GP<GPixmap> reduced = new GPixmap();
    reduced->downsample(fg, k);
    fg = reduced;
    r *= k;
  }
  // Coarse colours are enlarged by the stencil itself, f target pixels per colour pixel. With r =
  // 12, subsample 4 gives f = 3 and an exact match; subsample 5 gives f = 2 and s = 10, so the
  // colours are first scaled by 12/10.
  int f = subsample < r ? r / subsample : 1;
  int s = subsample * f;
  if (r == s) {
    target->stencil(m, fg, f, &rect, corr);
  } else {
    int cols = fg->columns(), rows = fg->rows();
    int ow = static_cast<int>((static_cast<long long>(cols) * r + s - 1) / s);
    int oh = static_cast<int>((static_cast<long long>(rows) * r + s - 1) / s);
    GColorScaler scaler(cols, rows, ow, oh);
    scaler.set_horz_ratio(r, s);
    scaler.set_vert_ratio(r, s);
    GP<GPixmap> scaled = new GPixmap();
    scaler.scale(GRect(0, 0, cols, rows), *fg, GRect(0, 0, ow, oh), *scaled);
    target->stencil(m, scaled, f, &rect, corr);
  }
  return true;
}

GP<GPixmap> NefoImage::get_fg_pixmap(const GRect& rect, int subsample, double gamma) const {
  if (get_width() <= 0 || get_height() <= 0) return nullptr;
  GP<GPixmap> pm = new GPixmap(rect.height(), rect.width(), &GPixel::WHITE);
  if (stencil(pm, rect, subsample, gamma)) return pm;
  return nullptr;
}

GP<GPixmap> NefoImage::get_pixmap(const GRect& rect, int subsample, double gamma) const {
  GP<JB2Image> m = get_mask();
  GP<GPixmap> fg = get_foreground();
  // Such pages are drawn from get_bitmap.
  if (m && !fg) return nullptr;
  GP<GPixmap> pm = get_bg_pixmap(rect, subsample, gamma);
  // White stands in only when there is no background at all; one that exists but could not be
  // rendered leaves pm null.
  if (!pm && m && fg && !get_background() && get_width() > 0 && get_height() > 0)
    pm = new GPixmap(rect.height(), rect.width(), &GPixel::WHITE);
  // The result is ignored on purpose: without a mask the background alone is the page, and a null
  // pm is refused by stencil.
  stencil(pm, rect, subsample, gamma);
  return pm;
}

GP<GPixmap> NefoImage::subsample_pixmap(const GRect& rect, int subsample, double gamma,
                                        Layer layer) const {
  switch (layer) {
  case Layer::bg:
    return get_bg_pixmap(rect, subsample, gamma);
  case Layer::fg:
    return get_fg_pixmap(rect, subsample, gamma);
  default:
    return get_pixmap(rect, subsample, gamma);
  }
}

GP<GPixmap> NefoImage::scaled_pixmap(const GRect& rect, const GRect& all, double gamma,
                                     Layer layer) const {
  check_target_rects(rect, all);
  // The subsample forms count from the page's corner, so the device offset of all is removed.
  GRect z = rect;
  z.translate(-all.xmin, -all.ymin);
  int W = get_width(), H = get_height();
  if (W <= 0 || H <= 0) return nullptr;
  int w = all.width(), h = all.height();
  if (int k = exact_reduction(W, H, w, h)) return subsample_pixmap(z, k, gamma, layer);
  int k = 1;
  for (int candidate : {12, 6, 4, 3, 2})
    if (reduction_fits(W, H, w, h, candidate)) {
      k = candidate;
      break;
    }
  GColorScaler scaler(ceil_div(W, k), ceil_div(H, k), w, h);
  // The ratio uses the true page size, since the reduced size was rounded up: 2550 / 4 is 637.5,
  // not 638.
  scaler.set_horz_ratio(w * k, W);
  scaler.set_vert_ratio(h * k, H);
  GRect need;
  scaler.get_input_rect(z, need);
  GP<GPixmap> input = subsample_pixmap(need, k, gamma, layer);
  if (!input) return nullptr;
  GP<GPixmap> out = new GPixmap();
  scaler.scale(need, *input, z, *out);
  return out;
}

GP<GPixmap> NefoImage::get_pixmap(const GRect& rect, const GRect& all, double gamma) const {
  return scaled_pixmap(rect, all, gamma, Layer::all);
}

GP<GPixmap> NefoImage::get_bg_pixmap(const GRect& rect, const GRect& all, double gamma) const {
  return scaled_pixmap(rect, all, gamma, Layer::bg);
}

GP<GPixmap> NefoImage::get_fg_pixmap(const GRect& rect, const GRect& all, double gamma) const {
  return scaled_pixmap(rect, all, gamma, Layer::fg);
}

GP<GBitmap> NefoImage::get_bitmap(const GRect& rect, const GRect& all, int align) const {
  check_target_rects(rect, all);
  GRect z = rect;
  z.translate(-all.xmin, -all.ymin);
  int W = get_width(), H = get_height();
  if (W <= 0 || H <= 0) return nullptr;
  int w = all.width(), h = all.height();
  if (int k = exact_reduction(W, H, w, h)) return get_bitmap(z, k, align);
  int k = 1;
  // The mask may use any reduction from 15 down to 2, where the colour path tries just five.
  for (int candidate = 15; candidate >= 2; --candidate)
    if (reduction_fits(W, H, w, h, candidate)) {
      k = candidate;
      break;
    }
  GGrayScaler scaler(ceil_div(W, k), ceil_div(H, k), w, h);
  scaler.set_horz_ratio(w * k, W);
  scaler.set_vert_ratio(h * k, H);
  GRect need;
  scaler.get_input_rect(z, need);
  GP<GBitmap> input = get_bitmap(need, k, 1);
  if (!input) return nullptr;
  if (align < 1) align = 1;
  // Pads rows to a multiple of align: width 13 with align 4 gives a border of 3.
  int border = static_cast<int>(
      ((static_cast<long long>(rect.width()) + align - 1) / align) * align - rect.width());
  GP<GBitmap> out = new GBitmap(rect.height(), rect.width(), border);
  scaler.scale(need, *input, z, *out);
  return out;
}

void NefoImage::merge(const NefoImage* other) {
  if (!other) G_THROW("Can't merge with NULL Nefo image.");
  // Merging with itself would append its own warnings a second time.
  if (other == this) return;
  int ow = other->get_width(), oh = other->get_height();
  int w = get_width(), h = get_height();
  // A size of 0 means not known yet and matches anything.
  if ((w && ow && w != ow) || (h && oh && h != oh))
    G_THROW("Can't merge with Nefo image of different size.");
  GP<GPixmap> o_bgpm, o_fg;
  GP<IWPixmap> o_bg;
  GP<JB2Image> o_mask;
  GP<NefoNavDir> o_dir;
  GList<GString> o_warnings;
  {
    // The other image's lock is released before this one's is taken, so two images merging into
    // each other cannot deadlock.
    GCriticalSectionLock guard(&other->lock);
    o_warnings = other->warnings;
    o_bgpm = other->background_pixmap;
    o_bg = other->background;
    o_mask = other->mask;
    o_fg = other->foreground;
    o_dir = other->directory;
  }
  GCriticalSectionLock guard(&lock);
  if (o_bgpm) background_pixmap = o_bgpm;
  if (o_bg) background = o_bg;
  if (o_mask) mask = o_mask;
  if (o_fg) foreground = o_fg;
  if (o_dir) directory = o_dir;
  for (GPosition pos = o_warnings.firstpos(); pos; ++pos) warnings.append(o_warnings[pos]);
}
