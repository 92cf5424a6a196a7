#include "driver/ColorDocumentEncoder.h"

#include "core/GException.h"
#include "driver/DocumentEncoders.h"
#include "image/GBitmap.h"
#include "image/GPixmap.h"
#include "io/IFFByteStream.h"
#include "iw44/IW44Encoder.h"
#include "jb2/JB2Encoder.h"
#include "pixel/Callbacks.h"
#include "separation/LayerSampling.h"

#include <algorithm>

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

  report_progress("Encoding background...", 60, s.window);
  const int bg_reduction = layer_reduction(dpi, s.background_dpi);
  GP<GBitmap> covered = grow_mask(*mask, 1);
  ReducedLayer bg = reduce_layer(*picture, *covered, true, bg_reduction);
  IW44EncoderSettings bg_settings;
  bg_settings.chroma = grey ? IW44EncoderSettings::Chroma::None : IW44EncoderSettings::Chroma::Half;
  bg_settings.chunk_slices = background_chunks(s.background_quality);
  const std::vector<IW44Encoder::Chunk> bg_chunks =
      IW44Encoder::encode(*bg.pixels, bg.hidden.get(), bg_settings);

  IFFByteStream iff(out);
  iff.put_chunk("FORM:NEFO", true);
  iff.put_chunk("INFO");
  write_page_info(iff, page.width(), page.height(), dpi, s.gamma);
  iff.close_chunk();
  iff.put_chunk("Sjbz");
  JB2Encoder::encode(*mask, iff, mode, std::string(), JB2Encoder::SEPARATED_SMOOTHED);
  iff.close_chunk();
  put_chunks(iff, "FG44", fg_chunks);
  put_chunks(iff, "BG44", bg_chunks);
  iff.close();
  report_progress("Done", 100, s.window);
}
