// The compression settings of the three document types, with their defaults.
// Nothing here is stored: every program start begins with these values.
#pragma once

#include "driver/DocumentType.h"

#include <cstdint>

// Settings of the separation step of colour documents.
struct ColorMaskSettings {
  enum FilterFlags : int32_t {
    NO_COLOR_FILTER = 1,
    NO_SIZE_FILTER = 2,
    NO_INVERSION_FILTER = 4,
  };
  int32_t size = 36;
  int32_t filter_level = 0;     // -200..200
  int32_t mask_split_level = 0; // 0..255
  int32_t filter_flags = 0;
  int32_t document_dpi = 300; // 20..9999
  // The three fields below have no control in the settings dialog; they
  // tune the separation and keep these fixed values.
  // The size filter leaves a mark wider or taller than this, in hundredths
  // of an inch, in the background: 2.25 inches (675 pixels at 300 dpi).
  static constexpr int32_t LARGEST_SHAPE = 225;
  // Side of the blocks over which the local paper and ink levels are
  // measured, in thousandths of an inch: 0.125 inch (37 pixels at 300 dpi);
  // each block's levels come from the 3 x 3 blocks around it.
  static constexpr int32_t LEVEL_BLOCK = 125;
  // The size filter also drops specks of at most this many pixels; 0 picks
  // dpi^2 / 45000 (2 pixels at 300 dpi, 8 at 600 dpi).
  static constexpr int32_t SPECK_PIXELS = 0;
  int32_t largest_shape = LARGEST_SHAPE;
  int32_t level_block = LEVEL_BLOCK;
  void* window = nullptr; // progress window of the running conversion
  int32_t speck_pixels = SPECK_PIXELS;
  // Set by the conversion when it enlarged a small image before separating
  // it (see PageRaise). Such images are mostly screen captures, whose text
  // is drawn with coloured subpixel fringes: ink is then judged on the mean
  // of the three channels, where each third of a pixel weighs alike, and at
  // the midpoint of the contrast, since the raise already smooths strokes.
  bool raised_page = false;
};

// Settings of colour and black-and-white documents.
struct DocumentSettings {
  enum Flags : int32_t {
    LOSSLESS_MASK = 1,
    NO_CHARACTER_THICKENING = 2,
    AGGRESSIVE_MASK = 4,
  };
  int32_t size = 28;
  float gamma = 2.2f;              // 0.0..5.0
  int32_t background_quality = 75; // 20..100
  int32_t flags = 0;
  int32_t text_color_dpi = 25;  // 10..9999
  int32_t background_dpi = 100; // 20..9999
  void* window = nullptr;
  // Colour pages: when above 0, the largest page wanted, in bytes; the
  // background gets what the mask and the text colours leave and is coded
  // as finely as that allows, whatever the background quality.
  int64_t target_bytes = 0;
  // When above 0 (and no target_bytes): the budget in bits per page pixel.
  double target_bpp = 0;
};

// Settings of photos.
struct PhotoSettings {
  // Colour flags: 0 default, 1 full colour, 3 half colour, 2 no colour.
  enum ColorFlags : int32_t {
    DEFAULT_COLOR = 0,
    FULL_COLOR = 1,
    ELIMINATE_COLORS = 2,
    HALF_COLOR = 3,
  };
  int32_t size = 20;
  float target_gamma = 2.2f; // 0.0..5.0
  int32_t quality = 75;      // 20..100
  int32_t color_flags = DEFAULT_COLOR;
  void* window = nullptr;
  // When above 0: the largest file wanted, in bytes; the photo is then coded
  // as finely as fits, whatever the quality.
  int64_t target_bytes = 0;
  // When above 0 (and no target_bytes): the budget in bits per pixel.
  double target_bpp = 0;
};

// Everything a conversion reads.
struct ConversionSettings {
  ColorMaskSettings color_mask;
  DocumentSettings document;
  PhotoSettings photo;
  // When off, every image gets color_mask.document_dpi before compression.
  bool automatic_resolution = true;
  // Black-and-white documents: bit 0 lossless, bit 2 aggressive.
  int32_t bw_flags = 0;
  int32_t bw_dpi = 300; // 20..99999
  // When on, a black-and-white page keeps the image's own resolution (a
  // 200 dpi fax stays 200 dpi) and only images without one get bw_dpi; when
  // off (the application), every black-and-white page gets bw_dpi.
  bool bw_keeps_image_resolution = false;
  // Handed to the progress function with every report of one conversion
  // (the caller's progress window); the records carry it only while the
  // conversion runs.
  void* progress_window = nullptr;
};
