/*
 * Keeps the shapes and placements of a page and draws them into a gray bitmap. Placements name
 * shapes by index, checked when they are added, and nothing here removes a shape, so the indices
 * stay valid. get_bitmap finds each position in page pixels relative to the corner of rect and
 * leaves the reduction to blit.
 */
#include "codec/JB2Image.h"

void JB2Image::set_dimension(int w, int h) {
  width = w;
  height = h;
}

int JB2Image::add_shape(const JB2ShapeRecord& shape) {
  shapes.push_back(shape);
  return static_cast<int>(shapes.size()) - 1;
}

int JB2Image::add_placement(const JB2Placement& placement) {
  (void)get_shape(placement.shape);
  placements.push_back(placement);
  return static_cast<int>(placements.size()) - 1;
}

void JB2Image::compress() {
  for (JB2ShapeRecord& shape : shapes)
    if (shape.bits) shape.bits->compress();
}

GP<GBitmap> JB2Image::get_bitmap(const GRect& rect, int subsample, int align) const {
  if (width == 0 || height == 0)
    G_THROW("Cannot create bitmap image for an unsized JB2Image object");
  if (subsample < 1) G_THROW("(JB2Image::get_bitmap) Illegal subsample");
  if (align < 1 || (align & (align - 1)) != 0) G_THROW("(JB2Image::get_bitmap) Illegal alignment");
  int columns = rect.width(), rows = rect.height();
  // Padding up to the next multiple of align: 10 columns at align 8 round up to 16, so border is
  // 6.
  int border = ((columns + align - 1) & ~(align - 1)) - columns;
  GP<GBitmap> bm = new GBitmap(rows, columns, border);
  const long long s = subsample;
  long long grays = s * s + 1;
  bm->set_grays(grays > 257 ? 257 : static_cast<int>(grays));
  // rect is in reduced pixels, so its corner is scaled back to page pixels, in 64 bits to avoid
  // overflow.
  const long long dx = s * rect.xmin, dy = s * rect.ymin;
  for (const JB2Placement& p : placements) {
    const JB2ShapeRecord& shape = get_shape(p.shape);
    if (!shape.bits) continue;
    long long x = p.left - dx, y = p.bottom - dy;
    // Placements far outside the (at most 16-bit) target cannot touch it.
    if (x < -0x7FFF0000LL || x > 0x7FFF0000LL || y < -0x7FFF0000LL || y > 0x7FFF0000LL) continue;
    bm->blit(shape.bits, static_cast<int>(x), static_cast<int>(y), subsample);
  }
  return bm;
}

GP<GBitmap> JB2Image::get_bitmap(int subsample, int align) const {
  if (subsample < 1) G_THROW("(JB2Image::get_bitmap) Illegal subsample");
  GRect all(0, 0, (width + subsample - 1) / subsample, (height + subsample - 1) / subsample);
  return get_bitmap(all, subsample, align);
}
