/*
 * Turns one page of an image file into a black-and-white or photo document held in memory. Options
 * are checked first, then copied into the driver's settings, and the driver writes to a memory
 * stream. Failures come back as an Error, and the caller's vector is replaced only on success.
 */
#include "nefo/Encode.h"

#include "api/ErrorOf.h"
#include "core/GException.h"
#include "driver/ConversionDriver.h"
#include "io/MemoryByteStream.h"
#include "io/StdioByteStream.h"
#include "pixel/Callbacks.h"

namespace nefo {

Error encode_image(const std::string& image_path, const EncodeOptions& options,
                   std::vector<uint8_t>& nefo) {
  if (options.page < 1) return {ErrorKind::bad_argument, "Pages count from 1"};
  if (options.quality < 20 || options.quality > 100)
    return {ErrorKind::bad_argument, "Image quality must be 20 to 100"};
  try {
    StdioByteStream readable(image_path.c_str(), "rb"); // its error names the file
  } catch (const GException& ex) {
    return error_of(ex);
  }
  ConversionSettings settings;
  const DocumentType type = options.kind == DocumentKind::black_and_white
                                ? DocumentType::BlackAndWhite
                                : DocumentType::Photo;
  settings.bw_flags = options.lossless ? 1 : 0;
  settings.photo.quality = options.quality;
  // At 0 or below, black and white keeps 300 dpi, and a photo its image's own resolution.
  if (options.dpi > 0) {
    settings.bw_dpi = options.dpi;
    if (type == DocumentType::Photo) {
      // Makes the driver overwrite the resolution the image carries: 150 asked for a 300 dpi photo
      // records 150.
      settings.automatic_resolution = false;
      settings.color_mask.document_dpi = options.dpi;
    }
  }
  // The first message of this conversion, kept apart from other threads'
  // conversions and from the process-wide reporter, which stays untouched.
  std::string message;
  MemoryByteStream out;
  bool ok = false;
  {
    ThreadCallbacks own;
    own.report = [&message](const char* text, const char*, int) {
      if (message.empty()) message = text;
    };
    const ThreadCallbackScope scope(std::move(own));
    try {
      ok = convert_file(image_path.c_str(), out, type, settings, options.page);
    } catch (const GException& ex) {
      // Passes through the callback above, so an earlier message wins.
      report(ex);
    }
  }
  if (!ok) return {kind_of(last_reported_kind()), message.empty() ? "Conversion failed" : message};
  GP<GCArray> data = out.get_data();
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data->data());
  // Reached only after success; earlier returns leave the vector's old contents.
  nefo.assign(bytes, bytes + data->size());
  return {};
}

} // namespace nefo
