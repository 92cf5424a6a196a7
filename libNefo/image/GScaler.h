// Resampling of bitmaps and pixmaps by any rational factor: the input is
// first reduced by powers of two with box averages, then interpolated in
// sixteenths of a pixel. Only the part of the input that the desired output
// needs is read.
//
// Calling order: set both sizes; optionally set the ratios; ask
// get_input_rect() for the input the desired output needs; obtain that part
// of the input; call scale().
#pragma once

#include "image/GRect.h"

#include <vector>

class GBitmap;
class GPixmap;

class GScaler {
public:
  virtual ~GScaler();

  // Changing a size forgets the coordinate tables (and the ratios).
  void set_input_size(int w, int h);
  void set_output_size(int w, int h);
  // Output/input ratio numer/denom; (0, 0) means out_width/in_width. Throws
  // "GScaler input_size and output_size are still undefined." before both
  // sizes are set, "GScaler ratios must be both null or both positive" for
  // other non-positive values.
  void set_horz_ratio(int numer, int denom);
  void set_vert_ratio(int numer, int denom);
  // The part of the input needed for `desired_output` (which must lie inside
  // the full output: "Desired output exceeds full image output rect").
  void get_input_rect(const GRect& desired_output, GRect& required_input);

protected:
  GScaler() = default;
  // Also gives the reduced-input rectangle that the lines cover.
  void make_rectangles(const GRect& desired, GRect& reduced, GRect& required);

  int in_width = 0, in_height = 0;
  int out_width = 0, out_height = 0;
  int x_shift = 0, y_shift = 0;
  int red_width = 0, red_height = 0;
  // Position of each output column/row in the reduced input, in 1/16 pixel.
  std::vector<int> hcoord;
  std::vector<int> vcoord;
};

class GGrayScaler : public GScaler {
public:
  GGrayScaler() = default;
  GGrayScaler(int in_width, int in_height, int out_width, int out_height);
  ~GGrayScaler() override;
  // `output` gets 256 gray levels; input levels are stretched to 0..255.
  void scale(const GRect& provided_input, const GBitmap& input, const GRect& desired_output,
             GBitmap& output);
};

class GColorScaler : public GScaler {
public:
  GColorScaler() = default;
  GColorScaler(int in_width, int in_height, int out_width, int out_height);
  ~GColorScaler() override;
  void scale(const GRect& provided_input, const GPixmap& input, const GRect& desired_output,
             GPixmap& output);
};
