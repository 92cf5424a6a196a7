/*
 * Decodes a bilevel image from a stream of records, each of which sets up the page, adds a
 * comment, defines a shape, places one or ends the data. Shapes put in the library get consecutive
 * numbers, by which later records copy or refine them. Most positions are coded relative to
 * earlier placements, so records must be decoded in stream order. Running totals of coded and
 * placed pixels limit the work a stream can ask for.
 */
#include "codec/JB2Codec.h"

#include <algorithm>

JB2Codec::JB2Codec(ByteStream& stream, bool encoding) : encoding(encoding), zp(stream, encoding) {}

// ------------------------------------------------------------- numbers

int JB2Codec::decode_num(int low, int high, int& root) {
  return read_num(zp, low, high, root);
}

// ------------------------------------------------------------- records

void JB2Codec::code(JB2Image* image) {
  if (encoding) G_THROW("(JB2Codec::code) Encoding is not supported");
  if (!image) G_THROW("(JB2Codec::code) Called with null image");
  if (started) G_THROW("Please use a fresh JB2Codec to code a new image");
  while (decode_record(*image)) {
  }
  if (!started) G_THROW("Corrupted file: No start record");
  image->compress();
}

// Also serves as the range check for a library number: decode_record indexes library_boxes with
// the same number, without a check, after calling this.
int JB2Codec::library_shape(int library_number) const {
  if (library_number < 0 || library_number >= static_cast<int>(library_to_shape.size()))
    G_THROW("Illegal GArray subscript");
  return library_to_shape[static_cast<size_t>(library_number)];
}

void JB2Codec::check_shape_size(long long rows, long long columns) {
  if (rows < 0 || columns < 0 || rows > MAX_DIMENSION || columns > MAX_DIMENSION)
    G_THROW("Corrupted file: Illegal JB2 shape size");
}

void JB2Codec::count_pixels(long long& counter, long long pixels) const {
  // The limit grows with the page but leaves room for small ones: 1000 x 1000 pixels allow 4194304
  // + 2000000 = 6194304, unless pixel_budget is lower. Coded and placed pixels are each held to it
  // separately.
  long long budget = std::min(pixel_budget, (1LL << 22) + 2LL * image_columns * image_rows);
  counter += pixels;
  if (counter > budget) G_THROW("Corrupted file: JB2 data exceed the decoding limits");
}

