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

PageRender::PageRender(const NefoImage& image, const RenderRequest& request)
    : image(image), request(request) {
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
