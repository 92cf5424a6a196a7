/*
 * Collects the frames of one scan as raw bytes and later turns them into a bottom-up packed
 * bitmap. The calls run begin_frame, add_data as often as needed, then end_frame, repeated for
 * separate colours until complete() is true. begin_frame checks the parameters and sets room,
 * which add_data counts down; end_frame fixes the frame's row count and decides whether the image
 * is finished. packed_bitmap takes its size from width() and height() and leaves the stored frames
 * unchanged.
 */
#include "ScannedImage.h"

#include "core/GException.h"
#include "core/GLimits.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace scan {
namespace {

constexpr int kHeaderSize = 40;

int channels(FrameFormat format) {
  return format == FrameFormat::Rgb ? 3 : 1;
}

bool separate_colour(FrameFormat format) {
  return format == FrameFormat::Red || format == FrameFormat::Green || format == FrameFormat::Blue;
}

long long bytes_needed(const FrameParameters& p) {
  // Adding 7 rounds up to whole bytes: 10 pixels of 1 bit give 17 / 8 = 2.
  return (static_cast<long long>(p.pixels_per_line) * channels(p.format) * p.depth + 7) / 8;
}

[[noreturn]] void fail(GErrorKind kind, const std::string& message) {
  throw GException(kind, message.c_str(), G_FILE, __LINE__);
}

void put16(std::vector<unsigned char>& out, std::size_t at, unsigned value) {
  out[at] = value & 0xff;
  out[at + 1] = (value >> 8) & 0xff;
}

void put32(std::vector<unsigned char>& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = (value >> (8 * i)) & 0xff;
}

// Sample `index` of a row as 8 bits: 16-bit samples are in host order and
// keep their high byte.
unsigned char sample(const unsigned char* row, long long index, int depth) {
  if (depth == 8) return row[index];
  std::uint16_t value;
  std::memcpy(&value, row + 2 * index, 2);
  return static_cast<unsigned char>(value >> 8);
}

} // namespace

void ScannedImageBuilder::begin_frame(const FrameParameters& p) {
  if (done || in_frame) fail(GErrorKind::Internal, "A scanned frame began out of order.");
  if (p.depth != 1 && p.depth != 8 && p.depth != 16)
    fail(GErrorKind::Unsupported, "The scanner sends " + std::to_string(p.depth) +
                                      " bits per sample; 1, 8 and 16 can be read.");
  if (p.depth == 1 && p.format == FrameFormat::Rgb)
    fail(GErrorKind::Unsupported, "The scanner sends colour at 1 bit per sample, which "
                                  "cannot be read; choose another mode.");
  if (p.pixels_per_line <= 0 || p.lines == 0 || p.lines < -1)
    fail(GErrorKind::CorruptData, "The scanner announced an image of " +
                                      std::to_string(p.pixels_per_line) + " x " +
                                      std::to_string(p.lines) + " pixels.");
  if (p.bytes_per_line < bytes_needed(p))
    fail(GErrorKind::CorruptData, "The scanner's lines are shorter than its pixels need.");
  // For an unknown height only one row is checked here; add_data watches the growth.
  g_check_pixel_budget(p.pixels_per_line, p.lines > 0 ? p.lines : 1, "Scanned image");

  if (!frames.empty()) {
    // Only separate colour frames follow one another, each colour once,
    // all of one size.
    const FrameParameters& first = frames.front().parameters;
    // A non-null frame_of(p.format) means that this colour has already been received.
    if (!separate_colour(p.format) || !separate_colour(first.format) || frame_of(p.format) ||
        p.pixels_per_line != first.pixels_per_line || p.lines != first.lines ||
        p.depth != first.depth)
      fail(GErrorKind::CorruptData, "The scanner's colour frames do not fit together.");
  }

  // Bytes beyond the announced lines are dropped; an image of unknown
  // height may grow up to the pixel budget.
  long long rows = p.lines;
  // At least one row is allowed even when the division gives 0.
  if (rows < 0) rows = std::max(1LL, g_pixel_budget() / p.pixels_per_line);
  const long long bytes = rows * p.bytes_per_line;
  // With an unknown height, bytes is only an upper limit and not an expected size, so it is not
  // checked as an allocation.
  if (p.lines > 0) g_check_allocation(bytes);
  // For 100 lines of 50 bytes, room starts at 5000 and add_data stores no more than that.
  room = static_cast<std::size_t>(std::min(bytes, G_MAX_BUFFER));
  // The frame is stored only after the checks have passed, so a rejected one leaves the earlier
  // frames as they were.
  frames.push_back({p, {}, 0});
  in_frame = true;
}

