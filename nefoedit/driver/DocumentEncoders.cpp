#include "driver/DocumentEncoders.h"

#include "codec/IWPixmap.h"
#include "core/GException.h"
#include "image/GBitmap.h"
#include "image/GPixmap.h"
#include "io/IFFByteStream.h"
#include "io/MemoryByteStream.h"
#include "iw44/IW44Encoder.h"
#include "jb2/ConnectedComponents.h"
#include "jb2/JB2Encoder.h"
#include "pixel/Callbacks.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Luminance weights summing to 256.
int luminance(const uint8_t rgb[3]) {
  return (77 * rgb[0] + 150 * rgb[1] + 29 * rgb[2]) >> 8;
}

int usable_dpi(int dpi) {
  return (dpi > 0 && dpi <= 65535) ? dpi : 300;
}

} // namespace

GP<DocumentImage> threshold_to_document(const PixelImage& image) {
  const int w = image.width(), h = image.height();
  GP<DocumentImage> page = DocumentImage::create(w, h);
  // Straight into the coder's bitmap (row 0 at the bottom, 1 for ink), the
  // shapes counted on the way, row by row.
  GP<GBitmap> bits = new GBitmap(h, w, 3);
  ComponentCounter shapes(w);
  for (int y = 0; y < h; ++y) {
    unsigned char* ink = (*bits)[h - 1 - y];
    if (image.is_grey()) {
      const uint8_t* src = image.row(y);
      for (int x = 0; x < w; ++x) ink[x] = src[x] < 128;
    } else {
      uint8_t rgb[3];
      for (int x = 0; x < w; ++x) {
        image.get_rgb(x, y, rgb);
        ink[x] = luminance(rgb) < 128;
      }
    }
    shapes.add_row(ink);
  }
  page->mask_bits = bits;
  page->shape_count = shapes.count();
  page->set_resolution(image.xdpi(), image.ydpi());
  return page;
}

GP<GBitmap> mask_to_bitmap(const PixelImage& mask) {
  const int w = mask.width(), h = mask.height();
  GP<GBitmap> bm = new GBitmap(h, w, 3); // the border the JB2 coder reads
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = mask.row(y);
    unsigned char* dst = (*bm)[h - 1 - y];
    if (mask.is_grey()) {
      for (int x = 0; x < w; ++x) dst[x] = src[x] < 128 ? 1 : 0;
    } else {
      uint8_t rgb[3];
      for (int x = 0; x < w; ++x) {
        mask.get_rgb(x, y, rgb);
        dst[x] = luminance(rgb) < 128 ? 1 : 0;
      }
    }
  }
  return bm;
}

bool needs_lossless_mask(int shape_count, int width, int height) {
  return 16LL * shape_count > static_cast<long long>(width) * height;
}

DocumentSettings black_and_white_settings(int32_t bw_flags, const DocumentImage& page) {
  DocumentSettings s;
  s.flags = bw_flags;
  if (needs_lossless_mask(page.shape_count, page.width(), page.height()))
    s.flags |= DocumentSettings::LOSSLESS_MASK;
  return s;
}

void write_page_info(ByteStream& out, int width, int height, int dpi, float gamma) {
  if (width < 1 || width > 65535 || height < 1 || height > 65535)
    G_THROW("Page size is not supported (1 to 65535 pixels a side)");
  dpi = usable_dpi(dpi);
  int g = std::isfinite(gamma) ? static_cast<int>(std::lround(gamma * 10.0f)) : 22;
  // The decoder reads values below 3 tenths as 2.2: say so in the file.
  if (g < 3) g = 22;
  g = std::min(g, 50);
  const unsigned char b[9] = {static_cast<unsigned char>(width >> 8),
                              static_cast<unsigned char>(width & 255),
                              static_cast<unsigned char>(height >> 8),
                              static_cast<unsigned char>(height & 255),
                              21, // minor version
                              0,  // major version
                              static_cast<unsigned char>(dpi & 255),
                              static_cast<unsigned char>(dpi >> 8),
                              static_cast<unsigned char>(g)};
  out.writall(b, 9);
}

void encode_black_and_white(const DocumentImage& page, const DocumentSettings& settings,
                            ByteStream& out) {
  if (!page.mask_bits && !page.mask) G_THROW("The black-and-white page has no mask");
  JB2Encoder::Mode mode = JB2Encoder::LOSSY;
  if (settings.flags & DocumentSettings::LOSSLESS_MASK)
    mode = JB2Encoder::LOSSLESS;
  else if (settings.flags & DocumentSettings::AGGRESSIVE_MASK)
    mode = JB2Encoder::AGGRESSIVE;
  GP<GBitmap> bitmap = page.mask_bits ? page.mask_bits : mask_to_bitmap(*page.mask);
  report_progress("Encoding black and white page...", 50, settings.window);
  IFFByteStream iff(out);
  iff.put_chunk("FORM:NEFO", true);
  iff.put_chunk("INFO");
  write_page_info(iff, page.width(), page.height(), page.xdpi, settings.gamma);
  iff.close_chunk();
  iff.put_chunk("Sjbz");
  JB2Encoder::encode(*bitmap, iff, mode);
  iff.close_chunk();
  iff.close();
  report_progress("Done", 100, settings.window);
}

