#include "api/PageRender.h"

#include "image/GBitmap.h"
#include "image/GPixmap.h"

#include <algorithm>
#include <climits>

namespace nefo {

namespace {

int ceil_div(int a, int b) {
  return static_cast<int>((static_cast<long long>(a) + b - 1) / b);
}

// The sample of each gray count of a mask: 255 white down to 0 black (counts
// beyond the levels, from overlapping shapes, saturate), or the raw count.
struct MaskSamples {
  MaskSamples(const GBitmap& bm, bool raw) {
    levels = std::max(1, bm.get_grays() - 1);
    for (int count = 0; count < 256; ++count) {
      const int v = std::min(count, levels);
      sample[count] = raw ? static_cast<uint8_t>(count)
                          : static_cast<uint8_t>(255 - (v * 255 + levels / 2) / levels);
    }
  }
  int levels;
  uint8_t sample[256];
};

void gray_of_rgb(const uint8_t* rgb, int width, uint8_t* out) {
  for (int x = 0; x < width; ++x, rgb += 3)
    out[x] = static_cast<uint8_t>((rgb[0] * 77 + rgb[1] * 151 + rgb[2] * 28) >> 8);
}

// Reconstructing a whole area once for all its bands is worth it up to this
// many samples; larger ones are reconstructed band by band.
constexpr long long KEEP_SAMPLES = 24LL << 20;

void pixmap_row(const GPixel* row, int width, PixelFormat format, uint8_t* out) {
  if (format == PixelFormat::rgb) {
    for (int x = 0; x < width; ++x) {
      *out++ = row[x].r;
      *out++ = row[x].g;
      *out++ = row[x].b;
    }
    return;
  }
  for (int x = 0; x < width; ++x)
    *out++ = static_cast<uint8_t>((row[x].r * 77 + row[x].g * 151 + row[x].b * 28) >> 8);
}

void mask_row(const uint8_t* row, int width, const MaskSamples& table, PixelFormat format,
              uint8_t* out) {
  const int channels = format == PixelFormat::rgb ? 3 : 1;
  for (int x = 0; x < width; ++x) {
    const uint8_t s = table.sample[row[x]];
    for (int c = 0; c < channels; ++c) *out++ = s;
  }
}

} // namespace

PageRender::PageRender(const NefoImage& image, const RenderRequest& request, KeptRows* kept)
    : image(image), request(request), kept(kept) {
  if (request.width > 0 && request.height > 0)
    page = GRect(0, 0, request.width, request.height);
  else if (request.reduction >= 1)
    page = GRect(0, 0, ceil_div(image.get_width(), request.reduction),
                 ceil_div(image.get_height(), request.reduction));
  if (!request.rect) {
    area = page;
  } else {
    const Rect& r = *request.rect;
    area = GRect(r.x, page.height() - r.y - r.height, std::max(0, r.width), std::max(0, r.height));
  }
}

Error PageRender::check() const {
  if (request.reduction < 1 && !(request.width > 0 && request.height > 0))
    return {ErrorKind::bad_argument, "The reduction must be 1 or more"};
  if (request.width < 0 || request.height < 0 || (request.width > 0) != (request.height > 0))
    return {ErrorKind::bad_argument, "The size must be two positive numbers, or 0 x 0"};
  const Rect r = request.rect.value_or(Rect{});
  if (r.width < 0 || r.height < 0 || static_cast<long long>(r.y) + r.height > INT_MAX ||
      static_cast<long long>(r.x) + r.width > INT_MAX)
    return {ErrorKind::bad_argument, "The rectangle is out of range"};
  if (page.isempty()) return {ErrorKind::corrupt_data, "The page has no size"};
  return {};
}

PageRender::Layers PageRender::render(const GRect& rect) const {
  Layers out;
  const bool scaled = request.width > 0 && request.height > 0;
  const int k = request.reduction;
  const double g = request.gamma;
  switch (request.mode) {
  case DisplayMode::color:
    out.pm = scaled ? image.get_pixmap(rect, page, g) : image.get_pixmap(rect, k, g);
    if (!out.pm && request.mask_when_no_color)
      out.bm = scaled ? image.get_bitmap(rect, page) : image.get_bitmap(rect, k);
    break;
  case DisplayMode::black_and_white:
    out.bm = scaled ? image.get_bitmap(rect, page) : image.get_bitmap(rect, k);
    break;
  case DisplayMode::background:
    out.pm = scaled ? image.get_bg_pixmap(rect, page, g) : image.get_bg_pixmap(rect, k, g);
    break;
  case DisplayMode::foreground:
    out.pm = scaled ? image.get_fg_pixmap(rect, page, g) : image.get_fg_pixmap(rect, k, g);
    break;
  }
  return out;
}

GP<IWPixmap> PageRender::plain_layer(int& subsample) const {
  if (request.width > 0 || request.height > 0) return nullptr;
  if (request.mode == DisplayMode::color) {
    if (image.get_mask()) return nullptr;
  } else if (request.mode != DisplayMode::background) {
    return nullptr;
  }
  if (image.correction(request.gamma) != 1.0) return nullptr;
  GP<IWPixmap> bg = image.get_background();
  if (!bg) return nullptr;
  const int r = NefoImage::find_reduction(bg->get_width(), bg->get_height(), image.get_width(),
                                          image.get_height());
  const int k = request.reduction;
  if (!r || k % r != 0) return nullptr;
  subsample = k / r;
  if (subsample != 1 && subsample != 2 && subsample != 4 && subsample != 8) return nullptr;
  return bg;
}

void PageRender::plain_rows(const GP<IWPixmap>& layer, int subsample, int top, int count,
                            uint8_t* pixels, size_t stride) const {
  const int width = area.width();
  IWWorkBuffer::Release release; // of the thread's buffers, when they grew large
  const IWPixmapRows* source = nullptr;
  std::unique_ptr<IWPixmapRows> band;
  // Area row t (from the top) is source row first - t (from the bottom).
  int first = 0;
  const bool whole = top == 0 && count == area.height();
  const long long samples = static_cast<long long>(width) * area.height();
  if (!whole && kept && samples <= KEEP_SAMPLES) {
    if (!kept->rows || kept->layer != layer || kept->subsample != subsample || kept->rect != area) {
      kept->rows.reset();
      kept->rows =
          std::make_unique<IWPixmapRows>(*layer, subsample, area, IWPixmapRows::Buffers::own);
      kept->layer = layer;
      kept->subsample = subsample;
      kept->rect = area;
    }
    source = kept->rows.get();
    first = area.height() - 1;
  } else {
    // The band with the rows around it that decide its pixels.
    const int reach = whole ? 0 : margin();
    const int above = std::min(top, reach);
    const int below = std::min(area.height() - top - count, reach);
    const GRect rect(area.xmin, area.ymax - top - count - below, width, above + count + below);
    band = std::make_unique<IWPixmapRows>(*layer, subsample, rect, IWPixmapRows::Buffers::thread);
    source = band.get();
    first = top + count + below - 1;
  }
  std::vector<uint8_t> rgb;
  if (request.format != PixelFormat::rgb) rgb.resize(static_cast<size_t>(width) * 3);
  for (int y = 0; y < count; ++y) {
    const int row = first - (top + y);
    uint8_t* out = pixels + stride * y;
    if (request.format == PixelFormat::rgb) {
      source->rgb_row(row, out);
    } else {
      source->rgb_row(row, rgb.data());
      gray_of_rgb(rgb.data(), width, out);
    }
  }
  // The last band read: the reconstruction is not needed any more.
  if (kept && top + count == area.height()) kept->rows.reset();
}

int PageRender::margin() const {
  if (request.width > 0 && request.height > 0) return -1; // the scaled forms
  const int k = request.reduction;
  const int W = image.get_width(), H = image.get_height();
  // A mask pixel depends on its own block of the page only.
  int rows = 0;
  if (request.mode == DisplayMode::black_and_white) return rows;
  if (GP<IWPixmap> bg = image.get_background(); bg && request.mode != DisplayMode::foreground) {
    const int r = NefoImage::find_reduction(bg->get_width(), bg->get_height(), W, H);
    if (!r) return -1;
    // The inverse wavelet transform reaches 3 samples each way at each of
    // its five scales, once for the update and once for the prediction:
    // 6 * (1 + 2 + 4 + 8 + 16) = 186 samples of the layer, rounded up to a
    // block boundary and with room for the scaler's interpolation.
    rows = std::max(rows, ceil_div((192 + 16) * r, k) + 4);
  }
  if (GP<GPixmap> fg = image.get_foreground(); fg && request.mode != DisplayMode::background) {
    const int r = NefoImage::find_reduction(fg->columns(), fg->rows(), W, H);
    rows = std::max(rows, r ? ceil_div(16 * r, k) + 4 : ceil_div(16 * 12, k) + 4);
  }
  return rows;
}

PageSize PageRender::size() const {
  PageSize size;
  size.width = area.width();
  size.height = area.height();
  int subsample = 0;
  if (GP<IWPixmap> layer = plain_layer(subsample)) {
    // What rendering the first row would find wrong.
    layer->check_rect(subsample, GRect(area.xmin, area.ymax - 1, area.width(), 1));
    // Bands only convert rows of one reconstruction: small ones do.
    const long long row_bytes = std::max(1LL, static_cast<long long>(size.width) * 3);
    size.band_rows = static_cast<int>(
        std::min<long long>(std::max<long long>(16, (128LL << 10) / row_bytes), size.height));
    return size;
  }
  // The first row tells whether the render has anything, and from which
  // layer.
  Layers first = render(GRect(area.xmin, area.ymax - 1, area.width(), 1));
  size.nothing = !first.pm && !first.bm;
  size.from_mask = first.bm != nullptr;
  if (first.bm) size.mask_levels = MaskSamples(*first.bm, true).levels;
  const int reach = margin();
  const long long row_bytes = static_cast<long long>(size.width) * 3;
  if (reach < 0) {
    size.band_rows = size.height;
  } else {
    // About a megabyte a band, and bands tall enough that their margins
    // cost little.
    const long long rows =
        std::max<long long>({16, 4LL * reach, (1LL << 20) / std::max(1LL, row_bytes)});
    size.band_rows = static_cast<int>(std::min<long long>(rows, size.height));
  }
  return size;
}

Error PageRender::rows(int top, int count, uint8_t* pixels, size_t stride) const {
  if (top < 0 || count < 0 || top > area.height() - count)
    return {ErrorKind::bad_argument, "The rows are outside the render"};
  if (count == 0) return {};
  if (!pixels) return {ErrorKind::bad_argument, "No buffer"};
  const int width = area.width();
  const size_t bytes = static_cast<size_t>(width) * (request.format == PixelFormat::rgb ? 3 : 1);
  if (stride < bytes) return {ErrorKind::bad_argument, "The stride is shorter than a row"};
  int subsample = 0;
  if (GP<IWPixmap> layer = plain_layer(subsample)) {
    plain_rows(layer, subsample, top, count, pixels, stride);
    return {};
  }
  // The band with the rows around it that decide its pixels, within the
  // area (whose own edges a single render sees too).
  const int reach = margin();
  const int above = reach < 0 ? top : std::min(top, reach);
  const int below =
      reach < 0 ? area.height() - top - count : std::min(area.height() - top - count, reach);
  const GRect band(area.xmin, area.ymax - top - count - below, width, above + count + below);
  Layers got = render(band);
  const int band_height = above + count + below;
  const bool fits = got.pm   ? got.pm->columns() == width && got.pm->rows() == band_height
                    : got.bm ? got.bm->columns() == width && got.bm->rows() == band_height
                             : true;
  if (!fits) return {ErrorKind::internal, "The render does not have the size asked for"};
  if (got.pm) {
    for (int y = 0; y < count; ++y)
      pixmap_row((*got.pm)[band_height - 1 - above - y], width, request.format,
                 pixels + stride * y);
  } else if (got.bm) {
    const MaskSamples table(*got.bm, request.format == PixelFormat::mask_counts);
    for (int y = 0; y < count; ++y)
      mask_row((*got.bm)[band_height - 1 - above - y], width, table, request.format,
               pixels + stride * y);
  } else {
    return {ErrorKind::not_found, "nothing to render"};
  }
  return {};
}

} // namespace nefo
