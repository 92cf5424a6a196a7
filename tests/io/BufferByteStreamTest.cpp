/*
 * Tests how BufferByteStream adds seeking back and limited overwriting to a source that moves
 * forward. Bytes read through it stay cached, so a seek back is served from the cache, while a
 * seek past the cache pulls more from the ForwardStream.
 */
#include "io/BufferByteStream.h"
#include "StreamTestHelpers.h"

#include <gtest/gtest.h>

#include <string>

using streams_test::error_of;
using streams_test::ForwardStream;

namespace {
// 13 is odd, so the values repeat only after 256 bytes and a slightly wrong position shows up as a
// wrong byte.
std::string numbers(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>(i * 13 + 1);
  return s;
}
} // namespace

TEST(BufferByteStream, RereadsAfterSeekingBack) {
  std::string data = numbers(3000);
  ForwardStream source(data, 33);
  BufferByteStream s(&source);
  EXPECT_TRUE(s.is_seekable());
  char first[100], again[100];
  ASSERT_EQ(s.readall(first, 100), 100);
  EXPECT_EQ(s.seek(0, 0), 0);
  ASSERT_EQ(s.readall(again, 100), 100);
  EXPECT_EQ(std::string(first, 100), std::string(again, 100));
  EXPECT_EQ(std::string(first, 100), data.substr(0, 100));
  // Forward beyond the cache reads through the source.
  EXPECT_EQ(s.seek(2500, 0), 2500);
  EXPECT_EQ(s.read8(), static_cast<unsigned char>(data[2500]));
  // read8 left the position at 2501, and 2501 - 2001 = 500.
  EXPECT_EQ(s.seek(-2001, 1), 500);
  EXPECT_EQ(s.read8(), static_cast<unsigned char>(data[500]));
  EXPECT_EQ(s.seek(-10000, 1), 0); // negative targets clamp to 0
}

TEST(BufferByteStream, SeekBeyondTheSourceStopsAtItsEnd) {
  ForwardStream source(numbers(50));
  BufferByteStream s(&source);
  EXPECT_EQ(s.seek(5000, 0), 50);
  char c;
  EXPECT_EQ(s.read(&c, 1), 0);
}

TEST(BufferByteStream, WritesOnlyOverCachedBytes) {
  ForwardStream source("abcdef");
  BufferByteStream s(&source);
  char buf[4];
  s.readall(buf, 4);
  s.seek(1, 0);
  s.writall("XY", 2);
  s.seek(0, 0);
  char all[6];
  // Four bytes come from the cache, two of them overwritten; "ef" is fetched from the source.
  ASSERT_EQ(s.readall(all, 6), 6);
  EXPECT_EQ(std::string(all, 6), "aXYdef");
  s.seek(5, 0);
  // Six bytes are cached, and writing two at 5 would end at 7.
  EXPECT_EQ(error_of([&] { s.writall("zz", 2); }), "Can't write data beyond the buffer.");
}

TEST(BufferByteStream, Errors) {
  EXPECT_EQ(error_of([] { BufferByteStream s(nullptr); }), "ZERO stream passed as input.");
  ForwardStream source("abc");
  BufferByteStream s(&source);
  EXPECT_EQ(error_of([&] { s.seek(0, 2); }), "Can't seek from the end.");
}
