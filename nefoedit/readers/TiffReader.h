// TIFF input through libtiff: strips and tiles, 1 to 8 and 16 bits per
// sample, grey, palette, RGB (interleaved or planar, a fourth sample
// ignored), JPEG-compressed YCbCr, every orientation, several pages.
#pragma once

#include "pixel/PixelImage.h"

class ByteStream;

// Reads page `page` (counted from 1) of a TIFF stream; `name` appears in the
// message for a stream that does not open as TIFF. Grey and palette data of
// fewer than 8 bits are scaled to 8 bits, 16-bit samples keep their high
// byte, 1-bit grey gives a bilevel image; the resolution is kept when the
// file has one in inches or centimetres. Raises a GException with a clear
// message for anything it cannot read.
GP<PixelImage> tifftopixel(ByteStream& in, int page, const char* name);

// The number of pages (directories) of a TIFF stream; raises like
// `tifftopixel` when it does not open.
int tiff_page_count(ByteStream& in, const char* name);
