// The frames a scanner sends for one image, put together into one packed
// device-independent bitmap: a 40-byte header, the colour table and the rows
// from the bottom one up, each padded to 4 bytes. Line art becomes 1 bit per
// pixel (0 white, 1 black), grey 8 bits with a grey table, colour 24 bits
// (blue, green, red); 16-bit samples keep their high byte. A colour image may
// come as one interleaved frame or as separate red, green and blue frames.
//
// The device is not trusted: the parameters are checked before anything is
// allocated, the image must fit the pixel budget, data beyond the announced
// lines are dropped, and a frame that ends early keeps its complete rows.
// Every problem raises a GException with a message for the user.
#pragma once

#include <cstddef>
#include <vector>

namespace scan {

enum class FrameFormat { Gray, Rgb, Red, Green, Blue };

struct FrameParameters {
  FrameFormat format = FrameFormat::Gray;
  bool last_frame = true;
  int bytes_per_line = 0;
  int pixels_per_line = 0;
  int lines = -1; // -1: not known until the frame ends
  int depth = 8;
};

class ScannedImageBuilder {
public:
  // Starts the next frame of the image; raises for parameters that cannot
  // be read or do not match the frames before.
  void begin_frame(const FrameParameters& parameters);
  // The frame's bytes as the device sends them, in any pieces.
  void add_data(const unsigned char* data, std::size_t size);
  // The device said that the frame has ended.
  void end_frame();
  // The last frame of the image has ended.
  bool complete() const { return done; }
  // The packed bitmap, with pixels per metre from `dpi`; raises when no
  // complete row arrived.
  std::vector<unsigned char> packed_bitmap(double dpi) const;
  // Width and height of the image received so far.
  int width() const;
  int height() const;

private:
  struct Frame {
    FrameParameters parameters;
    std::vector<unsigned char> bytes;
    int rows = 0; // complete rows, set when the frame ends
  };
  std::vector<Frame> frames;
  bool in_frame = false;
  bool done = false;
  // Bytes the current frame may still take before its rows are all there.
  std::size_t room = 0;

  const Frame* frame_of(FrameFormat format) const;
};

} // namespace scan
