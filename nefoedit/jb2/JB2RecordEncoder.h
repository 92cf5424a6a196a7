// Writer of the bilevel record stream: the exact mirror of JB2Codec's
// decoding (number coder, shape library bookkeeping, placement history and
// pixel context coding), one record per call.
#pragma once

#include "codec/JB2CodingState.h"
#include "codec/ZPCodec.h"
#include "core/GSmartPointer.h"
#include "image/GBitmap.h"

#include <limits>

#include <string>
#include <vector>

class ByteStream;

class JB2RecordEncoder : public JB2CodingState {
public:
  // Writes to out from its current position.
  explicit JB2RecordEncoder(ByteStream& out);
  JB2RecordEncoder(const JB2RecordEncoder&) = delete;
  JB2RecordEncoder& operator=(const JB2RecordEncoder&) = delete;

  // The first record: page size (0..65535 each) and the lossless-refinement
  // flag. Every record below needs it first ("Start record missing").
  void start(int width, int height, bool lossless_refinement);
  void comment(const std::string& text);

  // Positions are the 0-based page coordinates of the lower-left pixel of the
  // shape's bitmap. The shape-defining calls return the new library number,
  // or -1 for the image-only types.
  //
  // NEW_SHAPE, NEW_SHAPE_LIBRARY_ONLY (position ignored) or
  // NEW_SHAPE_IMAGE_ONLY, coded from scratch.
  int new_shape(Type type, const GBitmap& bits, int left = 0, int bottom = 0);
  // REFINED_SHAPE, REFINED_SHAPE_LIBRARY_ONLY (position ignored) or
  // REFINED_SHAPE_IMAGE_ONLY, coded against library shape `match`.
  int refined_shape(Type type, int match, const GBitmap& bits, int left = 0, int bottom = 0);
  // A placement of library shape `match`'s bitmap at (left, bottom).
  void copied_shape(int match, int left, int bottom);
  // Coded from scratch and placed absolutely; the bitmap must lie inside the
  // page ("Non-shape data outside the page").
  void non_shape(const GBitmap& bits, int left, int bottom);
  // Ends the stream (END record) and flushes the coder. No record may follow.
  void end();

  int library_size() const { return static_cast<int>(library.size()); }
  // Cells of the number-context tree in use (at most 20002; once full, all
  // new numbers share one overflow cell, as in the decoder).
  int number_cells() const { return cell_count; }
  // The bitmap of library shape n (with a border of at least 2).
  const GBitmap& library_bitmap(int n) const;

  // Estimated cost in bits of coding bits directly, or as a refinement of
  // library shape `match`, given the current context states (nothing is
  // written or adapted).
  double direct_cost(const GBitmap& bits) const;
  // Stops early once the estimate reaches bound: a result at or above bound
  // then only says "not below bound".
  double refinement_cost(int match, const GBitmap& bits,
                         double bound = std::numeric_limits<double>::infinity()) const;
  // Whether coding bits as a refinement of library shape `match` is
  // estimated cheaper than coding them directly, the match's index and each
  // record's own fields counted (the refinement estimate stops as soon as it
  // cannot win).
  bool refinement_pays(int match, const GBitmap& bits) const;

private:
  struct LibraryShape {
    GP<GBitmap> bits;
    Box box;
  };

  ZPCodec zp;
  bool ended = false;

  std::vector<LibraryShape> library;

  void encode_num(int value, int low, int high, int& root);
  void record_type(Type type);
  void require_started() const;
  void shape_size(const GBitmap& bits);
  const LibraryShape& library_shape(int match) const;
  int add_to_library(const GBitmap& bits);
  void relative_location(int rows, int columns, long long left1, long long bottom1);

  void encode_direct(const GBitmap& bits);
  void encode_refinement(const GBitmap& bits, int match);
};
