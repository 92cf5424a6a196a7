// The page coded without looking for shapes, as a pure context coder would:
// one bitmap coded from scratch, or bands of it. A band whose rows repeat
// with a short horizontal period (dithered halftones, patterns) goes in
// strips one period wide, each a refinement of the strip to its left, so the
// reference supplies the pixel one period away that the direct template
// cannot reach.
#pragma once

#include "image/GBitmap.h"

#include <string>

class ByteStream;

namespace GenericCoding {

// Widest bitmap coded in one piece (run lengths of the run-length form stay
// far below their limit).
constexpr int MAX_PIECE = 4096;

// Whether some band of the page repeats with a period that pays for strips.
bool has_periodic_band(const GBitmap& page);

struct Records {
  int non_shape = 0; // bitmaps coded from scratch
  int strips = 0;    // first strips of periodic bands
  int refined = 0;   // strips refining their left neighbour
};

// Writes the whole record stream of `page` (start, comment when not empty,
// the bitmap records, end). With `periodic`, bands with a period are coded
// in strips; without, the page is one bitmap (in pieces at most MAX_PIECE
// wide).
Records encode(const GBitmap& page, ByteStream& out, bool lossless, const std::string& comment,
               bool periodic);

} // namespace GenericCoding
