// One render request of the public interface on a decoded page: the area it
// covers, and any band of its rows in the caller's pixel format.
#pragma once

#include "document/NefoImage.h"
#include "nefo/Document.h"

namespace nefo {

class PageRender {
public:
  PageRender(const NefoImage& image, const RenderRequest& request);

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
  GRect page; // the whole reduced or scaled page, y upward
  GRect area; // the part wanted, same coordinates

  Layers render(const GRect& rect) const;
  // How many rows around a band decide its pixels (the reach of the layers'
  // interpolation and wavelet filters), or -1 when only the whole area gives
  // the rows of a single render.
  int margin() const;
};

} // namespace nefo
