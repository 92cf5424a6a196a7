// One render request of the public interface on a decoded page: the area it
// covers, and any band of its rows in the caller's pixel format.
#pragma once

#include "codec/IWPixmapRows.h"
#include "document/NefoImage.h"
#include "nefo/Document.h"

#include <memory>

namespace nefo {

// The reconstruction of a wavelet layer shown as it is, kept while a render
// is read band by band so that each band only converts its rows.
struct KeptRows {
  GP<IWPixmap> layer;
  int subsample = 0;
  GRect rect;
  std::unique_ptr<IWPixmapRows> rows;
};

class PageRender {
public:
  // `kept` (may be null) holds a reconstruction between calls.
  PageRender(const NefoImage& image, const RenderRequest& request, KeptRows* kept = nullptr);

  // A bad_argument error for a request out of range.
  Error check() const;
  PageSize size() const;
  // Rows [top, top + count) of the area, top row first into `pixels`,
  // exactly as one render of the whole area has them.
  Error rows(int top, int count, uint8_t* pixels, size_t stride) const;

private:
  struct Layers {
    GP<GPixmap> pm;
    GP<GBitmap> bm;
  };
  const NefoImage& image;
  const RenderRequest& request;
  KeptRows* kept;
  GRect page; // the whole reduced or scaled page, y upward
  GRect area; // the part wanted, same coordinates

  Layers render(const GRect& rect) const;
  // The background when the request shows it exactly as stored (no mask
  // over it, no scaling, no colour correction, a reduction it has), with
  // the reduction to take of it; null otherwise.
  GP<IWPixmap> plain_layer(int& subsample) const;
  // Rows [top, top + count) of the area from that layer, straight into the
  // caller's format.
  void plain_rows(const GP<IWPixmap>& layer, int subsample, int top, int count, uint8_t* pixels,
                  size_t stride) const;
  // How many rows around a band decide its pixels (the reach of the layers'
  // interpolation and wavelet filters), or -1 when only the whole area gives
  // the rows of a single render.
  int margin() const;
};

} // namespace nefo
