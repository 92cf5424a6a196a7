/*
 * Checks the colour and gray scalers: coordinate tables, error reports, plain copies, constant
 * images, extreme ratios, and scaling from part of the input. A scaler is given its input and
 * output sizes first, then optionally ratios; get_input_rect tells which input a wanted output
 * rectangle needs, and scale produces that rectangle. The central test compares output made from
 * the required input alone with the same area of a full-image result.
 */
#include "image/GScaler.h"
#include "core/GException.h"
#include "image/GBitmap.h"
#include "image/GPixmap.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

// Exposes the coordinate tables for inspection.
struct ProbeScaler : GColorScaler {
  using GColorScaler::GColorScaler;
  using GScaler::hcoord;
  using GScaler::red_width;
  using GScaler::x_shift;
};

// Returns the GException text, or a marker that equals no expected message when nothing is thrown.
std::string message_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const GException& e) {
    return e.get_message();
  }
  return "(no error)";
}

// The seed fixes the picture, so calls with equal sizes and seeds give identical pixels.
GP<GPixmap> random_pixmap(int rows, int columns, unsigned seed) {
  std::mt19937 rng(seed);
  GP<GPixmap> pm = new GPixmap(rows, columns);
  for (int y = 0; y < rows; y++)
    for (int x = 0; x < columns; x++) {
      GPixel& p = (*pm)[y][x];
      p.r = static_cast<unsigned char>(rng());
      p.g = static_cast<unsigned char>(rng());
      p.b = static_cast<unsigned char>(rng());
    }
  return pm;
}

TEST(GScaler, LargeReductionsFirstHalveTheInput) {
  ProbeScaler s(1000, 10, 125, 10);
  s.set_horz_ratio(1, 8);
  // A 1:8 reduction is split into two halvings, 1000 to 500 to 250 columns, and a remaining 1:2
  // step.
  EXPECT_EQ(s.x_shift, 2);
  EXPECT_EQ(s.red_width, 250);
  // Then a 1:2 interpolation: output column x sits at reduced column 2x + 0.5.
  EXPECT_EQ(s.hcoord[0], 8);
  EXPECT_EQ(s.hcoord[1], 40);
  EXPECT_EQ(s.hcoord[124], 124 * 32 + 8);
  // Enlarging never reads past the last reduced column.
  ProbeScaler up(10, 10, 40, 10);
  // Two zeros leave the ratio to the sizes, here 10 to 40.
  up.set_horz_ratio(0, 0);
  EXPECT_EQ(up.x_shift, 0);
  // The centre of the first output column lies left of the centre of the first input column, so
  // its position is negative. At the other end, 39.5 / 4 - 0.5 = 9.375 would pass column 9 and is
  // held there.
  EXPECT_LT(up.hcoord[0], 0);
  EXPECT_EQ(up.hcoord[39], 9 * 16);
}

TEST(GScaler, ReportsMisuse) {
  GColorScaler s;
  // Setting a ratio before the sizes is an error, so the sizes have to come first.
  EXPECT_EQ(message_of([&] { s.set_horz_ratio(1, 2); }),
            "GScaler input_size and output_size are still undefined.");
  s.set_input_size(100, 100);
  s.set_output_size(50, 50);
  EXPECT_EQ(message_of([&] { s.set_vert_ratio(0, 3); }),
            "GScaler ratios must be both null or both positive");
  GRect required;
  EXPECT_EQ(message_of([&] { s.get_input_rect(GRect(0, 0, 51, 10), required); }),
            "Desired output exceeds full image output rect");
  GP<GPixmap> input = random_pixmap(100, 100, 1);
  GPixmap out;
  // The rectangle says 99 rows while the pixmap has 100.
  EXPECT_EQ(message_of([&] { s.scale(GRect(0, 0, 100, 99), *input, GRect(0, 0, 50, 50), out); }),
            "Input pixmap does not match input rectangle");
  GP<GPixmap> small = random_pixmap(50, 100, 1);
  // Here the pixmap and its rectangle agree, but they cover rows 50 to 99 while the full output
  // also needs the rows before them.
  EXPECT_EQ(message_of([&] { s.scale(GRect(0, 50, 100, 50), *small, GRect(0, 0, 50, 50), out); }),
            "Provided input pixmap is too small");
}

TEST(GScaler, SameSizeCopiesTheInput) {
  GP<GPixmap> input = random_pixmap(17, 23, 2);
  // Scalers take width before height, whereas pixmaps take rows before columns.
  GColorScaler s(23, 17, 23, 17);
  GPixmap out;
  s.scale(GRect(0, 0, 23, 17), *input, GRect(0, 0, 23, 17), out);
  for (int y = 0; y < 17; y++)
    for (int x = 0; x < 23; x++) ASSERT_EQ(out[y][x], (*input)[y][x]) << x << "," << y;
}

TEST(GScaler, ConstantImagesStayConstant) {
  const GPixel c = {10, 120, 250};
  GPixmap input(300, 200, &c);
  // Covers a moderate reduction, an enlargement and a strong reduction. Averaging and
  // interpolating equal values must give the same value back, with no rounding drift.
  for (auto [ow, oh] : {std::pair{37, 51}, std::pair{450, 700}, std::pair{3, 2}}) {
    GColorScaler s(200, 300, ow, oh);
    GPixmap out;
    s.scale(GRect(0, 0, 200, 300), input, GRect(0, 0, ow, oh), out);
    for (int y = 0; y < oh; y++)
      for (int x = 0; x < ow; x++) ASSERT_EQ(out[y][x], c);
  }
}

