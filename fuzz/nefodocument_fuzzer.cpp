// A whole file (single page or bundle) through the document model: its pages
// decode on their threads, render small, and a bundle is written back with a
// changed annotation. Damaged input must only ever raise GException or end a
// page as failed.
#include "document/NefoDocument.h"

#include <cstddef>
#include <cstdint>

namespace {

void render(const NefoImage& image) {
  long long w = image.get_width(), h = image.get_height();
  if (w <= 0 || h <= 0) return;
  int sub = 1;
  while (sub < 64 && (w / sub) * (h / sub) > 200000) ++sub;
  GRect rect(0, 0, static_cast<int>((w + sub - 1) / sub), static_cast<int>((h + sub - 1) / sub));
  try {
    image.get_pixmap(rect, sub, 0);
  } catch (const GException&) {
  }
  try {
    image.get_bitmap(rect, sub, 4);
  } catch (const GException&) {
  }
  try {
    image.get_fg_pixmap(rect, sub, 2.2);
  } catch (const GException&) {
  }
  try {
    GRect all(0, 0, 97, 61);
    image.get_pixmap(all, all, 0);
    image.get_bitmap(all, all, 1);
  } catch (const GException&) {
  }
  (void)image.get_description();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  GP<DataPool> pool = new DataPool();
  pool->addData(data, static_cast<int>(size));
  pool->setEof();
  GP<NefoDocument> doc;
  try {
    // Not a local file: includes never reach the disk.
    doc = NefoDocument::create(GURL("http://fuzz.invalid/doc.nefo"), pool);
  } catch (const GException&) {
    return 0;
  }
  try {
    for (int page = 0; page < doc->get_pages_num() && page < 4; ++page) {
      GURL url = doc->page_to_url(page);
      GP<NefoImage> image = doc->get_image(url);
      // Waits on the file itself: a page whose directory changed under it
      // gets no page report.
      if (GP<NefoFile> file = doc->get_file(url)) file->wait_for_idle();
      if (image) {
        render(*image);
        if (page == 0) image->set_annotation("(fuzz)");
      }
    }
    if (doc->is_bundle()) doc->get_document_data(true);
  } catch (const GException&) {
  }
  doc->stop(true);
  doc = nullptr;
  NefoDocument::cleanup();
  return 0;
}