bool JB2Codec::decode_record(JB2Image& image) {
  // Each record has a cost even if it holds no pixels, so a long run of empty records reaches the
  // limit too.
  count_pixels(coded_pixels, RECORD_COST);
  int type = decode_num(START, END, ctx_record_type);
  if (type < START || type > END) G_THROW("Corrupted file: Unknown record type");

  JB2ShapeRecord shape;
  GP<GBitmap> bits;
  int match = -1;
  switch (type) {
  case START: {
    int w = decode_num(0, BIG, ctx_image_size);
    int h = decode_num(0, BIG, ctx_image_size);
    if (w > MAX_DIMENSION || h > MAX_DIMENSION)
      G_THROW("Corrupted file: JB2 image size exceeds 65535");
    image.set_dimension(w, h);
    start_page(w, h);
    lossless_refinement = zp.decode_bit(ctx_refinement_flag) != 0;
    return true;
  }
  case STOP:
  case END:
    return false;
  case COMMENT: {
    int length = decode_num(0, BIG, ctx_comment_length);
    // The total covers all comments of the image and is checked before the text buffer is
    // requested.
    comment_bytes += length;
    if (comment_bytes > MAX_COMMENT_BYTES)
      G_THROW("Corrupted file: JB2 data exceed the decoding limits");
    GString text;
    char* buffer = length > 0 ? text.getbuf(length) : nullptr;
    for (int i = 0; i < length; ++i)
      buffer[i] = static_cast<char>(decode_num(0, 255, ctx_comment_byte));
    image.comment = text;
    return true;
  }
  case NEW_SHAPE:
  case NEW_SHAPE_LIBRARY_ONLY:
  case NEW_SHAPE_IMAGE_ONLY:
  case NON_SHAPE_DATA: {
    int w = decode_num(0, BIG, ctx_abs_size_x);
    int h = decode_num(0, BIG, ctx_abs_size_y);
    check_shape_size(h, w);
    // Counted before the bitmap is allocated, so a refused size takes no memory for it.
    count_pixels(coded_pixels, static_cast<long long>(w) * h);
    bits = new GBitmap(h, w, 3);
    decode_direct(*bits);
    // Neither value is a shape number: -1 means no parent, and -2 also marks the shape as
    // non-shape data.
    shape.parent = type == NON_SHAPE_DATA ? -2 : -1;
    break;
  }
  case REFINED_SHAPE:
  case REFINED_SHAPE_LIBRARY_ONLY:
  case REFINED_SHAPE_IMAGE_ONLY:
  case COPIED_SHAPE: {
    // With an empty library highest is -1, and library_shape then throws for any number.
    int highest = static_cast<int>(library_to_shape.size()) - 1;
    match = decode_num(0, highest, ctx_match_index);
    int parent = library_shape(match);
    if (type == COPIED_SHAPE) break;
    const Box& box = library_boxes[static_cast<size_t>(match)];
    // Box edges are inclusive, and the size differences apply to the box, not to the parent's
    // bitmap: left 2 and right 11 give 10 columns, and dx = -2 makes the new shape 8 wide.
    long long cw = box.right - box.left + 1, ch = box.top - box.bottom + 1;
    int dx = decode_num(-BIG, BIG, ctx_rel_size_x);
    int dy = decode_num(-BIG, BIG, ctx_rel_size_y);
    check_shape_size(ch + dy, cw + dx);
    int rows = static_cast<int>(ch + dy), columns = static_cast<int>(cw + dx);
    count_pixels(coded_pixels, static_cast<long long>(rows) * columns);
    bits = new GBitmap(rows, columns, 2);
    decode_refinement(*bits, *image.get_shape(parent).bits, match);
    shape.parent = parent;
    break;
  }
  default:
    G_THROW("Corrupted file: Unknown record type");
  }

  // Location.
  JB2Placement placement;
  bool placed = false;
  if (type == COPIED_SHAPE) {
    int s = library_to_shape[static_cast<size_t>(match)];
    const GBitmap& b = *image.get_shape(s).bits;
    const Box& box = library_boxes[static_cast<size_t>(match)];
    long long left, bottom;
    decode_relative_location(b.rows(), b.columns(), left, bottom);
    // The history tracks the black-pixel box; the placement is the bitmap.
    placement.left = static_cast<unsigned short>(left - box.left);
    placement.bottom = static_cast<unsigned short>(bottom - box.bottom);
    placement.shape = s;
    // A copy decodes no pixels but still has to be drawn, so it counts as placed. It adds no shape
    // and skips the bookkeeping below.
    count_pixels(placed_pixels, static_cast<long long>(b.rows()) * b.columns());
    image.add_placement(placement);
    return true;
  }
  // The library-only types get no position. The image-only types get one here but no library
  // number below; the plain types get both.
  if (type == NEW_SHAPE || type == NEW_SHAPE_IMAGE_ONLY || type == REFINED_SHAPE ||
      type == REFINED_SHAPE_IMAGE_ONLY) {
    long long left, bottom;
    decode_relative_location(bits->rows(), bits->columns(), left, bottom);
    placement.left = static_cast<unsigned short>(left);
    placement.bottom = static_cast<unsigned short>(bottom);
    placed = true;
  } else if (type == NON_SHAPE_DATA) {
    long long left, bottom;
    decode_absolute_location(bits->rows(), left, bottom);
    placement.left = static_cast<unsigned short>(left);
    placement.bottom = static_cast<unsigned short>(bottom);
    placed = true;
  }

  // Bookkeeping.
  shape.bits = bits;
  int s = image.add_shape(shape);
  // Shapes outside the library keep -1.
  shape_to_library.resize(static_cast<size_t>(s) + 1, -1);
  shape_to_library[static_cast<size_t>(s)] = -1;
  if (type == NEW_SHAPE || type == NEW_SHAPE_LIBRARY_ONLY || type == REFINED_SHAPE ||
      type == REFINED_SHAPE_LIBRARY_ONLY) {
    // The size before the push is the new library number. library_to_shape and library_boxes must
    // grow together, because one number indexes both.
    int number = static_cast<int>(library_to_shape.size());
    library_to_shape.push_back(s);
    shape_to_library[static_cast<size_t>(s)] = number;
    library_boxes.push_back(compute_box(*bits));
  }
  bits->compress();
  if (placed) {
    // The shape number exists only since add_shape, so the placement is completed and added last.
    placement.shape = s;
    count_pixels(placed_pixels, static_cast<long long>(bits->rows()) * bits->columns());
    image.add_placement(placement);
  }
  return true;
}

void JB2Codec::decode_relative_location(int rows, int columns, long long& left, long long& bottom) {
  if (!started) G_THROW("Corrupted file: No start record");
  bool new_row = zp.decode_bit(ctx_new_row) != 0;
  if (new_row) {
    long long x = decode_num(-BIG, BIG, ctx_rel_loc_x_row);
    long long y = decode_num(-BIG, BIG, ctx_rel_loc_y_row);
    long long l = row_left + x;
    long long top = row_bottom + y;
    // On a new row y positions the top edge and the bottom follows from the height: row_bottom
    // 100, y 0 and 20 rows give top 100 and bottom 81. On the current row y gives the bottom
    // directly.
    long long b = top - rows + 1;
    place_on_new_row(l, b, columns);
    left = l;
    bottom = b;
  } else {
    long long x = decode_num(-BIG, BIG, ctx_rel_loc_x_current);
    long long y = decode_num(-BIG, BIG, ctx_rel_loc_y_current);
    long long l = prev_right + x;
    long long b = prev_bottom + y;
    place_on_row(l, b, columns);
    left = l;
    bottom = b;
  }
  // Stream coordinates start at 1 and placements at 0. The place_on calls above take the former,
  // so the shift has to come after them.
  left -= 1;
  bottom -= 1;
}

void JB2Codec::decode_absolute_location(int rows, long long& left, long long& bottom) {
  if (!started) G_THROW("Corrupted file: No start record");
  long long left1 = decode_num(1, image_columns, ctx_abs_loc_x);
  long long top1 = decode_num(1, image_rows, ctx_abs_loc_y);
  left = left1 - 1;
  // Same shift, folded in: the bottom counted from 1 is top1 - rows + 1, so top1 100 with 30 rows
  // gives 70.
  bottom = top1 - rows;
}
