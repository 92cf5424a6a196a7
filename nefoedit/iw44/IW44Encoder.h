// The wavelet image encoder: turns a colour or grey image (and optionally a
// mask of pixels that need not be coded) into the chunk payloads our IW44
// decoder reads, progressively refined chunk after chunk, or into a
// stand-alone FORM:PM44 / FORM:BM44 image.
#pragma once

#include "core/GSmartPointer.h"

#include <cstdint>
#include <functional>
#include <vector>

class ByteStream;
class GBitmap;
class GPixmap;
class PixelImage;

struct IW44EncoderSettings {
  enum class Chroma {
    Full, // chrominance at full resolution
    Half, // chrominance at half resolution (decoded with fast reconstruction)
    None, // "eliminate all colors": a grey image of the luminance only
  };
  Chroma chroma = Chroma::Half;
  // Slices of luminance before the chrominance starts; -1 picks 10 for half
  // and 0 for full chrominance. 0..127.
  int chroma_delay = -1;
  // 20..100: the number of slices coded (see slices_for_quality).
  int quality = 75;
  // Slices of each chunk; when empty, the slices of `quality` are split
  // into chunks ending at slices 74, 89 and 99, the rest in a last chunk.
  std::vector<int> chunk_slices;
  // When above 0: the payloads stay within this many bytes; coding stops at
  // the last slice that fits (at least one slice is coded; the slice limit
  // still applies).
  int target_bytes = 0;
  // Format minor version 0..2; below 2 the chrominance is full resolution
  // with no delay, whatever was asked.
  int minor = 2;
  // Called after each pass over the picture while a size target is sought
  // (a pass codes the picture once; a search makes about twenty on a large
  // picture), for progress reports. It may throw to stop the coding.
  std::function<void()> on_pass;

  // The settings of a photo: quality 20..100 and the colour flags (0
  // default, 1 full colour, 3 half colour, 2 eliminate all colours).
  static IW44EncoderSettings for_photo(int quality, int color_flags);
  // Total slices coded at a quality (clamped to 20..100).
  static int slices_for_quality(int quality);
};

// The payloads returned are those of the chunks of a stand-alone image and
// equally the BG44 (background) or FG44 (foreground) chunks of a page.
class IW44Encoder {
public:
  using Chunk = std::vector<uint8_t>;

  // A colour image; row 0 is the bottom row, as in every library image.
  // `mask` (same size, or null): black pixels need not be coded.
  // "(IW44Encoder) Image size is not supported" for a side outside 1..65535,
  // "(IW44Encoder) Mask size does not match the image" for a mask of another
  // size, "(IW44Encoder) Illegal settings" for values out of range.
  static std::vector<Chunk> encode(const GPixmap& image, const GBitmap* mask,
                                   const IW44EncoderSettings& settings);
  // An image as the readers deliver it (grey images give a grey result).
  static std::vector<Chunk> encode(const PixelImage& image, const GBitmap* mask,
                                   const IW44EncoderSettings& settings);

  // Writes a stand-alone image: FORM:PM44 of PM44 chunks for colour or
  // FORM:BM44 of BM44 chunks for grey (read from the first payload).
  static void write_file(ByteStream& out, const std::vector<Chunk>& chunks);

  // True when the first payload announces a grey image.
  static bool is_gray(const std::vector<Chunk>& chunks);

  // About the number of passes (calls of `on_pass`) a size target makes on
  // an image of this size: a measuring pass, a pass or two to settle the
  // slices, and a bisection over its 32 x 32 blocks.
  static int search_passes(int width, int height);
};
