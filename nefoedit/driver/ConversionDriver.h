// The conversion driver: turns an image file, a BMP stream or a packed
// device-independent bitmap (clipboard, scanner) into a compressed document
// of the chosen type. Failures are handed to the library's reporter (see
// pixel/Callbacks.h) and answered with false; nothing is thrown.
#pragma once

#include "driver/ConversionSettings.h"

#include <vector>

class ByteStream;
class PixelImage;

// Converts page `page` (from 1) of the image file at `path` into `out`.
// Images without a resolution of their own are taken at 100 dpi
// (black-and-white and photo) or at the colour document resolution; with
// bw_keeps_image_resolution, black-and-white ones at bw_dpi.
bool convert_file(const char* path, ByteStream& out, DocumentType type,
                  ConversionSettings& settings, int page = 1);

// Converts the BMP (or PNM) file that starts at the position of `in`.
bool convert_stream(ByteStream& in, ByteStream& out, DocumentType type,
                    ConversionSettings& settings);

// Converts a packed device-independent bitmap (its header, colour table and
// pixels, `size` bytes). The input is only read, never changed or freed.
bool convert_dib(const void* dib, int size, ByteStream& out, DocumentType type,
                 ConversionSettings& settings);

// The BMP file of a packed bitmap: a 14-byte file header followed by the
// bitmap's bytes, with a colour count filled in when the bitmap has none and
// fewer than 24 bits per pixel. Raises a GException for a bitmap whose header
// is damaged or whose bytes are fewer than its header announces.
std::vector<unsigned char> dib_to_bmp_file(const void* dib, int size);

// The type a page is best converted as: black and white for a bilevel image,
// colour when the separation finds text in it, photo otherwise.
DocumentType choose_document_type(const PixelImage& image, const ColorMaskSettings& settings);
