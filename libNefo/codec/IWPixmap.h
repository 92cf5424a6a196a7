// A progressive wavelet image (colour or gray), decoded chunk by chunk and
// rendered at any power-of-two reduction over any rectangle.
#pragma once

#include "core/GSmartPointer.h"
#include "image/GPixmap.h"
#include "image/GRect.h"

#include <memory>

class ByteStream;
class IWCodec;
class IWMap;

class IWPixmap : public GPEnabled {
public:
  IWPixmap();
  ~IWPixmap() override;
  IWPixmap(const IWPixmap&) = delete;
  IWPixmap& operator=(const IWPixmap&) = delete;

  // Decodes one chunk payload. Returns the number of slices announced so far
  // (also when decoding stopped early); 0 only when none was announced.
  int decode_chunk(ByteStream& chunk);
  // Drops the slice decoders and keeps the coefficients: the image can no
  // longer be refined (a later chunk starts a new image).
  void close_codec();

  // Image size; 0 before the first chunk.
  int get_width() const;
  int get_height() const;
  // Number of chunks decoded.
  int get_serial() const { return chunks_done; }
  // True for an image with chrominance.
  bool is_color() const { return cb_map != nullptr; }

  // The whole image at full resolution; null before the first chunk.
  GP<GPixmap> get_pixmap() const;
  // The rectangle `rect` (in pixels of the image reduced by subsample: 1, 2,
  // 4, 8, 16 or 32) of the reduced image; null before the first chunk.
  GP<GPixmap> get_pixmap(int subsample, const GRect& rect) const;

private:
  GP<GPixmap> render(const int* subsample, const GRect& rect) const;

  int chroma_delay = 10;
  bool chroma_half = false;
  std::unique_ptr<IWMap> luma_map, cb_map, cr_map;
  std::unique_ptr<IWCodec> luma_codec, cb_codec, cr_codec;
  int slices_done = 0;
  int chunks_done = 0;
};
