/*
 * Tests the parts of ByteStream built on read, write and tell: big-endian integers, the readall
 * and writall loops, and seeking forward by reading and discarding. ForwardStream supplies the
 * primitives, while StuckWriter and LyingStream override one each to provoke failures. error_of
 * turns a raised error into its text for comparison.
 */
#include "StreamTestHelpers.h"

#include <gtest/gtest.h>

using streams_test::error_of;
using streams_test::ForwardStream;

TEST(ByteStream, BigEndianIntegers) {
  ForwardStream out;
  // write8 keeps the low byte: 0x1ab goes out as 0xab.
  out.write8(0x1ab);
  out.write16(0x1234);
  out.write24(0x56789a);
  out.write32(0xdeadbeef);
  EXPECT_EQ(out.written, std::string("\xab\x12\x34\x56\x78\x9a\xde\xad\xbe\xef", 10));

  ForwardStream in(std::string("\x01\x02\x03\x04\xff\xfe\x07", 7), 1);
  EXPECT_EQ(in.read32(), 1u * (1 << 24) + 2u * (1 << 16) + 3u * (1 << 8) + 4u);
  EXPECT_EQ(in.read16(), 0xfffeu);
  EXPECT_EQ(in.read8(), 7u);
  EXPECT_EQ(error_of([&] { in.read8(); }), "EOF");
  ForwardStream short_data(std::string("\x01\x02\x03", 3));
  // Three of the four bytes exist; a partial integer raises EOF instead of returning a shortened
  // value.
  EXPECT_EQ(error_of([&] { short_data.read32(); }), "EOF");
}

TEST(ByteStream, ReadallCollectsShortReadsAndStopsAtEnd) {
  ForwardStream in("abcdefg", 2);
  char buf[16] = {};
  EXPECT_EQ(in.readall(buf, 0), 0);
  EXPECT_EQ(in.readall(buf, 5), 5);
  EXPECT_EQ(std::string(buf, 5), "abcde");
  EXPECT_EQ(in.readall(buf, 10), 2);
  EXPECT_EQ(in.readall(buf, 10), 0);
}

namespace {
// Accepts nothing: every write makes no progress.
class StuckWriter : public ForwardStream {
public:
  // A result of 0 reports no error by itself, so writall has to raise on it or it would loop
  // forever.
  int write(const void*, int) override { return 0; }
};
} // namespace

TEST(ByteStream, WritallRaisesWhenAWriteMakesNoProgress) {
  StuckWriter out;
  EXPECT_EQ(error_of([&] { out.writall("ab", 2); }), "Unknown error in ByteStream::write");
  EXPECT_NE(error_of([&] { out.write16(1); }), "");
}

TEST(ByteStream, ForwardSeekEmulation) {
  std::string data;
  for (int i = 0; i < 2000; ++i) data += static_cast<char>(i);
  ForwardStream in(data, 7);
  char buf[4];
  in.readall(buf, 4);
  EXPECT_EQ(in.seek(10, 0), 10); // reads and discards 6 bytes
  EXPECT_EQ(in.tell(), 10);
  EXPECT_EQ(in.read8(), 10u);
  // A relative seek by 0 just reports the position: 10 from the seek above plus the one byte read.
  EXPECT_EQ(in.seek(0, 1), 11);
  EXPECT_EQ(in.seek(1500, 1), 1511); // several 512-byte pieces
  EXPECT_EQ(in.read8(), static_cast<unsigned char>(1511 & 0xff));

  // Each case starts at position 4, so offset 3 lies behind it and 5000 lies past the 2000 bytes.
  // The refused seeks must not consume input; the EOF case is exempt, because it reads on until
  // the data runs out.
  struct Case {
    int offset, whence;
    const char* message;
  } cases[] = {
      {3, 0, "Seeking backwards is not supported by this ByteStream"},
      {-1, 1, "Seeking backwards is not supported by this ByteStream"},
      {0, 2, "Seek mode SEEK_END is not supported by this ByteStream"},
      {0, 7, "Illegal argument in ByteStream::seek"},
      {5000, 0, "EOF"},
  };
  for (const Case& c : cases) {
    ForwardStream s(data);
    s.readall(buf, 4);
    EXPECT_EQ(error_of([&] { s.seek(c.offset, c.whence); }), c.message) << c.offset;
    if (std::string(c.message) != "EOF") {
      EXPECT_EQ(s.tell(), 4) << "position kept";
    }
  }
}

namespace {
// Its position jumps: tell() disagrees with the bytes actually read.
class LyingStream : public ForwardStream {
public:
  LyingStream() : ForwardStream(std::string(100, 'x')) {}
  // After n bytes read this reports 2n, so the position no longer fits the number of bytes
  // discarded.
  int tell() override { return pos * 2; }
};
} // namespace

TEST(ByteStream, SeekEmulationNoticesStrangeTell) {
  LyingStream s;
  EXPECT_EQ(error_of([&] { s.seek(50, 0); }),
            "Seeking is not supported by this ByteStream (tell returns strange results)");
}