TEST(GScaler, ExtremeRatiosStayInRange) {
  const GPixel c = {40, 50, 60};
  GPixmap input(64, 64, &c);
  GColorScaler s(64, 64, 2, 2);
  // The denominators are close to the top of a 32-bit int, so multiplying one by a position or
  // size would not fit that type.
  s.set_horz_ratio(1, 2000000000);
  s.set_vert_ratio(3, 1000000000);
  GRect required;
  s.get_input_rect(GRect(0, 0, 2, 2), required);
  // The ratios ask for far more than 64 pixels, so the required rectangle has to be clipped to the
  // image.
  EXPECT_EQ(required, GRect(0, 0, 64, 64));
  GPixmap out;
  s.scale(GRect(0, 0, 64, 64), input, GRect(0, 0, 2, 2), out);
  EXPECT_EQ(out[1][1], c);
}

// Providing only the required input gives the same pixels as providing all
// of it, for reductions (with and without halving) and enlargements.
TEST(GScaler, ReadsOnlyTheRequiredInput) {
  struct Case {
    int in_w, in_h, out_w, out_h;
  } cases[] = {{120, 90, 40, 30}, {120, 90, 13, 11}, {30, 20, 75, 50}, {64, 64, 64, 21}};
  std::mt19937 rng(7);
  for (const Case& c : cases) {
    GP<GPixmap> input = random_pixmap(c.in_h, c.in_w, 3);
    GBitmap gray(c.in_h, c.in_w);
    // The pixels below use values 0 to 15, which needs 16 levels to be set.
    gray.set_grays(16);
    for (int y = 0; y < c.in_h; y++)
      for (int x = 0; x < c.in_w; x++) gray[y][x] = static_cast<unsigned char>(rng() % 16);
    GColorScaler whole(c.in_w, c.in_h, c.out_w, c.out_h);
    GPixmap all;
    whole.scale(GRect(0, 0, c.in_w, c.in_h), *input, GRect(0, 0, c.out_w, c.out_h), all);
    GGrayScaler gwhole(c.in_w, c.in_h, c.out_w, c.out_h);
    GBitmap gall;
    gwhole.scale(GRect(0, 0, c.in_w, c.in_h), gray, GRect(0, 0, c.out_w, c.out_h), gall);
    // The output has 256 levels whatever number the input had.
    EXPECT_EQ(gall.get_grays(), 256);
    for (int trial = 0; trial < 5; trial++) {
      const int x0 = static_cast<int>(rng() % c.out_w), y0 = static_cast<int>(rng() % c.out_h);
      // Adding 1 and limiting by the space left of x0 keeps the width between 1 and out_w - x0, so
      // the wanted rectangle stays inside the output.
      const int w = 1 + static_cast<int>(rng() % (c.out_w - x0));
      const int h = 1 + static_cast<int>(rng() % (c.out_h - y0));
      const GRect desired(x0, y0, w, h);
      GColorScaler s(c.in_w, c.in_h, c.out_w, c.out_h);
      GRect required;
      // The gray scaler below has the same sizes, so this rectangle is used for it as well.
      s.get_input_rect(desired, required);
      GPixmap part_in, out;
      // The input now holds nothing outside the required rectangle, so a result that depends on
      // other pixels cannot match the full one.
      part_in.init(*input, required);
      s.scale(required, part_in, desired, out);
      GGrayScaler g(c.in_w, c.in_h, c.out_w, c.out_h);
      GBitmap gpart(required.height(), required.width()), gout;
      // Must equal the level count of the full gray image, because values are stretched according
      // to it and the results would otherwise differ.
      gpart.set_grays(16);
      for (int y = 0; y < required.height(); y++)
        for (int x = 0; x < required.width(); x++)
          gpart[y][x] = gray[y + required.ymin][x + required.xmin];
      g.scale(required, gpart, desired, gout);
      for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
          // Output pixels are relative to the wanted rectangle, hence the offsets x0 and y0 into
          // the full result.
          ASSERT_EQ(out[y][x], all[y + y0][x + x0]) << c.out_w << "x" << c.out_h;
          ASSERT_EQ(gout[y][x], gall[y + y0][x + x0]) << c.out_w << "x" << c.out_h;
        }
    }
  }
}

TEST(GScaler, GrayLevelsAreStretchedToTheFullRange) {
  GBitmap input(4, 4);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++) input[y][x] = x < 2 ? 1 : 0;
  GGrayScaler s(4, 4, 4, 4);
  GBitmap out;
  s.scale(GRect(0, 0, 4, 4), input, GRect(0, 0, 4, 4), out);
  // The input has the default 2 levels, so its 1 is the top level and becomes 255.
  EXPECT_EQ(out[2][0], 255);
  EXPECT_EQ(out[2][3], 0);
  // Halving a 2-level input averages 255 and 0 by boxes.
  GGrayScaler half(4, 4, 1, 1);
  half.scale(GRect(0, 0, 4, 4), input, GRect(0, 0, 1, 1), out);
  // Half the pixels are 255 and half 0; the mean of 127.5 rounds up.
  EXPECT_EQ(out[0][0], 128);
}

} // namespace
