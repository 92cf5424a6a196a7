// A pixel image as the readers deliver it and the encoders take it: 8-bit
// grey or 24-bit colour, rows in memory top-down or bottom-up, with an
// optional resolution.
#pragma once

#include "core/GSmartPointer.h"
#include "core/ZeroedMemory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

class PixelImage : public GPEnabled {
public:
  enum Flags : int {
    BOTTOM_UP = 0x02,      // stored row 0 is the bottom row of the picture
    RGB_ORDER = 0x04,      // colour bytes are red, green, blue
    BGR_ORDER = 0x08,      // colour bytes are blue, green, red
    GREY = 0x10,           // one grey byte per pixel
    BILEVEL = 0x20,        // grey, and every pixel is 0 or 255
    HAS_RESOLUTION = 0x40, // xdpi and ydpi are the image's own
  };

  // Largest side and largest pixel buffer a reader may create.
  static constexpr int MAX_SIDE = 65535;
  static constexpr long long MAX_BYTES = 1LL << 30;
  // Lowers (or restores) the pixel buffer limit for the whole process, e.g.
  // for fuzzing; values above MAX_BYTES are taken as MAX_BYTES.
  static void set_byte_limit(long long bytes);
  static long long byte_limit();

  // An image of the given size, filled with zero bytes: grey (one byte per
  // pixel) or colour (three bytes, RGB order). Rows top-down, no resolution.
  // Raises a clear message when a side is not in 1..MAX_SIDE, the picture is
  // above the pixel budget (core/GLimits.h) or the pixels would need more
  // than the byte limit (MAX_BYTES unless lowered).
  static GP<PixelImage> create(int width, int height, bool grey);
  // Raises the same messages as `create` would for these sizes.
  static void check_size(int width, int height, int bytes_per_pixel);

  int flags() const { return flag_bits; }
  void set_flags(int f) { flag_bits = f; }
  bool has(int flag) const { return (flag_bits & flag) != 0; }
  void set(int flag, bool on = true) { flag_bits = on ? (flag_bits | flag) : (flag_bits & ~flag); }

  int width() const { return w; }
  int height() const { return h; }
  bool is_grey() const { return has(GREY); }
  int bytes_per_pixel() const { return is_grey() ? 1 : 3; }
  int bytes_per_row() const { return w * bytes_per_pixel(); }

  int xdpi() const { return x_dpi; }
  int ydpi() const { return y_dpi; }
  // Stores both resolutions and marks the image as carrying them.
  void set_resolution(int xdpi, int ydpi);
  // Stores the values without touching the flag.
  void set_resolution_values(int xdpi, int ydpi) { x_dpi = xdpi, y_dpi = ydpi; }

  // The n-th row as stored in memory (0 <= n < height).
  uint8_t* stored_row(int n) { return pixels.get() + (size_t)n * bytes_per_row(); }
  const uint8_t* stored_row(int n) const { return pixels.get() + (size_t)n * bytes_per_row(); }
  // The y-th row of the picture counted from the top, whatever the storage.
  uint8_t* row(int y) { return stored_row(has(BOTTOM_UP) ? h - 1 - y : y); }
  const uint8_t* row(int y) const { return stored_row(has(BOTTOM_UP) ? h - 1 - y : y); }

  // Red, green and blue of the pixel at (x, y) from the top, for any storage.
  void get_rgb(int x, int y, uint8_t rgb[3]) const;

  // Brings the image into its canonical form: rows top-down, colour bytes in
  // RGB order, the bilevel mark only on grey images whose pixels are all 0 or
  // 255. Returns the image itself, or null when its data are inconsistent.
  GP<PixelImage> finish();
  // Mirrors the picture left to right in place; returns the image.
  GP<PixelImage> mirror();
  // A new, finished image holding the picture turned counter-clockwise by
  // `angle` (90, 180 or 270). The new size must be the turned size (for 90
  // and 270 the width and height swap); otherwise, or for another angle,
  // returns null.
  GP<PixelImage> rotate(int angle, int new_width, int new_height) const;

private:
  PixelImage() = default;
  int flag_bits = 0;
  int w = 0, h = 0;
  int x_dpi = 0, y_dpi = 0;
  // Zeroed by the allocator (core/ZeroedMemory.h): large buffers come as
  // fresh pages that take memory only once written, so a picture whose data
  // end early costs only the rows actually decoded.
  struct Free {
    size_t bytes;
    void operator()(uint8_t* p) const { zeroed_free(p, bytes); }
  };
  std::unique_ptr<uint8_t[], Free> pixels;
  size_t pixel_bytes = 0;
};
