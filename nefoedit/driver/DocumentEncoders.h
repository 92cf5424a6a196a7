// The black-and-white and photo document types: from a pixel image to a
// complete single-page document ("ZANT" + FORM:NEFO with INFO first, then
// the Sjbz mask or the BG44 chunks).
#pragma once

#include "driver/ConversionSettings.h"
#include "pixel/DocumentImage.h"

class ByteStream;
class GBitmap;

// Thresholds the image (luminance below 128 is ink) into a document image
// holding only a mask, already in the bilevel coder's form (mask_bits), with
// its shape count and the image's resolution.
GP<DocumentImage> threshold_to_document(const PixelImage& image);

// The mask of a document image as a bitmap for the bilevel coder (row 0 at
// the bottom, 1 is ink).
GP<GBitmap> mask_to_bitmap(const PixelImage& mask);

// True when a page this busy is better coded losslessly: 16 x shapes above
// the page area.
bool needs_lossless_mask(int shape_count, int width, int height);

// The settings a black-and-white conversion hands to the encoder: the
// defaults with the black-and-white flags, plus the lossless bit when the
// page's shape count asks for it.
DocumentSettings black_and_white_settings(int32_t bw_flags, const DocumentImage& page);

// Writes the page of a document image's mask: INFO (its size, resolution and
// gamma) and Sjbz, coded losslessly for flag bit 0, aggressively for bit 2,
// otherwise lossy. Raises a GException when the image has no mask.
void encode_black_and_white(const DocumentImage& page, const DocumentSettings& settings,
                            ByteStream& out);

// Writes a photo page: INFO (size, the image's resolution, target gamma)
// followed by the BG44 chunks of the picture. With a byte budget the page is
// the largest that fits; for the default colour setting, coded in whichever
// way of coding colour (half or full resolution chrominance) decodes closer
// to the picture at that size.
void encode_photo(const PixelImage& image, const PhotoSettings& settings, ByteStream& out);

// The nine bytes of an INFO chunk as our decoder reads them.
void write_page_info(ByteStream& out, int width, int height, int dpi, float gamma);
