/*
 * Holds pixels in one zero-filled buffer and turns whatever row and colour order a reader stored
 * into a single form. A reader creates an image, writes through stored_row and sets flags
 * describing what it wrote; finish then rearranges the bytes to match and corrects the flags.
 * rotate goes through create and its check_size, so a turned copy is subject to the same limits.
 * One of those limits is an atomic byte count shared by the whole process.
 */
#include "pixel/PixelImage.h"

#include "core/GException.h"
#include "core/GLimits.h"
#include "core/GString.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

namespace {
std::atomic<long long> limit{PixelImage::MAX_BYTES};

// Whether every byte is 0 or 255, eight at a time: such a word equals its
// top bits spread over their bytes.
bool all_black_or_white(const uint8_t* p, size_t n) {
  constexpr uint64_t TOPS = 0x8080808080808080ULL;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t v;
    std::memcpy(&v, p + i, 8);
    // The shift leaves 1 in each byte whose top bit was set, and multiplying by 0xFF widens it to
    // 255 without carrying into the next byte. A byte 0x80 thus becomes 0xFF and differs from v,
    // while 0x00 and 0xFF come back unchanged.
    if (v != ((v & TOPS) >> 7) * 0xFF) return false;
  }
  for (; i < n; ++i)
    if (p[i] != 0 && p[i] != 255) return false;
  return true;
}
} // namespace

void PixelImage::set_byte_limit(long long bytes) {
  limit = std::clamp(bytes, 1LL, MAX_BYTES);
}

long long PixelImage::byte_limit() {
  return limit;
}

void PixelImage::check_size(int width, int height, int bytes_per_pixel) {
  if (width <= 0 || height <= 0) {
    GString message;
    message.format("Invalid image size %d x %d", width, height);
    G_THROW(message);
  }
  if (width > MAX_SIDE || height > MAX_SIDE) {
    GString message;
    message.format("Image too large (%d x %d pixels)", width, height);
    G_THROW(message);
  }
  g_check_pixel_budget(width, height, "Image");
  // The product is taken in long long because 65535 x 65535 x 3 is far beyond an int; a size
  // exactly at the limit passes.
  if ((long long)width * height * bytes_per_pixel > limit) {
    GString message;
    message.format("Image too large (%d x %d pixels)", width, height);
    G_THROW(message);
  }
}

GP<PixelImage> PixelImage::create(int width, int height, bool grey) {
  check_size(width, height, grey ? 1 : 3);
  GP<PixelImage> image = new PixelImage();
  image->w = width;
  image->h = height;
  image->flag_bits = grey ? GREY : RGB_ORDER;
  image->pixel_bytes = (size_t)width * height * (grey ? 1 : 3);
  try {
    // zeroed_free needs the allocated byte count, so the deleter carries its own copy.
    image->pixels = std::unique_ptr<uint8_t[], Free>(
        static_cast<uint8_t*>(zeroed_allocate(image->pixel_bytes)), Free{image->pixel_bytes});
  } catch (const std::bad_alloc&) {
    throw GOutOfMemory(G_FILE, __LINE__);
  }
  return image;
}

void PixelImage::set_resolution(int xdpi, int ydpi) {
  x_dpi = xdpi;
  y_dpi = ydpi;
  set(HAS_RESOLUTION);
}

void PixelImage::get_rgb(int x, int y, uint8_t rgb[3]) const {
  const uint8_t* p = row(y) + (size_t)x * bytes_per_pixel();
  if (is_grey()) {
    rgb[0] = rgb[1] = rgb[2] = p[0];
  } else if (has(BGR_ORDER)) {
    rgb[0] = p[2], rgb[1] = p[1], rgb[2] = p[0];
  } else {
    rgb[0] = p[0], rgb[1] = p[1], rgb[2] = p[2];
  }
}

GP<PixelImage> PixelImage::finish() {
  // Flags can change after creation, so the buffer is checked against them: a 10 x 10 colour image
  // holds 300 bytes, and setting GREY on it makes the expected count 100 and the result null.
  if (w <= 0 || h <= 0 || pixel_bytes != (size_t)w * h * bytes_per_pixel()) return nullptr;
  if (has(BOTTOM_UP)) {
    const int n = bytes_per_row();
    std::vector<uint8_t> swap(n);
    for (int top = 0, bottom = h - 1; top < bottom; ++top, --bottom) {
      std::memcpy(swap.data(), stored_row(top), n);
      std::memcpy(stored_row(top), stored_row(bottom), n);
      std::memcpy(stored_row(bottom), swap.data(), n);
    }
    set(BOTTOM_UP, false);
  }
  if (is_grey()) {
    set(RGB_ORDER | BGR_ORDER, false);
    // The mark is only withdrawn here, never added: a grey image without it is not scanned.
    if (has(BILEVEL)) set(BILEVEL, all_black_or_white(pixels.get(), pixel_bytes));
  } else {
    if (has(BGR_ORDER))
      for (size_t i = 0; i + 2 < pixel_bytes; i += 3) std::swap(pixels[i], pixels[i + 2]);
    set(BGR_ORDER | BILEVEL, false);
    set(RGB_ORDER);
  }
  return this;
}

GP<PixelImage> PixelImage::mirror() {
  const int bpp = bytes_per_pixel();
  for (int y = 0; y < h; ++y) {
    uint8_t* p = stored_row(y);
    for (int left = 0, right = w - 1; left < right; ++left, --right)
      for (int k = 0; k < bpp; ++k) std::swap(p[left * bpp + k], p[right * bpp + k]);
  }
  return this;
}

GP<PixelImage> PixelImage::rotate(int angle, int new_width, int new_height) const {
  const bool swaps = angle == 90 || angle == 270;
  if (angle != 90 && angle != 180 && angle != 270) return nullptr;
  if (new_width != (swaps ? h : w) || new_height != (swaps ? w : h)) return nullptr;
  GP<PixelImage> out = create(new_width, new_height, is_grey());
  // Pixels are copied byte for byte, so the colour order flag must come along; BOTTOM_UP must not,
  // since the copy is written from the top row down.
  out->flag_bits = flag_bits & ~BOTTOM_UP;
  out->x_dpi = swaps ? y_dpi : x_dpi;
  out->y_dpi = swaps ? x_dpi : y_dpi;
  const int bpp = bytes_per_pixel();
  for (int y = 0; y < new_height; ++y) {
    uint8_t* dst = out->row(y);
    for (int x = 0; x < new_width; ++x) {
      // Source pixel of destination (x, y), both counted from the top left.
      int sx, sy;
      if (angle == 90) // counter-clockwise: the right column becomes the top row
        sx = w - 1 - y, sy = x;
      else if (angle == 180)
        sx = w - 1 - x, sy = h - 1 - y;
      else // 270: the left column becomes the top row, read upwards
        sx = y, sy = h - 1 - x;
      // With a 4 x 2 source and angle 90, destination (0, 0) takes source (3, 0) and (1, 0) takes
      // (3, 1).
      std::memcpy(dst + (size_t)x * bpp, row(sy) + (size_t)sx * bpp, bpp);
    }
  }
  return out->finish();
}
