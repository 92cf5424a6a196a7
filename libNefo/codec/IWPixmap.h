// A progressive wavelet image (colour or gray), decoded chunk by chunk and
// rendered at any power-of-two reduction over any rectangle.
#pragma once

#include "core/GSmartPointer.h"
#include "image/GPixmap.h"
#include "image/GRect.h"

#include <functional>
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
  // Called with the size read from a first chunk before any component is
  // made; it throws to refuse the size, which leaves the image as it was.
  // A page uses it to check a layer against its own size.
  void set_size_check(std::function<void(int width, int height)> check);
  // Drops the slice decoders and keeps the coefficients: the image can no
  // longer be refined (a later chunk starts a new image).
  void close_codec();

  // A copy for rendering only: the same coefficients, no slice decoders.
  // Refining this image later leaves the copy as it is.
  GP<IWPixmap> snapshot() const;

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
  // Throws what get_pixmap(subsample, rect) throws for unusable arguments.
  void check_rect(int subsample, const GRect& rect) const;

private:
  friend class IWPixmapRows;
  GP<GPixmap> render(const int* subsample, const GRect& rect) const;

  std::function<void(int, int)> size_check;
  int chroma_delay = 10;
  bool chroma_half = false;
  std::unique_ptr<IWMap> luma_map, cb_map, cr_map;
  std::unique_ptr<IWCodec> luma_codec, cb_codec, cr_codec;
  int slices_done = 0;
  int chunks_done = 0;
};
