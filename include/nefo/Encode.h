// Making Nefo documents: an image file (PNM, BMP, GIF, JPEG, TIFF or a Nefo
// page) compressed into a single-page document. Errors as in Document.h.
#pragma once

#include "nefo/Document.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nefo {

enum class DocumentKind {
  black_and_white, // a bilevel text mask
  photo,           // one wavelet-coded colour or gray layer
};

struct EncodeOptions {
  DocumentKind kind = DocumentKind::black_and_white;
  // The resolution to record, 0 for the image's own (else 300 dpi for black
  // and white, 100 for photos).
  int dpi = 0;
  int quality = 75;      // photos: 20..100
  bool lossless = false; // black and white: keep every pixel of the mask
  int page = 1;          // the page (from 1) of a multi-page image file
};

// Compresses page `options.page` of the image at `image_path` into `nefo`.
// Not to be run on two threads at once (the compression library reports
// through process-wide callbacks).
Error encode_image(const std::string& image_path, const EncodeOptions& options,
                   std::vector<uint8_t>& nefo);

} // namespace nefo
