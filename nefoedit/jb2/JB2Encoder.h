// The page encoder of the bilevel codec: finds the shapes of a page, matches
// them against a library of shapes already coded, and writes the record
// stream that our decoder reads back.
#pragma once

#include "image/GBitmap.h"

#include <string>

class ByteStream;

class JB2Encoder {
public:
  enum Mode {
    // Decodes to exactly the page: repeated shapes are copied, near repeats
    // coded as refinements of the library shape.
    LOSSLESS,
    // Shapes (not dots, not halftone areas) lose one-pixel edge noise first;
    // near repeats whose differences are thin edge noise are then drawn with
    // the library shape (substitution), others refined or coded anew.
    LOSSY,
    // As LOSSY with looser thresholds.
    AGGRESSIVE,
  };

  struct Statistics {
    int components = 0;  // 8-connected shapes found on the page
    int non_shape = 0;   // NON_SHAPE_DATA records (large shapes, halftone areas)
    int new_shapes = 0;  // shapes coded from scratch
    int refined = 0;     // shapes coded as refinements
    int copied = 0;      // exact repeats
    int substituted = 0; // near repeats drawn with a library shape (lossy)
    int conformed = 0;   // of which those whose noise alone was taken from it
    int library = 0;     // shapes kept in the library
  };

  // Writes the record stream of `page` (as shapes, or as one generic bitmap
  // when that is smaller) (row 0 at the bottom, any non-zero
  // pixel is black; at most 65535 x 65535) to out, starting with the page
  // size and the comment (when not empty) and ending with the END record.
  // Lossy modes smooth the edges of shapes at least `smallest_smoothed`
  // pixels wide and tall; smaller ones (dots, specks, hair lines, the
  // letters of small print, whose one-pixel bumps are features) keep their
  // pixels.
  static constexpr int SCANNED_SMOOTHED = 8;    // bilevel scans: edge noise of the scanner
  static constexpr int SEPARATED_SMOOTHED = 16; // masks found in colour pages: clean edges
  static Statistics encode(const GBitmap& page, ByteStream& out, Mode mode,
                           const std::string& comment = std::string(),
                           int smallest_smoothed = SCANNED_SMOOTHED);

  // Number of 8-connected shapes on the page.
  static int count_shapes(const GBitmap& page);

private:
  // The page as shapes: copies, refinements and new shapes. `drawn`, when
  // given, receives the page of the shapes before matching (smoothed in
  // lossy modes).
  static Statistics encode_shapes(const GBitmap& page, ByteStream& out, Mode mode,
                                  const std::string& comment, int smallest_smoothed,
                                  GP<GBitmap>* drawn);
};