void ScannedImageBuilder::add_data(const unsigned char* data, std::size_t size) {
  if (!in_frame) fail(GErrorKind::Internal, "Scanned data arrived outside a frame.");
  Frame& frame = frames.back();
  const std::size_t taken = std::min(size, room);
  frame.bytes.insert(frame.bytes.end(), data, data + taken);
  room -= taken;
  // Surplus bytes are ignored when the height was announced. With an unknown height they would be
  // real picture rows, so running out of room is an error; rows + 1 stands for the row that no
  // longer fits.
  if (taken < size && frame.parameters.lines < 0) {
    const long long rows =
        static_cast<long long>(frame.bytes.size()) / frame.parameters.bytes_per_line;
    g_check_pixel_budget(frame.parameters.pixels_per_line, rows + 1, "Scanned image");
    fail(GErrorKind::OutOfMemory, "The scanned image is too large.");
  }
}

void ScannedImageBuilder::end_frame() {
  if (!in_frame) fail(GErrorKind::Internal, "A scanned frame ended twice.");
  Frame& frame = frames.back();
  // A frame that ends early keeps its complete rows.
  frame.rows = static_cast<int>(frame.bytes.size() / frame.parameters.bytes_per_line);
  // Drops the bytes of an unfinished last row: 130 bytes at 50 per line become 2 rows and 100
  // bytes.
  frame.bytes.resize(static_cast<std::size_t>(frame.rows) * frame.parameters.bytes_per_line);
  in_frame = false;
  // A grey or interleaved frame completes the image whatever its last_frame says. Separate colours
  // finish with the last_frame flag or once all three are present.
  done =
      frame.parameters.last_frame || !separate_colour(frame.parameters.format) ||
      (frame_of(FrameFormat::Red) && frame_of(FrameFormat::Green) && frame_of(FrameFormat::Blue));
}

const ScannedImageBuilder::Frame* ScannedImageBuilder::frame_of(FrameFormat format) const {
  for (const Frame& f : frames)
    if (f.parameters.format == format) return &f;
  return nullptr;
}

int ScannedImageBuilder::width() const {
  return frames.empty() ? 0 : frames.front().parameters.pixels_per_line;
}

int ScannedImageBuilder::height() const {
  if (frames.empty()) return 0;
  // rows stays 0 until end_frame sets it, so a frame still being received has no height yet.
  if (!separate_colour(frames.front().parameters.format)) return frames.front().rows;
  // -1 means that no colour has been looked at yet. A missing colour sets 0, which the later
  // minimum keeps, so the height is the shortest of the three frames or 0 if one is absent.
  int rows = -1;
  for (FrameFormat f : {FrameFormat::Red, FrameFormat::Green, FrameFormat::Blue}) {
    const Frame* frame = frame_of(f);
    rows = frame ? (rows < 0 ? frame->rows : std::min(rows, frame->rows)) : 0;
  }
  return std::max(rows, 0);
}

