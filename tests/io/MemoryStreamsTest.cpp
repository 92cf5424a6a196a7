/*
 * Exercises the two in-memory streams through the same write, seek and read calls, comparing the
 * array from get_data with the bytes written. For MemoryByteStream the main concerns are
 * overwriting, bounds and sharing of its array; for FastMemByteStream they are the edges between
 * its blocks. The two differ in how they treat an offset from the end and an unknown whence.
 */
#include "StreamTestHelpers.h"
#include "io/FastMemByteStream.h"
#include "io/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <string>

using streams_test::error_of;

// The text goes from "abcdef" to "abXYef"; the last write then starts at 5, replaces the f and
// adds two bytes, giving size 8. A read past the end returns what is left, then 0.
TEST(MemoryByteStream, WriteOverwritesInTheMiddleAndAppendsAtTheEnd) {
  MemoryByteStream s;
  s.writall("abcdef", 6);
  EXPECT_EQ(s.seek(2, 0), 2);
  s.writall("XY", 2);
  EXPECT_EQ(s.seek(-1, 2), 5);
  s.writall("123", 3);
  EXPECT_EQ(s.size(), 8);
  GP<GCArray> data = s.get_data();
  EXPECT_EQ(std::string(data->data(), data->size()), "abXYe123");
  s.seek(0, 0);
  char buf[16];
  EXPECT_EQ(s.read(buf, 16), 8);
  EXPECT_EQ(s.read(buf, 16), 0);
}

TEST(MemoryByteStream, SeekBounds) {
  MemoryByteStream s("0123456789", 10);
  // The end itself is a legal position; only beyond it is out of bounds. From position 7 in 10
  // bytes, a relative move of 4 would reach 11 and fails.
  EXPECT_EQ(s.seek(0, 2), 10);
  EXPECT_EQ(s.seek(-3, 1), 7);
  struct Case {
    int offset, whence;
    const char* message;
  } cases[] = {
      {1, 2, "Seek out of bound in MemoryByteStream"},
      {-1, 0, "Seek out of bound in MemoryByteStream"},
      {11, 0, "Seek out of bound in MemoryByteStream"},
      {4, 1, "Seek out of bound in MemoryByteStream"},
      {0, 3, "Illegal argument in MemoryByteStream::seek()"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_of([&] { s.seek(c.offset, c.whence); }), c.message);
    EXPECT_EQ(s.tell(), 7) << "a failed seek keeps the position";
  }
}

TEST(MemoryByteStream, SharedArrayIsCopiedOnWrite) {
  GP<GCArray> original = new GCArray("shared", 6);
  MemoryByteStream s(original);
  char buf[6];
  EXPECT_EQ(s.readall(buf, 6), 6);
  s.seek(0, 0);
  // The array is still shared with the caller here, so the stream must take its own copy before
  // changing the first byte.
  s.writall("S", 1);
  EXPECT_EQ(std::string(original->data(), 6), "shared");
  GP<GCArray> mine = s.get_data();
  EXPECT_EQ(std::string(mine->data(), mine->size()), "Shared");
  // Data handed out stays as it was when the stream writes again.
  s.writall("H", 1);
  EXPECT_EQ(std::string(mine->data(), mine->size()), "Shared");
}

TEST(MemoryByteStream, GrowsByteByByte) {
  MemoryByteStream s;
  // write8 keeps the low byte of its argument, so the last value, 99999, is stored as 159.
  for (int i = 0; i < 100000; ++i) s.write8(static_cast<unsigned>(i));
  EXPECT_EQ(s.size(), 100000);
  s.seek(99999, 0);
  EXPECT_EQ(s.read8(), static_cast<unsigned>(99999 & 0xff));
}

TEST(FastMemByteStream, WritesAcrossBlocksAndReadsBack) {
  std::string data;
  for (int i = 0; i < 3 * FastMemByteStream::blocksize + 77; ++i) data += static_cast<char>(i * 7);
  FastMemByteStream s;
  // Pieces that straddle block boundaries.
  for (size_t p = 0; p < data.size(); p += 1000)
    s.writall(data.data() + p, static_cast<int>(std::min<size_t>(1000, data.size() - p)));
  EXPECT_EQ(s.get_size(), static_cast<int>(data.size()));
  GP<GCArray> all = s.get_data();
  EXPECT_EQ(std::string(all->data(), all->size()), data);
  // Starting 3 bytes before a block edge, the 10-byte read takes 3 bytes from the first block and
  // 7 from the second.
  s.seek(FastMemByteStream::blocksize - 3, 0);
  char buf[10];
  EXPECT_EQ(s.read(buf, 10), 10);
  EXPECT_EQ(std::string(buf, 10), data.substr(FastMemByteStream::blocksize - 3, 10));
  // Overwriting in the middle keeps the size.
  s.seek(5, 0);
  s.writall("zz", 2);
  EXPECT_EQ(s.get_size(), static_cast<int>(data.size()));
}

TEST(FastMemByteStream, GetDataAtBlockSizes) {
  FastMemByteStream empty;
  EXPECT_EQ(empty.get_data()->size(), 0);
  FastMemByteStream exact;
  std::string block(FastMemByteStream::blocksize, 'q');
  // A distinct last byte shows whether the end of an exactly full block is lost or shifted.
  block[FastMemByteStream::blocksize - 1] = 'e';
  exact.writall(block.data(), static_cast<int>(block.size()));
  GP<GCArray> data = exact.get_data();
  ASSERT_EQ(data->size(), FastMemByteStream::blocksize);
  EXPECT_EQ(std::string(data->data(), data->size()), block);
  char c;
  EXPECT_EQ(exact.read(&c, 1), 0);
}

TEST(FastMemByteStream, SeekFromTheEndCountsBack) {
  FastMemByteStream s;
  std::string hundred(100, 'x');
  s.writall(hundred.data(), 100);
  EXPECT_EQ(s.seek(0, 2), 100);
  // With whence 2 this stream subtracts the offset: 100 - 10 = 90. MemoryByteStream adds it, so
  // there the same move is written as -10. This is also why seek(-1, 2) below aims at 101 and
  // fails.
  EXPECT_EQ(s.seek(10, 2), 90);
  EXPECT_EQ(s.seek(5, 1), 95);
  EXPECT_EQ(s.seek(3, 9), 95); // unknown whence: stays
  EXPECT_EQ(error_of([&] { s.seek(101, 0); }), "Seek out of bound in FastMemByteStream");
  EXPECT_EQ(error_of([&] { s.seek(-1, 2); }), "Seek out of bound in FastMemByteStream");
  EXPECT_EQ(s.tell(), 95);
}
