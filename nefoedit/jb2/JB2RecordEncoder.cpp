/*
 * Writes the records of a page through one adaptive coder, each as a type followed by its fields.
 * The library and the position history advance along with the records, and later fields are coded
 * relative to both, so a decoder must repeat the same steps in the same order. A stream opens with
 * a single start, and nothing can follow end.
 */
#include "jb2/JB2RecordEncoder.h"

#include "core/GException.h"

JB2RecordEncoder::JB2RecordEncoder(ByteStream& out) : zp(out, true) {}

void JB2RecordEncoder::encode_num(int value, int low, int high, int& root) {
  write_num(zp, value, low, high, root);
}

// Each record passes through here, so this is where the order of calls is enforced. START is
// exempt from the started check because start calls this before start_page.
void JB2RecordEncoder::record_type(Type type) {
  if (ended) G_THROW("(JB2RecordEncoder) Record after the end of the stream");
  if (type != START) require_started();
  encode_num(type, START, END, ctx_record_type);
}

void JB2RecordEncoder::require_started() const {
  if (!started) G_THROW("(JB2RecordEncoder) Start record missing");
}

void JB2RecordEncoder::start(int width, int height, bool lossless_refinement) {
  if (started) G_THROW("(JB2RecordEncoder) Second start record");
  if (width < 0 || height < 0 || width > GBitmap::MAX_SIZE || height > GBitmap::MAX_SIZE)
    G_THROW("(JB2RecordEncoder) Illegal page size");
  record_type(START);
  encode_num(width, 0, BIG, ctx_image_size);
  encode_num(height, 0, BIG, ctx_image_size);
  start_page(width, height);
  zp.encode_bit(lossless_refinement ? 1 : 0, ctx_refinement_flag);
}

void JB2RecordEncoder::comment(const std::string& text) {
  // Checked before the type is written, so a refused comment leaves no partial record.
  if (text.size() > static_cast<size_t>(BIG)) G_THROW("(JB2RecordEncoder) Comment too long");
  record_type(COMMENT);
  encode_num(static_cast<int>(text.size()), 0, BIG, ctx_comment_length);
  // Where char is signed, byte 0xE9 would be -23, outside the coded range; the cast makes it 233.
  for (char c : text) encode_num(static_cast<unsigned char>(c), 0, 255, ctx_comment_byte);
}

void JB2RecordEncoder::shape_size(const GBitmap& bits) {
  encode_num(bits.columns(), 0, BIG, ctx_abs_size_x);
  encode_num(bits.rows(), 0, BIG, ctx_abs_size_y);
}

const JB2RecordEncoder::LibraryShape& JB2RecordEncoder::library_shape(int match) const {
  // Also refuses the -1 that image-only shapes return in place of a number.
  if (match < 0 || match >= library_size()) G_THROW("Illegal GArray subscript");
  return library[static_cast<size_t>(match)];
}

const GBitmap& JB2RecordEncoder::library_bitmap(int n) const {
  return *library_shape(n).bits;
}

int JB2RecordEncoder::add_to_library(const GBitmap& bits) {
  LibraryShape shape;
  shape.bits = new GBitmap(bits, 2);
  // The box is kept with the shape because refinements code their size against it and copies are
  // located by it.
  shape.box = compute_box(bits);
  library.push_back(shape);
  return library_size() - 1;
}

int JB2RecordEncoder::new_shape(Type type, const GBitmap& bits, int left, int bottom) {
  if (type != NEW_SHAPE && type != NEW_SHAPE_LIBRARY_ONLY && type != NEW_SHAPE_IMAGE_ONLY)
    G_THROW("(JB2RecordEncoder) Not a new-shape record type");
  record_type(type);
  shape_size(bits);
  encode_direct(bits);
  // The history is 1-based, hence the added ones; long long keeps the sum from overflowing an int.
  if (type != NEW_SHAPE_LIBRARY_ONLY)
    relative_location(bits.rows(), bits.columns(), left + 1LL, bottom + 1LL);
  return type == NEW_SHAPE_IMAGE_ONLY ? -1 : add_to_library(bits);
}

