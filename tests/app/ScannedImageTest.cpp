/*
 * Feeds made-up scanner frames to ScannedImageBuilder and checks the packed bitmap that comes out.
 * Each frame goes through begin_frame(), add_data() and end_frame(), and packed_bitmap() is asked
 * for after the last one. Packed then reads the result back pixel by pixel from its raw bytes, so
 * header, colour table, padding and row order are all tested together. Further tests cover frames
 * that are cut short, contradictory, endless or empty. The pixel budget is a process-wide setting
 * that one test changes and puts back.
 */
#include "model/ScannedImage.h"

#include "core/GException.h"
#include "core/GLimits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using scan::FrameFormat;
using scan::FrameParameters;
using scan::ScannedImageBuilder;

namespace {

using Bytes = std::vector<unsigned char>;

// Reads four bytes, lowest first, whatever the byte order of the host. The last byte is made
// unsigned before the shift, because 0x80 or more shifted by 24 does not fit an int.
std::uint32_t u32(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// Reads a pixel of a packed bitmap (x from the left, y from the top) as
// 0xRRGGBB, through its colour table when it has one.
struct Packed {
  // The bytes start with a 40-byte bitmap header, followed by the colour table and then the rows.
  Bytes b;
  int width() const { return static_cast<int>(u32(b, 4)); }
  int height() const { return static_cast<int>(u32(b, 8)); }
  // The bit count takes two bytes in the header; the low one is enough for 1, 8 and 24.
  int bits() const { return b[14]; }
  // The header has to hold the real number of table entries, since rgb() uses it to find the first
  // row. A zero, which the bitmap format allows for a full table, would make rgb() read table
  // bytes as pixels.
  std::uint32_t colours() const { return u32(b, 32); }
  std::uint32_t rgb(int x, int y) const {
    // Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits are 72 bits, and (72 + 31) /
    // 32 * 4 gives 12.
    const std::size_t row_bytes = (static_cast<std::size_t>(width()) * bits() + 31) / 32 * 4;
    // Rows are stored bottom first, so y = 0 is the last row in memory.
    const std::size_t offset = 40 + 4 * colours() + row_bytes * (height() - 1 - y);
    const unsigned char* row = b.data() + offset;
    unsigned index;
    // Colour pixels are stored as blue, green, red, and so are the table entries below, which have
    // a fourth byte that is not read.
    if (bits() == 24) return row[3 * x + 2] << 16 | row[3 * x + 1] << 8 | row[3 * x];
    if (bits() == 1)
      index = (row[x / 8] >> (7 - x % 8)) & 1;
    else
      index = row[x];
    const unsigned char* entry = b.data() + 40 + 4 * index;
    return entry[2] << 16 | entry[1] << 8 | entry[0];
  }
};

struct FrameData {
  // Values in the braces below are format, last-frame flag, bytes per line, pixels per line, lines
  // and bits per sample. A line count of -1 means the height is not known yet.
  FrameParameters parameters;
  Bytes bytes;
};

// Runs all frames through one builder, since the three frames of a colour image have to meet
// there. Pieces of 5 bytes end in the middle of lines and of 16-bit samples, so the builder has to
// carry its position from one call to the next.
Packed assemble(const std::vector<FrameData>& frames, double dpi = 300) {
  ScannedImageBuilder builder;
  for (const FrameData& f : frames) {
    builder.begin_frame(f.parameters);
    // In uneven pieces, as a device may send them.
    for (std::size_t at = 0; at < f.bytes.size(); at += 5)
      builder.add_data(f.bytes.data() + at, std::min<std::size_t>(5, f.bytes.size() - at));
    builder.end_frame();
  }
  EXPECT_TRUE(builder.complete());
  return {builder.packed_bitmap(dpi)};
}

// Lays out 16-bit samples in the byte order of the machine running the test, which is the order
// the builder is expected to read.
Bytes host16(std::initializer_list<unsigned> samples) {
  Bytes out;
  for (unsigned s : samples) {
    const std::uint16_t v = static_cast<std::uint16_t>(s);
    unsigned char two[2];
    std::memcpy(two, &v, 2);
    out.insert(out.end(), two, two + 2);
  }
  return out;
}

} // namespace

// Every kind of frame the device may send, each a 3 x 2 image (top row
// first), with the pixels it must give.
TEST(ScannedImage, FramesOfEveryFormatBecomeTheSamePixels) {
  struct Case {
    const char* name;
    std::vector<FrameData> frames;
    int bits;
    std::uint32_t pixels[2][3];
  };
  // In the line art case 0b10100000 gives black, white, black from its three highest bits; the
  // other five bits and the padding byte 0xee must not show up in the pixels.
  const std::vector<Case> cases = {
      {"line art, 1 is black, padded lines",
       {{{FrameFormat::Gray, true, 2, 3, 2, 1}, {0b10100000, 0xee, 0b01011111, 0x00}}},
       1,
       {{0x000000, 0xffffff, 0x000000}, {0xffffff, 0x000000, 0xffffff}}},
      {"grey 8 bits",
       {{{FrameFormat::Gray, true, 3, 3, 2, 8}, {0, 128, 255, 10, 20, 30}}},
       8,
       {{0x000000, 0x808080, 0xffffff}, {0x0a0a0a, 0x141414, 0x1e1e1e}}},
      {"grey 16 bits keeps the high byte",
       {{{FrameFormat::Gray, true, 6, 3, 2, 16},
         host16({0x0000, 0x80ff, 0xffff, 0x0aff, 0x1400, 0x1e01})}},
       8,
       {{0x000000, 0x808080, 0xffffff}, {0x0a0a0a, 0x141414, 0x1e1e1e}}},
      {"colour, interleaved",
       {{{FrameFormat::Rgb, true, 9, 3, 2, 8},
         {255, 0, 0, 0, 255, 0, 0, 0, 255, 1, 2, 3, 4, 5, 6, 7, 8, 9}}},
       24,
       {{0xff0000, 0x00ff00, 0x0000ff}, {0x010203, 0x040506, 0x070809}}},
      {"colour, 16 bits",
       {{{FrameFormat::Rgb, true, 18, 3, 2, 16},
         host16({0xff00, 0, 0, 0, 0xffff, 0, 0, 0, 0xff80, 0x0100, 0x0200, 0x0300, 0x0400, 0x0500,
                 0x0600, 0x0700, 0x0800, 0x0900})}},
       24,
       {{0xff0000, 0x00ff00, 0x0000ff}, {0x010203, 0x040506, 0x070809}}},
      {"colour in three frames, any order",
       {{{FrameFormat::Green, false, 3, 3, 2, 8}, {0, 255, 0, 2, 5, 8}},
        {{FrameFormat::Blue, false, 3, 3, 2, 8}, {0, 0, 255, 3, 6, 9}},
        {{FrameFormat::Red, true, 3, 3, 2, 8}, {255, 0, 0, 1, 4, 7}}},
       24,
       {{0xff0000, 0x00ff00, 0x0000ff}, {0x010203, 0x040506, 0x070809}}},
      {"height unknown until the frame ends",
       {{{FrameFormat::Gray, true, 3, 3, -1, 8}, {0, 128, 255, 10, 20, 30}}},
       8,
       {{0x000000, 0x808080, 0xffffff}, {0x0a0a0a, 0x141414, 0x1e1e1e}}},
      {"lines longer than the pixels, and data beyond the last line",
       {{{FrameFormat::Gray, true, 5, 3, 2, 8}, {0, 128, 255, 99, 99, 10, 20, 30, 99, 99, 7, 7}}},
       8,
       {{0x000000, 0x808080, 0xffffff}, {0x0a0a0a, 0x141414, 0x1e1e1e}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Packed p = assemble(c.frames);
    // The size is asserted, not just expected, because the loop below would read outside the bytes
    // of a smaller bitmap.
    ASSERT_EQ(p.width(), 3);
    ASSERT_EQ(p.height(), 2);
    EXPECT_EQ(p.bits(), c.bits);
    EXPECT_EQ(u32(p.b, 0), 40u);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(p.rgb(x, y), c.pixels[y][x]) << x << "," << y;
  }
}

TEST(ScannedImage, HeaderCarriesTheResolutionAndRowPadding) {
  const Packed p = assemble({{{FrameFormat::Rgb, true, 15, 5, 1, 8}, Bytes(15, 0)}}, 300);
  // 300 / 0.0254 = 11811.02, which is stored as a whole number.
  EXPECT_EQ(u32(p.b, 24), 11811u); // 300 dpi in pixels per metre
  EXPECT_EQ(u32(p.b, 28), 11811u);
  EXPECT_EQ(p.b.size(), 40u + 16u); // 15 bytes padded to 16
  EXPECT_EQ(u32(p.b, 20), 16u);
}

// A frame that ends early keeps its complete rows; half a row is dropped.
TEST(ScannedImage, ShortFrameKeepsItsCompleteRows) {
  ScannedImageBuilder builder;
  // Ten lines of 4 bytes are announced but 10 bytes arrive: two full rows, with bytes 9 and 10
  // left over.
  builder.begin_frame({FrameFormat::Gray, true, 4, 4, 10, 8});
  const Bytes data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  builder.add_data(data.data(), data.size());
  builder.end_frame();
  ASSERT_TRUE(builder.complete());
  EXPECT_EQ(builder.height(), 2);
  const Packed p{builder.packed_bitmap(100)};
  EXPECT_EQ(p.height(), 2);
  // The last pixel of the second row is the eighth byte, 8, shown as grey 0x080808.
  EXPECT_EQ(p.rgb(3, 1), 0x080808u);
}

TEST(ScannedImage, HostileOrUnreadableFramesAreRefused) {
  // The budget case divides this by 65536 and adds one line, so its image is too large whatever
  // the budget is set to.
  const long long budget = g_pixel_budget();
  struct Case {
    const char* name;
    std::vector<FrameParameters> frames;
    const char* message_part;
  };
  const std::vector<Case> cases = {
      {"4 bits", {{FrameFormat::Gray, true, 2, 4, 1, 4}}, "4 bits per sample"},
      {"colour line art", {{FrameFormat::Rgb, true, 1, 2, 1, 1}}, "1 bit per sample"},
      {"no width", {{FrameFormat::Gray, true, 1, 0, 1, 8}}, "0 x 1 pixels"},
      {"no height", {{FrameFormat::Gray, true, 1, 1, 0, 8}}, "1 x 0 pixels"},
      {"negative height", {{FrameFormat::Gray, true, 1, 1, -5, 8}}, "1 x -5 pixels"},
      {"lines too short", {{FrameFormat::Rgb, true, 8, 3, 1, 8}}, "shorter"},
      {"over the pixel budget",
       {{FrameFormat::Gray, true, 65536, 65536, static_cast<int>(budget / 65536 + 1), 8}},
       "budget"},
      {"grey after red",
       {{FrameFormat::Red, false, 2, 2, 1, 8}, {FrameFormat::Gray, true, 2, 2, 1, 8}},
       "do not fit"},
      {"red twice",
       {{FrameFormat::Red, false, 2, 2, 1, 8}, {FrameFormat::Red, true, 2, 2, 1, 8}},
       "do not fit"},
      {"colour frames of two sizes",
       {{FrameFormat::Red, false, 2, 2, 1, 8}, {FrameFormat::Green, false, 3, 3, 1, 8}},
       "do not fit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScannedImageBuilder builder;
    // Stays empty when nothing is thrown; the search below then finds nothing and the case fails.
    std::string message;
    try {
      for (const FrameParameters& f : c.frames) {
        builder.begin_frame(f);
        // A full line lets the first frame of the two-frame cases finish, so that the second one
        // is what gets refused. A negative line length counts as 0 here to keep the vector's size
        // valid.
        const Bytes row(static_cast<std::size_t>(std::max(f.bytes_per_line, 0)), 0);
        builder.add_data(row.data(), row.size());
        builder.end_frame();
      }
    } catch (const GException& e) {
      message = e.get_message();
    }
    EXPECT_NE(message.find(c.message_part), std::string::npos) << message;
  }
}

// A device that never says where its image ends stops at the budget rather
// than filling the memory.
TEST(ScannedImage, EndlessFrameStopsAtThePixelBudget) {
  const long long saved = g_pixel_budget();
  // The budget applies to the whole process, so the old value has to return before other tests
  // run.
  g_set_pixel_budget(1000);
  ScannedImageBuilder builder;
  builder.begin_frame({FrameFormat::Gray, true, 100, 100, -1, 8});
  const Bytes row(100, 0);
  for (int i = 0; i < 10; ++i) builder.add_data(row.data(), row.size());
  // Ten rows of 100 pixels use up exactly 1000 and are accepted; the eleventh goes over.
  EXPECT_THROW(builder.add_data(row.data(), row.size()), GException);
  g_set_pixel_budget(saved);
}

TEST(ScannedImage, NothingReceivedIsAnError) {
  const std::vector<FrameParameters> cases = {
      {FrameFormat::Gray, true, 4, 4, 3, 8}, // no byte
      {FrameFormat::Red, true, 4, 4, 3, 8},  // the last frame, but no green or blue
  };
  for (const FrameParameters& f : cases) {
    ScannedImageBuilder builder;
    builder.begin_frame(f);
    const Bytes rows(12, 0);
    // The red frame gets all its 12 bytes, 3 lines of 4, so only the absent green and blue can
    // cause its error. The grey frame gets none. In both cases the error is expected from
    // packed_bitmap(), not from end_frame().
    if (f.format == FrameFormat::Red) builder.add_data(rows.data(), rows.size());
    builder.end_frame();
    EXPECT_THROW(builder.packed_bitmap(300), GException);
  }
}
