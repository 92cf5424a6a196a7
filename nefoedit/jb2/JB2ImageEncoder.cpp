/*
 * Codes an image's placements as records in two passes. The first checks the shapes and marks
 * those that later records will refer to; the second walks the placements and emits a copy,
 * non-shape data or a coded shape for each. Coder carries the state of the second pass, a table
 * from the image's shape numbers to library numbers, which differ because the library counts
 * shapes in the order they are coded.
 */
#include "jb2/JB2ImageEncoder.h"

#include "core/GException.h"
#include "jb2/JB2RecordEncoder.h"

#include <string>
#include <vector>

namespace {

struct Coder {
  const JB2Image& image;
  JB2RecordEncoder& enc;
  std::vector<int> library_number; // per shape, -1 until defined in the library

  // Defines shape s in the library without placing it (its parents first).
  void define(int s) {
    // Keeps a shape from being coded twice. The recursion ends because encode has already rejected
    // parents that do not precede their child.
    if (library_number[static_cast<size_t>(s)] >= 0) return;
    const JB2ShapeRecord& shape = image.get_shape(s);
    int parent = shape.parent >= 0 ? shape.parent : -1;
    if (parent >= 0) define(parent);
    // The zero position is never written, since library-only records carry no location.
    library_number[static_cast<size_t>(s)] = code(s, parent, true, false, 0, 0);
  }

  // Codes shape s (as a refinement of parent when that pays), into the
  // library and/or placed at (left, bottom). Returns its library number.
  int code(int s, int parent, bool library, bool placed, int left, int bottom) {
    const GBitmap& bits = *image.get_shape(s).bits;
    int match = parent >= 0 ? library_number[static_cast<size_t>(parent)] : -1;
    const bool refine = match >= 0 && enc.refinement_pays(match, bits);
    using T = JB2RecordEncoder;
    // An unplaced shape takes the library-only type whatever `library` says.
    if (refine) {
      T::Type type = !placed ? T::REFINED_SHAPE_LIBRARY_ONLY
                             : (library ? T::REFINED_SHAPE : T::REFINED_SHAPE_IMAGE_ONLY);
      return enc.refined_shape(type, match, bits, left, bottom);
    }
    T::Type type =
        !placed ? T::NEW_SHAPE_LIBRARY_ONLY : (library ? T::NEW_SHAPE : T::NEW_SHAPE_IMAGE_ONLY);
    return enc.new_shape(type, bits, left, bottom);
  }
};

} // namespace

void JB2ImageEncoder::encode(const JB2Image& image, ByteStream& out, bool lossless_refinement) {
  const int width = image.get_width(), height = image.get_height();
  if (width <= 0 || height <= 0) G_THROW("(JB2ImageEncoder) Unsized image");
  const int shapes = image.get_shape_count();
  std::vector<int> uses(static_cast<size_t>(shapes), 0);
  std::vector<bool> needs_library(static_cast<size_t>(shapes), false);
  for (int s = 0; s < shapes; ++s) {
    const JB2ShapeRecord& shape = image.get_shape(s);
    // Demanding parent < s also rules out self-references and cycles; negative parents pass.
    if (shape.parent >= s) G_THROW("(JB2ImageEncoder) Shape refines a later shape");
    if (shape.parent >= 0) needs_library[static_cast<size_t>(shape.parent)] = true;
    if (!shape.bits) G_THROW("(JB2ImageEncoder) Shape without a bitmap");
  }
  for (int p = 0; p < image.get_placement_count(); ++p)
    ++uses[static_cast<size_t>(image.get_placement(p).shape)];
  for (int s = 0; s < shapes; ++s)
    if (uses[static_cast<size_t>(s)] > 1) needs_library[static_cast<size_t>(s)] = true;

  JB2RecordEncoder enc(out);
  enc.start(width, height, lossless_refinement);
  if (image.comment.length() > 0) enc.comment(std::string(static_cast<const char*>(image.comment)));
  Coder coder{image, enc, std::vector<int>(static_cast<size_t>(shapes), -1)};
  for (int p = 0; p < image.get_placement_count(); ++p) {
    const JB2Placement& placement = image.get_placement(p);
    const int s = placement.shape;
    const JB2ShapeRecord& shape = image.get_shape(s);
    // Stored positions are 16-bit: values beyond the page above 32767 are
    // shapes placed left of or below the page.
    int left = placement.left, bottom = placement.bottom;
    // On a page 2000 wide, a stored 65533 becomes -3; on one 40000 wide, 35000 is a real column
    // and stays.
    if (left > 0x7FFF && left >= width) left -= 0x10000;
    if (bottom > 0x7FFF && bottom >= height) bottom -= 0x10000;
    // Even a first placement can be a copy here, when define already coded the shape as another's
    // parent.
    const int lib = coder.library_number[static_cast<size_t>(s)];
    if (lib >= 0) {
      enc.copied_shape(lib, left, bottom);
      continue;
    }
    const GBitmap& bits = *shape.bits;
    const bool library = needs_library[static_cast<size_t>(s)];
    // Shapes that must be referred to cannot go this way, as non-shape data gets no library
    // number. The columns test keeps left below width, which non_shape demands.
    if (shape.parent == -2 && !library && left >= 0 && bottom >= 0 &&
        left + bits.columns() <= width && bottom + bits.rows() <= height && bits.columns() > 0) {
      enc.non_shape(bits, left, bottom);
      continue;
    }
    int parent = shape.parent >= 0 ? shape.parent : -1;
    // The parent must be in the library first, because code looks up its number there.
    if (parent >= 0) coder.define(parent);
    int number = coder.code(s, parent, library, true, left, bottom);
    if (library) coder.library_number[static_cast<size_t>(s)] = number;
  }
  enc.end();
}