int JB2RecordEncoder::refined_shape(Type type, int match, const GBitmap& bits, int left,
                                    int bottom) {
  if (type != REFINED_SHAPE && type != REFINED_SHAPE_LIBRARY_ONLY &&
      type != REFINED_SHAPE_IMAGE_ONLY)
    G_THROW("(JB2RecordEncoder) Not a refined-shape record type");
  // Looking up the box first also validates match before anything is written, so the index range
  // below is never empty.
  const Box box = library_shape(match).box;
  record_type(type);
  encode_num(match, 0, library_size() - 1, ctx_match_index);
  // Sizes are coded as the difference from the reference's box, not its whole bitmap: with a box
  // spanning columns 2 to 11, a 12-column shape codes 12 - 10 = 2.
  encode_num(bits.columns() - (box.right - box.left + 1), -BIG, BIG, ctx_rel_size_x);
  encode_num(bits.rows() - (box.top - box.bottom + 1), -BIG, BIG, ctx_rel_size_y);
  encode_refinement(bits, match);
  if (type != REFINED_SHAPE_LIBRARY_ONLY)
    relative_location(bits.rows(), bits.columns(), left + 1LL, bottom + 1LL);
  return type == REFINED_SHAPE_IMAGE_ONLY ? -1 : add_to_library(bits);
}

void JB2RecordEncoder::copied_shape(int match, int left, int bottom) {
  // With left 10 and a box starting at column 2, the location coded is 10 + 1 + 2 = 13. A copy
  // adds nothing to the library.
  const LibraryShape& shape = library_shape(match);
  record_type(COPIED_SHAPE);
  encode_num(match, 0, library_size() - 1, ctx_match_index);
  // The history follows the black-pixel box, coded with the full bitmap size.
  relative_location(shape.bits->rows(), shape.bits->columns(), left + 1LL + shape.box.left,
                    bottom + 1LL + shape.box.bottom);
}

void JB2RecordEncoder::non_shape(const GBitmap& bits, int left, int bottom) {
  // The 1-based top row: bottom 0 with 5 rows gives 5. The position is coded absolutely and
  // relative_location is not called, so this record does not depend on the shape placed before it.
  long long top1 = static_cast<long long>(bottom) + bits.rows();
  if (left < 0 || left >= image_columns || top1 < 1 || top1 > image_rows)
    G_THROW("(JB2RecordEncoder) Non-shape data outside the page");
  record_type(NON_SHAPE_DATA);
  shape_size(bits);
  encode_direct(bits);
  encode_num(left + 1, 1, image_columns, ctx_abs_loc_x);
  encode_num(static_cast<int>(top1), 1, image_rows, ctx_abs_loc_y);
}

void JB2RecordEncoder::end() {
  record_type(END);
  // Set only after record_type, which would otherwise refuse the END record itself.
  ended = true;
  zp.flush();
}

// left1 and bottom1 are 1-based; the decisions mirror the decoder's update of
// the row and previous-shape history.
void JB2RecordEncoder::relative_location(int rows, int columns, long long left1,
                                         long long bottom1) {
  // A shape starting left of the previous one opens a new row; an equal left stays on the current
  // row.
  bool new_row = left1 < prev_left;
  zp.encode_bit(new_row ? 1 : 0, ctx_new_row);
  auto check = [](long long v) {
    // The range is tested while the value is still long long, before narrowing could change it.
    if (v < -BIG || v > BIG) G_THROW("(JB2RecordEncoder) Shape position out of range");
    return static_cast<int>(v);
  };
  if (new_row) {
    // A new row is measured from the shape's top edge: bottom1 101 with 20 rows gives top 120,
    // coded as -10 against a row_bottom of 130.
    long long top = bottom1 + rows - 1;
    encode_num(check(left1 - row_left), -BIG, BIG, ctx_rel_loc_x_row);
    encode_num(check(top - row_bottom), -BIG, BIG, ctx_rel_loc_y_row);
    // Must follow the two numbers above, which are differences from the history as it stood before
    // this shape.
    place_on_new_row(left1, bottom1, columns);
  } else {
    // Within a row the gap to the previous shape is coded: left1 53 after prev_right 50 gives 3.
    encode_num(check(left1 - prev_right), -BIG, BIG, ctx_rel_loc_x_current);
    encode_num(check(bottom1 - prev_bottom), -BIG, BIG, ctx_rel_loc_y_current);
    place_on_row(left1, bottom1, columns);
  }
}