std::vector<unsigned char> ScannedImageBuilder::packed_bitmap(double dpi) const {
  const int w = width(), h = height();
  if (w <= 0 || h <= 0) fail(GErrorKind::EndOfData, "The scanner sent no image data.");
  const FrameParameters& first = frames.front().parameters;
  const bool colour = first.format != FrameFormat::Gray;
  const int bits = colour ? 24 : (first.depth == 1 ? 1 : 8);
  const int colours = colour ? 0 : (bits == 1 ? 2 : 256);
  // Rows are padded to 32 bits: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8 words, or
  // 32 bytes.
  const long long row_bytes = (static_cast<long long>(w) * bits + 31) / 32 * 4;
  const long long pixels_offset = kHeaderSize + 4LL * colours;
  const long long total = pixels_offset + row_bytes * h;
  g_check_allocation(total);

  // Zero filling also sets the header fields not written below, the fourth byte of each colour
  // entry and the row padding.
  std::vector<unsigned char> out(static_cast<std::size_t>(total), 0);
  put32(out, 0, kHeaderSize);
  put32(out, 4, static_cast<std::uint32_t>(w));
  put32(out, 8, static_cast<std::uint32_t>(h)); // positive: bottom row first
  put16(out, 12, 1);
  put16(out, 14, bits);
  put32(out, 20, static_cast<std::uint32_t>(row_bytes * h));
  // An inch is 0.0254 metres, so 300 dpi becomes 11811 pixels per metre; 0 is written when the
  // resolution is not positive.
  const long ppm = dpi > 0 ? std::lround(dpi / 0.0254) : 0;
  put32(out, 24, static_cast<std::uint32_t>(ppm));
  put32(out, 28, static_cast<std::uint32_t>(ppm));
  put32(out, 32, static_cast<std::uint32_t>(colours));
  // Line art: 0 is white and 1 black, as the scanner sends it.
  for (int i = 0; i < colours; ++i) {
    const unsigned char grey = bits == 1 ? (i ? 0 : 255) : static_cast<unsigned char>(i);
    for (int c = 0; c < 3; ++c) out[kHeaderSize + 4 * i + c] = grey;
  }

  for (int y = 0; y < h; ++y) {
    // Scanned row 0 is the top of the picture and goes to the last row of the buffer.
    unsigned char* dst = out.data() + pixels_offset + row_bytes * (h - 1 - y);
    if (bits == 1) {
      const Frame& f = frames.front();
      const int bytes = (w + 7) / 8;
      std::memcpy(dst, f.bytes.data() + static_cast<long long>(y) * f.parameters.bytes_per_line,
                  bytes);
      // Clears the unused low bits of the last byte. For w = 10 the shift gives 0x3fc0, whose low
      // byte 0xc0 keeps the two leftmost pixels.
      if (w % 8) dst[bytes - 1] &= static_cast<unsigned char>(0xff00 >> (w % 8));
    } else if (!colour) {
      const Frame& f = frames.front();
      const unsigned char* src =
          f.bytes.data() + static_cast<long long>(y) * f.parameters.bytes_per_line;
      for (int x = 0; x < w; ++x) dst[x] = sample(src, x, f.parameters.depth);
    } else if (first.format == FrameFormat::Rgb) {
      const Frame& f = frames.front();
      const unsigned char* src =
          f.bytes.data() + static_cast<long long>(y) * f.parameters.bytes_per_line;
      // Samples arrive red, green, blue and are stored in reverse: c = 0, red, goes to byte 2 of
      // the pixel.
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c)
          dst[3 * x + 2 - c] = sample(src, 3LL * x + c, f.parameters.depth);
    } else {
      const FrameFormat order[3] = {FrameFormat::Blue, FrameFormat::Green, FrameFormat::Red};
      for (int c = 0; c < 3; ++c) {
        // frame_of cannot return null here, because height() would have been 0 with a colour
        // missing and the function would have raised above.
        const Frame& f = *frame_of(order[c]);
        const unsigned char* src =
            f.bytes.data() + static_cast<long long>(y) * f.parameters.bytes_per_line;
        for (int x = 0; x < w; ++x) dst[3 * x + c] = sample(src, x, f.parameters.depth);
      }
    }
  }
  return out;
}

} // namespace scan