namespace {

void write_photo_page(ByteStream& out, const PixelImage& image, float gamma,
                      const std::vector<IW44Encoder::Chunk>& chunks) {
  IFFByteStream iff(out);
  iff.put_chunk("FORM:NEFO", true);
  iff.put_chunk("INFO");
  write_page_info(iff, image.width(), image.height(), image.xdpi(), gamma);
  iff.close_chunk();
  for (const IW44Encoder::Chunk& c : chunks) {
    iff.put_chunk("BG44");
    iff.writall(c.data(), static_cast<int>(c.size()));
    iff.close_chunk();
  }
  iff.close();
}

} // namespace

namespace {

// The page of a photo within `budget` bytes, coded with `iw` as finely as
// fits (empty when not even a first slice fits). The payloads get what the
// page structure leaves of the budget; the structure's share is measured
// and the payloads coded again if the first guess was short.
struct BudgetPage {
  GP<GCArray> bytes;
  std::vector<IW44Encoder::Chunk> chunks;
};

BudgetPage fit_photo(const PixelImage& image, float gamma, IW44EncoderSettings iw,
                     long long budget) {
  long long structure = 80;
  for (int attempt = 0; attempt < 4 && budget - structure > 0; ++attempt) {
    iw.target_bytes = static_cast<int>(budget - structure);
    std::vector<IW44Encoder::Chunk> chunks = IW44Encoder::encode(image, nullptr, iw);
    MemoryByteStream page;
    write_photo_page(page, image, gamma, chunks);
    if (page.size() <= budget) return {page.get_data(), std::move(chunks)};
    structure += page.size() - budget;
  }
  return {};
}

// Squared error of the picture the payloads decode to, over the three
// colour channels of every pixel.
double decoded_error(const PixelImage& image, const std::vector<IW44Encoder::Chunk>& chunks) {
  GP<IWPixmap> decoded = new IWPixmap;
  for (const IW44Encoder::Chunk& c : chunks) {
    MemoryByteStream in(c.data(), static_cast<int>(c.size()));
    decoded->decode_chunk(in);
  }
  GP<GPixmap> pixels = decoded->get_pixmap();
  const int w = image.width(), h = image.height();
  double error = 0;
  uint8_t rgb[3];
  for (int y = 0; y < h; ++y) {
    const GPixel* row = (*pixels)[h - 1 - y]; // decoded rows count from the bottom
    for (int x = 0; x < w; ++x) {
      image.get_rgb(x, y, rgb);
      const int dr = rgb[0] - row[x].r, dg = rgb[1] - row[x].g, db = rgb[2] - row[x].b;
      error += dr * dr + dg * dg + db * db;
    }
  }
  return error;
}

// The ways of coding a photo's colour that a budget chooses among: half
// resolution chrominance after 10 slices of luminance, or full resolution
// after 15. At equal size the second usually renders closer (the half
// resolution reconstruction blurs colour edges), but not on every picture.
std::vector<IW44EncoderSettings> budget_plans(const PixelImage& image, int color_flags) {
  std::vector<IW44EncoderSettings> plans = {IW44EncoderSettings::for_photo(100, color_flags)};
  if (color_flags == PhotoSettings::DEFAULT_COLOR && !image.is_grey()) {
    IW44EncoderSettings full = IW44EncoderSettings::for_photo(100, PhotoSettings::FULL_COLOR);
    full.chroma_delay = 15;
    plans.push_back(full);
  }
  return plans;
}

} // namespace

void encode_photo(const PixelImage& image, const PhotoSettings& settings, ByteStream& out) {
  if (settings.quality < 20 || settings.quality > 100) G_THROW("Image quality must be 20 to 100");
  const int cf = settings.color_flags;
  if (cf < 0 || cf > 3) G_THROW("Unknown photo colour setting");
  if (settings.target_bytes < 0 || !(settings.target_bpp >= 0))
    G_THROW("The size budget must be positive");
  report_progress("Encoding photo...", 30, settings.window);
  long long budget = settings.target_bytes;
  if (budget == 0 && settings.target_bpp > 0)
    budget = std::max(1LL, std::llround(std::min(settings.target_bpp, 64.0) * image.width() *
                                        image.height() / 8.0));
  if (budget == 0) {
    IW44EncoderSettings iw = IW44EncoderSettings::for_photo(settings.quality, cf);
    write_photo_page(out, image, settings.target_gamma, IW44Encoder::encode(image, nullptr, iw));
    report_progress("Done", 100, settings.window);
    return;
  }
  // A budget: of the colour plans, the one whose page decodes closest to the
  // picture.
  budget = std::min(budget, 1LL << 30);
  std::vector<IW44EncoderSettings> plans = budget_plans(image, cf);
  // The search codes the picture many times over; the progress moves with
  // each pass (and a cancel takes effect between two).
  const auto progress = pass_progress("Encoding photo...", 30, 95,
                                      static_cast<int>(plans.size()) *
                                          IW44Encoder::search_passes(image.width(), image.height()),
                                      settings.window);
  for (IW44EncoderSettings& plan : plans) plan.on_pass = progress;
  GP<GCArray> best;
  double best_error = 0;
  for (const IW44EncoderSettings& plan : plans) {
    BudgetPage page = fit_photo(image, settings.target_gamma, plan, budget);
    if (!page.bytes) continue;
    const double error = plans.size() > 1 ? decoded_error(image, page.chunks) : 0;
    if (!best || error < best_error) best = page.bytes, best_error = error;
  }
  if (!best) G_THROW("The size budget is too small for this image");
  if (out.writall(best->data(), best->size()) != best->size()) G_THROW("Unable to write the photo");
  report_progress("Done", 100, settings.window);
}
