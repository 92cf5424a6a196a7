#include "readers/DocumentInput.h"

#include "core/GException.h"
#include "core/GLimits.h"
#include "nefo/Document.h"
#include "readers/InputStreams.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// The library's error with its kind and message.
[[noreturn]] void raise(const nefo::Error& e) {
  static const GErrorKind kinds[] = {GErrorKind::Internal,    GErrorKind::Stopped,
                                     GErrorKind::EndOfData,   GErrorKind::NotFound,
                                     GErrorKind::CorruptData, GErrorKind::Unsupported,
                                     GErrorKind::OutOfMemory, GErrorKind::InputOutput,
                                     GErrorKind::Internal,    GErrorKind::Internal};
  throw GException(kinds[static_cast<int>(e.kind)], e.message.c_str(), G_FILE, __LINE__);
}

} // namespace

GP<PixelImage> read_nefo_document(ByteStream& in) {
  std::vector<uint8_t> bytes = read_to_end(in, G_MAX_BUFFER);
  // The data come from a stream: files an indirect document names cannot be
  // found from here, and such a document fails with the decoder's message.
  std::unique_ptr<nefo::Document> doc;
  if (nefo::Error e =
          nefo::Document::open(bytes.data(), bytes.size(), doc, "/conversion-input.nefo"))
    raise(e);
  bytes = {};
  nefo::PageInfo info;
  if (nefo::Error e = doc->info(0, info)) raise(e);
  const int w = info.width, h = info.height;
  if (w <= 0 || h <= 0) G_THROW("Unable to decode this file");
  PixelImage::check_size(w, h, 3);
  // The composed page where it has colour layers, else its mask.
  nefo::RenderRequest request;
  nefo::PageSize size;
  if (nefo::Error e = doc->render_size(0, request, size)) raise(e);
  if (size.nothing) G_THROW("Unable to decode this file"); // a page with nothing to draw
  GP<PixelImage> image = PixelImage::create(w, h, false);
  if (nefo::Error e = doc->render(0, request, image->row(0), image->bytes_per_row())) raise(e);
  if (info.dpi > 0) image->set_resolution(info.dpi, info.dpi);
  return image;
}
