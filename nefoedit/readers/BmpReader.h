// The library's own BMP reader: Windows headers (40 bytes and the later 52,
// 56, 108 and 124-byte ones) and OS/2 headers (12 and 16..64 bytes); 1, 4, 8
// bits with a palette, 16 and 32 bits with bit fields, 24 bits; RLE4 and RLE8;
// bottom-up and top-down rows.
#pragma once

#include "pixel/PixelImage.h"

class ByteStream;

// Reads one BMP file from the stream's position. A palette of greys gives a
// grey image (bilevel when it holds only black and white), anything else a
// colour image; a resolution in the header is kept. Raises a GException with
// a clear message for any defect.
GP<PixelImage> read_bmp(ByteStream& in);
