// The entry points that turn an input file or stream into a pixel image:
// detect the format and hand the data to its reader.
#pragma once

#include "pixel/PixelImage.h"
#include "readers/InputStreams.h"

class ByteStream;

// Reads page `page` (from 1) of the image in `path` ("-" or empty: the
// default name, where "-" is standard input). Images without a resolution of
// their own get `dpi` in both directions. Raises a GException with the
// reader's message on any failure; "Unable to decode this file" for a file
// that cannot be opened, an unknown format, PostScript or PDF; "Random page
// access is not allowed for non-TIFF files." for a page above 1 of another
// format.
GP<PixelImage> inputtopixel(const char* default_name, int page, const char* path, int dpi);

// The same on a stream (its data start at its position); `name` is used in
// messages. A stream that cannot seek is read into memory first.
GP<PixelImage> read_input_image(ByteStream& in, const char* name, int page, int dpi);

// The number of pages of the image in `path`: a TIFF's directory count, 1 for
// every other format the readers take. Raises like `inputtopixel`.
int count_input_pages(const char* path);

// The library's own BMP or PNM reader, chosen by the first byte ("B" or "P";
// anything else: "Unable to decode this file"). The image keeps the
// resolution of its file, if any.
GP<PixelImage> read_bmp_or_pnm(ByteStream& in);
// The same over a read function (see InputStreams.h).
GP<PixelImage> read_bmp_or_pnm(ReadFunction read, void* context);
