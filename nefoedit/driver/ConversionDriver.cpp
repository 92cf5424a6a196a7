#include "driver/ConversionDriver.h"

#include "core/GException.h"
#include "driver/ColorDocumentEncoder.h"
#include "driver/DocumentEncoders.h"
#include "io/MemoryByteStream.h"
#include "pixel/Callbacks.h"
#include "readers/InputToPixel.h"
#include "separation/ColorSeparation.h"
#include "separation/PageRaise.h"

#include <cstring>
#include <utility>

namespace {

// The resolution given to an image that carries none of its own.
int default_dpi(DocumentType type, const ConversionSettings& settings) {
  if (type == DocumentType::Color) return settings.color_mask.document_dpi;
  if (type == DocumentType::BlackAndWhite && settings.bw_keeps_image_resolution)
    return settings.bw_dpi;
  return 100;
}

void put_window(ConversionSettings& s, void* window) {
  s.color_mask.window = window;
  s.document.window = window;
  s.photo.window = window;
}

// Steps 4 to 6 of a conversion, once the image is read.
void encode_image(GP<PixelImage> image, ByteStream& out, DocumentType type,
                  ConversionSettings& settings) {
  if (!settings.automatic_resolution) {
    image->set_resolution(settings.color_mask.document_dpi, settings.color_mask.document_dpi);
  } else if (image->xdpi() <= 0 || image->ydpi() <= 0) {
    // A stream without a resolution of its own, as a file would be taken.
    const int dpi = default_dpi(type, settings);
    image->set_resolution(dpi, dpi);
  }
  // Encoded into memory first, so a failure leaves nothing half written.
  MemoryByteStream result;
  switch (type) {
  case DocumentType::Color: {
    check_color_mask_settings(settings.color_mask);
    // Small images are coded at a raised resolution, so their print keeps
    // its shape in the mask.
    const int raise = page_raise_factor(image->width(), image->height());
    ColorMaskSettings mask = settings.color_mask;
    DocumentSettings document = settings.document;
    if (raise > 1) {
      image = raise_page(*image, raise);
      mask.raised_page = true;
      // A raised page has no scanner noise: the edges of its marks are the
      // detail the raising brought out, and the lossy coding's clean-up of
      // edge noise takes serif ends off small print (a lone I then reads as
      // a bar). Its mask is coded exactly unless an aggressive one is asked.
      if (!(document.flags & DocumentSettings::AGGRESSIVE_MASK))
        document.flags |= DocumentSettings::LOSSLESS_MASK;
    }
    GP<DocumentImage> page = separate_colors(*image, mask);
    encode_color(*page, document, image.get(), result);
    break;
  }
  case DocumentType::BlackAndWhite: {
    report_progress("Thresholding image...", 20, settings.document.window);
    GP<DocumentImage> page = threshold_to_document(*image);
    image = nullptr;
    DocumentSettings local = black_and_white_settings(settings.bw_flags, *page);
    local.window = settings.document.window;
    if (!settings.bw_keeps_image_resolution) page->set_resolution(settings.bw_dpi, settings.bw_dpi);
    encode_black_and_white(*page, local, result);
    break;
  }
  case DocumentType::Photo:
    encode_photo(*image, settings.photo, result);
    break;
  default:
    G_THROW("Unknown document type");
  }
  GP<GCArray> bytes = result.get_data();
  // An encoder that wrote nothing made no document.
  if (!bytes || bytes->size() == 0) G_THROW("The image gave no document");
  if (out.writall(bytes->data(), bytes->size()) != bytes->size())
    G_THROW("Unable to write the converted document");
}

template <typename Read>
bool run_conversion(const char* first_text, Read read, ByteStream& out, DocumentType type,
                    ConversionSettings& settings) {
  // The records carry the caller's progress window for this conversion only.
  struct WindowScope {
    ConversionSettings& s;
    explicit WindowScope(ConversionSettings& settings) : s(settings) {
      put_window(s, s.progress_window);
    }
    ~WindowScope() { put_window(s, nullptr); }
  } scope(settings);
  try {
    report_progress(first_text, 0, settings.progress_window);
    GP<PixelImage> image = read();
    if (!image) G_THROW("Unable to decode this file");
    // Handed over: the encoder lets go of the pixels once it no longer
    // needs them.
    encode_image(std::move(image), out, type, settings);
    return true;
  } catch (const GException& e) {
    report(e);
    return false;
  } catch (const std::bad_alloc&) {
    report("Out of memory", __FILE__, __LINE__);
    return false;
  }
}

uint32_t get32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void put32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

} // namespace

