#include "driver/ColorDocumentEncoder.h"

#include "core/GException.h"
#include "driver/DocumentEncoders.h"
#include "image/GBitmap.h"
#include "image/GPixmap.h"
#include "io/IFFByteStream.h"
#include "io/MemoryByteStream.h"
#include "iw44/IW44Encoder.h"
#include "jb2/JB2Encoder.h"
#include "pixel/Callbacks.h"
#include "separation/LayerSampling.h"

#include <algorithm>
#include <cmath>

namespace {

void check_settings(const DocumentSettings& s) {
  if (s.background_quality < 20 || s.background_quality > 100)
    G_THROW("Background quality must be 20 to 100");
  if (s.text_color_dpi < 10 || s.text_color_dpi > 9999)
    G_THROW("Text colour resolution must be 10 to 9999 dpi");
  if (s.background_dpi < 20 || s.background_dpi > 9999)
    G_THROW("Background resolution must be 20 to 9999 dpi");
}

void put_chunks(IFFByteStream& iff, const char* id, const std::vector<IW44Encoder::Chunk>& chunks) {
  for (const IW44Encoder::Chunk& c : chunks) {
    iff.put_chunk(id);
    iff.writall(c.data(), static_cast<int>(c.size()));
    iff.close_chunk();
  }
}

// The background's slices: those of a photo of the same quality less a
// fifteenth (its finest slices code paper grain and scanner noise at a
// third of the page's resolution), in chunks ending at slices 74 and 89,
// then the rest.
std::vector<int> background_chunks(int quality) {
  const int total = IW44EncoderSettings::slices_for_quality(quality) * 14 / 15;
  std::vector<int> chunks;
  int done = 0;
  for (int end : {74, 89}) {
    if (done >= total) break;
    chunks.push_back(std::min(end, total) - done);
    done = std::min(end, total);
  }
  while (done < total) {
    chunks.push_back(std::min(255, total - done));
    done += chunks.back();
  }
  return chunks;
}

// The page budget in bytes, 0 for none.
long long page_budget(const DocumentSettings& s, int width, int height) {
  if (s.target_bytes < 0 || !(s.target_bpp >= 0)) G_THROW("The size budget must be positive");
  if (s.target_bytes > 0) return std::min<long long>(s.target_bytes, 1LL << 30);
  if (s.target_bpp <= 0) return 0;
  return std::max(1LL, std::llround(std::min(s.target_bpp, 64.0) * width * height / 8.0));
}

struct ColorPage {
  int width, height, dpi;
  float gamma;
  GP<GCArray> mask; // the Sjbz payload
  const std::vector<IW44Encoder::Chunk>* foreground;
};

void write_color_page(ByteStream& out, const ColorPage& page,
                      const std::vector<IW44Encoder::Chunk>& background) {
  IFFByteStream iff(out);
  iff.put_chunk("FORM:NEFO", true);
  iff.put_chunk("INFO");
  write_page_info(iff, page.width, page.height, page.dpi, page.gamma);
  iff.close_chunk();
  iff.put_chunk("Sjbz");
  iff.writall(page.mask->data(), page.mask->size());
  iff.close_chunk();
  put_chunks(iff, "FG44", *page.foreground);
  put_chunks(iff, "BG44", background);
  iff.close();
}

} // namespace

