// A decoded bilevel page mask: shapes (small bitmaps) and their placements on
// the page, rendered into a gray bitmap at any integer reduction.
#pragma once

#include "core/GException.h"
#include "core/GSmartPointer.h"
#include "core/GString.h"
#include "image/GBitmap.h"
#include "image/GRect.h"

#include <vector>

// One shape: parent -1 for a shape coded from scratch, -2 for non-shape
// data, otherwise the index of the shape it refines.
struct JB2ShapeRecord {
  int parent = -1;
  GP<GBitmap> bits;
};

// A shape drawn on the page: the lower-left pixel of its bitmap at (left,
// bottom), page coordinates stored modulo 65536 (so negative positions wrap
// far outside the page).
struct JB2Placement {
  unsigned short left = 0;
  unsigned short bottom = 0;
  int shape = 0;
};

class JB2Image : public GPEnabled {
public:
  JB2Image() = default;

  int get_width() const { return width; }
  int get_height() const { return height; }
  void set_dimension(int w, int h);

  // Appends and returns the new index.
  int add_shape(const JB2ShapeRecord& shape);
  // The shape must exist ("Illegal GArray subscript").
  int add_placement(const JB2Placement& placement);
  int get_shape_count() const { return static_cast<int>(shapes.size()); }
  int get_placement_count() const { return static_cast<int>(placements.size()); }
  // Bounds-checked ("Illegal GArray subscript").
  JB2ShapeRecord& get_shape(int i) { return shapes[checked(i, shapes.size())]; }
  const JB2ShapeRecord& get_shape(int i) const { return shapes[checked(i, shapes.size())]; }
  const JB2Placement& get_placement(int i) const {
    return placements[checked(i, placements.size())];
  }

  // Compresses every shape bitmap.
  void compress();

  // The page reduced by subsample, limited to rect (in reduced pixels): each
  // pixel counts the black page pixels of its subsample x subsample cell
  // (grays = subsample^2 + 1). Rows are padded to a multiple of align (a
  // power of two) through the border. "Cannot create bitmap image for an
  // unsized JB2Image object" before the size is known; subsample 16 and above
  // fail in set_grays. Thread-safe while the image is not modified.
  GP<GBitmap> get_bitmap(const GRect& rect, int subsample = 1, int align = 1) const;
  // The whole page: rect (0, 0, ceil(width / s), ceil(height / s)).
  GP<GBitmap> get_bitmap(int subsample = 1, int align = 1) const;

  GString comment;

private:
  int width = 0;
  int height = 0;
  std::vector<JB2ShapeRecord> shapes;
  std::vector<JB2Placement> placements;

  static size_t checked(int i, size_t size) {
    if (i < 0 || static_cast<size_t>(i) >= size) G_THROW("Illegal GArray subscript");
    return static_cast<size_t>(i);
  }
};