bool convert_file(const char* path, ByteStream& out, DocumentType type,
                  ConversionSettings& settings, int page) {
  const int dpi = default_dpi(type, settings);
  return run_conversion(
      "Reading file...", [&] { return inputtopixel("-", page, path, dpi); }, out, type, settings);
}

bool convert_stream(ByteStream& in, ByteStream& out, DocumentType type,
                    ConversionSettings& settings) {
  return run_conversion(
      "Processing image...", [&] { return read_bmp_or_pnm(in); }, out, type, settings);
}

std::vector<unsigned char> dib_to_bmp_file(const void* dib, int size) {
  const unsigned char* p = static_cast<const unsigned char*>(dib);
  if (!p || size < 40) G_THROW("The bitmap is too short for its header");
  const uint32_t header = get32(p);
  if (header < 40 || header > 124 || header > static_cast<uint32_t>(size))
    G_THROW("The bitmap header is damaged");
  const int32_t width = static_cast<int32_t>(get32(p + 4));
  const int32_t height = static_cast<int32_t>(get32(p + 8));
  const int bits = p[14] | (p[15] << 8);
  const uint32_t compression = get32(p + 16);
  uint32_t colors = get32(p + 32);
  if (width <= 0 || height == 0 || height == INT32_MIN || bits == 0 || bits > 32)
    G_THROW("The bitmap header is damaged");
  if (colors == 0 && bits < 24) colors = 1u << bits;
  if (colors > 256 && bits < 24) G_THROW("The bitmap header is damaged");
  // Bit field masks follow a 40-byte header.
  const long long masks = (header == 40 && compression == 3) ? 12 : 0;
  const long long abs_height = height < 0 ? -static_cast<long long>(height) : height;
  long long pixels = 4LL * ((static_cast<long long>(bits) * width + 31) / 32) * abs_height;
  if (compression == 1 || compression == 2) pixels = get32(p + 20); // RLE: the stored size
  const long long offset = 14 + header + masks + 4LL * colors;
  const long long file_size = offset + pixels;
  if (file_size - 14 > size) G_THROW("The bitmap holds fewer bytes than its header announces");
  std::vector<unsigned char> bmp(static_cast<size_t>(file_size));
  bmp[0] = 'B';
  bmp[1] = 'M';
  put32(&bmp[2], static_cast<uint32_t>(file_size));
  put32(&bmp[10], static_cast<uint32_t>(offset));
  std::memcpy(&bmp[14], p, static_cast<size_t>(file_size - 14));
  put32(&bmp[14 + 32], colors); // the copy's colour count, never the input's
  return bmp;
}

bool convert_dib(const void* dib, int size, ByteStream& out, DocumentType type,
                 ConversionSettings& settings) {
  std::vector<unsigned char> bmp;
  try {
    bmp = dib_to_bmp_file(dib, size);
  } catch (const GException& e) {
    report(e);
    return false;
  }
  MemoryByteStream in(bmp.data(), static_cast<int>(bmp.size()));
  return convert_stream(in, out, type, settings);
}

DocumentType choose_document_type(const PixelImage& image, const ColorMaskSettings& settings) {
  if (image.has(PixelImage::BILEVEL)) return DocumentType::BlackAndWhite;
  // Photographs hold a few letter-like marks (eyes, leaves, highlights);
  // a page of print holds many.
  constexpr int TEXT_LETTERS = 20;
  SeparationCounts counts;
  separate_colors(image, settings, &counts);
  return counts.letters >= TEXT_LETTERS ? DocumentType::Color : DocumentType::Photo;
}