void encode_color(const DocumentImage& page, const DocumentSettings& s, const PixelImage* input,
                  ByteStream& out) {
  check_settings(s);
  if (!page.mask || !page.foreground) G_THROW("The colour page has no mask");
  const PixelImage* picture = input ? input : page.background.get();
  if (!picture) G_THROW("The colour page has no background");
  if (picture->width() != page.width() || picture->height() != page.height() ||
      page.foreground->width() != page.width() || page.foreground->height() != page.height())
    G_THROW("The layers of the colour page differ in size");
  const bool grey = picture->is_grey();
  const int dpi = page.xdpi > 0 ? page.xdpi : 300;

  report_progress("Encoding text mask...", 30, s.window);
  GP<GBitmap> separated = mask_to_bitmap(*page.mask);
  GP<GBitmap> mask = new GBitmap(*separated);
  if (!(s.flags & DocumentSettings::NO_CHARACTER_THICKENING)) thicken_thin_strokes(*mask);
  JB2Encoder::Mode mode = JB2Encoder::LOSSY;
  if (s.flags & DocumentSettings::LOSSLESS_MASK)
    mode = JB2Encoder::LOSSLESS;
  else if (s.flags & DocumentSettings::AGGRESSIVE_MASK)
    mode = JB2Encoder::AGGRESSIVE;

  // Foreground: the mark colours of the separated mask's pixels, cell by
  // cell; cells without ink cost nothing.
  report_progress("Encoding text colours...", 45, s.window);
  const int fg_reduction = layer_reduction(dpi, s.text_color_dpi);
  ReducedLayer fg = reduce_layer(*page.foreground, *separated, false, fg_reduction);
  IW44EncoderSettings fg_settings;
  fg_settings.chroma = grey ? IW44EncoderSettings::Chroma::None : IW44EncoderSettings::Chroma::Full;
  // One chunk, as the decoder reads it; beyond 90 slices the colours gain
  // little and the size grows fast.
  fg_settings.chunk_slices = {90};
  const std::vector<IW44Encoder::Chunk> fg_chunks =
      IW44Encoder::encode(*fg.pixels, fg.hidden.get(), fg_settings);

  MemoryByteStream coded_mask;
  JB2Encoder::encode(*mask, coded_mask, mode, std::string(), JB2Encoder::SEPARATED_SMOOTHED);
  const ColorPage parts{page.width(), page.height(),         dpi,
                        s.gamma,      coded_mask.get_data(), &fg_chunks};

  report_progress("Encoding background...", 60, s.window);
  const int bg_reduction = layer_reduction(dpi, s.background_dpi);
  GP<GBitmap> covered = grow_mask(*mask, 1);
  ReducedLayer bg = reduce_layer(*picture, *covered, true, bg_reduction);
  IW44EncoderSettings bg_settings;
  bg_settings.chroma = grey ? IW44EncoderSettings::Chroma::None : IW44EncoderSettings::Chroma::Half;
  const long long budget = page_budget(s, page.width(), page.height());
  if (budget == 0) {
    bg_settings.chunk_slices = background_chunks(s.background_quality);
    write_color_page(out, parts, IW44Encoder::encode(*bg.pixels, bg.hidden.get(), bg_settings));
    report_progress("Done", 100, s.window);
    return;
  }
  // A budget: the background's payloads get what the rest of the page
  // leaves, measured on the page without them (each chunk adds a header and
  // perhaps a pad byte); coded again should that first share be short.
  bg_settings.chunk_slices = background_chunks(100);
  // The search codes the background many times over: the progress moves
  // with each pass (and a cancel takes effect between two).
  bg_settings.on_pass =
      pass_progress("Encoding background...", 60, 95,
                    IW44Encoder::search_passes(bg.pixels->columns(), bg.pixels->rows()), s.window);
  MemoryByteStream bare;
  write_color_page(bare, parts, {});
  long long structure = bare.size() + 9LL * static_cast<long long>(bg_settings.chunk_slices.size());
  for (int attempt = 0; attempt < 4 && budget - structure > 0; ++attempt) {
    bg_settings.target_bytes = static_cast<int>(budget - structure);
    MemoryByteStream coded;
    write_color_page(coded, parts, IW44Encoder::encode(*bg.pixels, bg.hidden.get(), bg_settings));
    if (coded.size() <= budget) {
      GP<GCArray> bytes = coded.get_data();
      if (out.writall(bytes->data(), bytes->size()) != bytes->size())
        G_THROW("Unable to write the colour page");
      report_progress("Done", 100, s.window);
      return;
    }
    structure += coded.size() - budget;
  }
  G_THROW("The size budget is too small for this page");
}
