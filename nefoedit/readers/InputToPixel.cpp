/*
 * Opens an input, detects its format from the data and passes it to the matching reader. Detection
 * consumes bytes that the reader needs again, so both work on a seekable stream; input that cannot
 * seek is first read into memory, up to G_MAX_BUFFER bytes. inputtopixel and count_input_pages
 * open a path through OpenInput, while read_input_image and read_bmp_or_pnm work on a stream the
 * caller supplies.
 */
#include "readers/InputToPixel.h"

#include "core/GException.h"
#include "core/GLimits.h"
#include "core/GString.h"
#include "readers/BmpReader.h"
#include "readers/DocumentInput.h"
#include "readers/FormatDetection.h"
#include "readers/GifReader.h"
#include "readers/JpegReader.h"
#include "readers/PnmReader.h"
#include "readers/TiffReader.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr const char* UNABLE = "Unable to decode this file";

// An input file: a named file, or standard input read into memory (the
// readers need to go back to the start after the format test).
struct OpenInput {
  // Backs the MemoryInput in `stream`, which keeps only a pointer to these bytes, so it must not
  // change while the stream is in use. Declared first, it is destroyed last.
  std::vector<uint8_t> memory;
  std::unique_ptr<ByteStream> stream;
  GString name;

  OpenInput(const char* default_name, const char* path) {
    // A path of "-" selects the default name, not standard input directly: with a default of
    // "a.gif" it opens that file, and stdin is read only when the resulting name is itself "-".
    name = (!path || !*path || std::strcmp(path, "-") == 0) ? default_name : path;
    if (name == "-") {
      // Not owned, so stdin stays open after the copy is made.
      FileInput in(stdin, false);
      memory = read_to_end(in, G_MAX_BUFFER);
      stream = std::make_unique<MemoryInput>(memory.data(), memory.size());
      return;
    }
    std::FILE* file = std::fopen(name, "rb");
    if (!file) G_THROW(UNABLE);
    auto input = std::make_unique<FileInput>(file, true);
    if (!input->is_seekable()) { // a pipe or device
      memory = read_to_end(*input, G_MAX_BUFFER);
      stream = std::make_unique<MemoryInput>(memory.data(), memory.size());
    } else {
      stream = std::move(input);
    }
  }
};

} // namespace

GP<PixelImage> read_input_image(ByteStream& in, const char* name, int page, int dpi) {
  if (!in.is_seekable()) {
    std::vector<uint8_t> memory = read_to_end(in, G_MAX_BUFFER);
    MemoryInput copy(memory.data(), memory.size());
    // The copy is seekable, so the call recurses only once, and `memory` outlives it.
    return read_input_image(copy, name, page, dpi);
  }
  const int start = in.tell();
  long long offset = 0;
  const int format = detect_format(in, 0, &offset);
  if (page > 1 && format != FORMAT_TIFF)
    G_THROW("Random page access is not allowed for non-TIFF files.");
  // The offset counts from where the stream stood on entry: a start of 100 and 40 bytes of comment
  // lines put the reader at 140.
  in.seek(start + (int)offset, 0);
  GP<PixelImage> image;
  switch (format) {
  case FORMAT_NEFO:
    image = read_nefo_document(in);
    break;
  case FORMAT_PNM:
    image = read_pnm(in);
    break;
  case FORMAT_BMP:
    image = read_bmp(in);
    break;
  case FORMAT_JPEG:
    image = jpgtopixel(in);
    break;
  case FORMAT_TIFF:
    image = tifftopixel(in, page, name);
    break;
  case FORMAT_GIF:
    image = giftopixel(in);
    break;
  default:
    G_THROW(UNABLE); // PostScript, PDF, empty and unknown data
  }
  if (!image) G_THROW(UNABLE);
  if (!image->has(PixelImage::HAS_RESOLUTION)) image->set_resolution(dpi, dpi);
  return image;
}

GP<PixelImage> inputtopixel(const char* default_name, int page, const char* path, int dpi) {
  OpenInput input(default_name ? default_name : "-", path);
  return read_input_image(*input.stream, input.name, page, dpi);
}

int count_input_pages(const char* path) {
  OpenInput input("-", path);
  ByteStream& in = *input.stream;
  const int start = in.tell();
  const int format = detect_format(in);
  in.seek(start, 0);
  if (format == FORMAT_TIFF) return tiff_page_count(in, input.name);
  // The comparison also catches FORMAT_EMPTY, which is -1.
  if (format <= FORMAT_UNKNOWN || format == FORMAT_POSTSCRIPT || format == FORMAT_PDF)
    G_THROW(UNABLE);
  return 1;
}

GP<PixelImage> read_bmp_or_pnm(ByteStream& in) {
  std::vector<uint8_t> memory;
  std::unique_ptr<MemoryInput> copy;
  ByteStream* source = &in;
  // The first byte decides; a stream that cannot seek is read into memory.
  if (!in.is_seekable()) {
    memory = read_to_end(in, G_MAX_BUFFER);
    copy = std::make_unique<MemoryInput>(memory.data(), memory.size());
    source = copy.get();
  }
  const int start = source->tell();
  uint8_t first = 0;
  const int n = source->read(&first, 1);
  // The reader checks the magic itself, so the byte is given back first.
  source->seek(start, 0);
  if (n == 1 && first == 'B') return read_bmp(*source);
  if (n == 1 && first == 'P') return read_pnm(*source);
  G_THROW(UNABLE);
}

GP<PixelImage> read_bmp_or_pnm(ReadFunction read, void* context) {
  CallbackInput in(read, context);
  return read_bmp_or_pnm(in);
}
