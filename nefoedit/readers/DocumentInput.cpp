#include "readers/DocumentInput.h"

#include "core/GException.h"
#include "core/GLimits.h"
#include "document/NefoDocument.h"
#include "image/GBitmap.h"
#include "image/GPixmap.h"
#include "image/GRect.h"
#include "io/DataPool.h"
#include "io/GURL.h"
#include "readers/InputStreams.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Waits on the document's decoding threads for the first page.
class FirstPageWaiter : public NefoDocInterface {
public:
  bool notify_error(const char* message, const GURL&) override {
    std::lock_guard<std::mutex> guard(mutex);
    if (error.empty()) error = message ? message : "";
    return false;
  }
  void notify_page_decoded(int page) override { finish(page, true); }
  void notify_page_failed(int page) override { finish(page, false); }

  // True when page 0 decoded; false with the decoder's message otherwise.
  bool wait(std::string& message) {
    std::unique_lock<std::mutex> guard(mutex);
    changed.wait(guard, [&] { return done; });
    // Data that end early are reported by the threads only as "EOF".
    if (!decoded) message = error.empty() ? "EOF" : error;
    return decoded;
  }

private:
  std::mutex mutex;
  std::condition_variable changed;
  std::string error;
  bool done = false;
  bool decoded = false;

  void finish(int page, bool ok) {
    if (page != 0) return;
    std::lock_guard<std::mutex> guard(mutex);
    done = true;
    decoded = ok;
    changed.notify_all();
  }
};

// Stops the document's threads before the receiver goes away, whatever way
// the reading ends.
struct AttachedDocument {
  GP<NefoDocument> doc;
  FirstPageWaiter& waiter;
  AttachedDocument(GP<NefoDocument> d, FirstPageWaiter& w) : doc(d), waiter(w) {
    doc->attach(&waiter);
  }
  ~AttachedDocument() {
    doc->detach(&waiter);
    doc->stop(true);
  }
};

GP<PixelImage> from_pixmap(const GPixmap& pm) {
  const int w = pm.columns(), h = pm.rows();
  GP<PixelImage> image = PixelImage::create(w, h, false);
  for (int y = 0; y < h; y++) {
    const GPixel* src = pm[h - 1 - y]; // the pixmap keeps rows bottom-up
    uint8_t* dst = image->row(y);
    for (int x = 0; x < w; x++, dst += 3) {
      dst[0] = src[x].r;
      dst[1] = src[x].g;
      dst[2] = src[x].b;
    }
  }
  return image;
}

GP<PixelImage> from_bitmap(const GBitmap& bm) {
  const int w = bm.columns(), h = bm.rows();
  const int top = bm.get_grays() > 1 ? bm.get_grays() - 1 : 1;
  uint8_t level[256];
  for (int v = 0; v < 256; v++) // bitmap values count ink: 0 is white
    level[v] = (uint8_t)(v >= top ? 0 : 255 - (v * 255 + top / 2) / top);
  GP<PixelImage> image = PixelImage::create(w, h, false);
  for (int y = 0; y < h; y++) {
    const unsigned char* src = bm[h - 1 - y];
    uint8_t* dst = image->row(y);
    for (int x = 0; x < w; x++, dst += 3) dst[0] = dst[1] = dst[2] = level[src[x]];
  }
  return image;
}

} // namespace

GP<PixelImage> read_nefo_document(ByteStream& in) {
  std::vector<uint8_t> bytes = read_to_end(in, G_MAX_BUFFER);
  GP<DataPool> pool = new DataPool();
  if (!bytes.empty()) pool->addData(bytes.data(), (int)bytes.size());
  pool->setEof();
  // The data come from a stream: files an indirect document names cannot be
  // found from here, and such a document fails with the decoder's message.
  GURL url(GString("file:///conversion-input.nefo"));
  FirstPageWaiter waiter;
  GP<NefoImage> page;
  {
    AttachedDocument document(NefoDocument::create(url, pool), waiter);
    page = document.doc->get_page(0);
    std::string message;
    if (!waiter.wait(message) || !page) G_THROW(message.empty() ? "EOF" : message.c_str());
  }
  const int w = page->get_width(), h = page->get_height();
  if (w <= 0 || h <= 0) G_THROW("Unable to decode this file");
  PixelImage::check_size(w, h, 3);
  const GRect all(0, 0, w, h);
  GP<PixelImage> image;
  if (GP<GPixmap> pm = page->get_pixmap(all, 1, 0.0)) {
    image = from_pixmap(*pm);
  } else if (GP<GBitmap> bm = page->get_bitmap(all, 1)) {
    image = from_bitmap(*bm);
  } else {
    G_THROW("Unable to decode this file"); // a page with nothing to draw
  }
  const int dpi = page->get_dpi();
  if (dpi > 0) image->set_resolution(dpi, dpi);
  return image;
}
