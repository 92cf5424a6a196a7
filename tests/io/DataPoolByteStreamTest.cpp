/*
 * Tests DataPoolByteStream, which reads a window of a DataPool as a stream with positions counted
 * from the window's start. The helpers fill a pool with numbered bytes, drain a stream and turn a
 * GException into its text. The tests follow the window through reads, clamped seeks, a length
 * that becomes known when the pool's end is declared, the final stop, and a progress callback made
 * during reading.
 */
#include "io/DataPoolByteStream.h"
#include "core/GException.h"
#include "io/DataPool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Since 7 is odd, the values repeat only after 256 bytes, so a window that is off by a few bytes
// fails the comparison.
std::vector<char> numbered(int n) {
  std::vector<char> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<char>(i * 7 + 1);
  return v;
}

// With eof false the pool's length stays unknown, and the test has to call setEof itself before it
// reads to the end.
GP<DataPool> pool_of(const std::vector<char>& bytes, bool eof = true) {
  GP<DataPool> pool = new DataPool();
  pool->addData(bytes.data(), static_cast<int>(bytes.size()));
  if (eof) pool->setEof();
  return pool;
}

// Stops at the first read that returns 0. The pool's end must have been declared, or the last read
// would wait for more data.
std::vector<char> read_to_end(ByteStream& s, int chunk) {
  std::vector<char> out, buf(static_cast<size_t>(chunk));
  while (int n = s.read(buf.data(), chunk)) out.insert(out.end(), buf.data(), buf.data() + n);
  return out;
}

// Catches GException alone; another exception type would escape and fail the test. The fixed text
// for a normal return makes a missing error show up as a mismatch.
std::string message_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const GException& ex) {
    return ex.get_message();
  }
  return "no exception";
}

} // namespace

TEST(DataPoolByteStream, NullPoolIsRefused) {
  EXPECT_EQ(message_of([] { DataPoolByteStream s(nullptr); }), "ZERO data pool passed as input.");
}

TEST(DataPoolByteStream, WindowReadsItsBytesThenEnds) {
  auto bytes = numbered(100);
  GP<DataPoolByteStream> s = new DataPoolByteStream(pool_of(bytes), 10, 5);
  char buf[20];
  ASSERT_EQ(s->read(buf, 20), 5);
  EXPECT_EQ(0, std::memcmp(buf, bytes.data() + 10, 5));
  EXPECT_EQ(s->read(buf, 20), 0);
  // The position counts from the window's start, so it is 5 here and not 15.
  EXPECT_EQ(s->tell(), 5);
  EXPECT_TRUE(s->is_seekable());
}

TEST(DataPoolByteStream, SeeksAreClampedToTheWindow) {
  auto bytes = numbered(100);
  // The window is 5 bytes long. With whence 2 the offset is subtracted from the end, unlike lseek:
  // offset 2 gives 5 - 2 = 3, and offset 7 would give -2, which is clamped to 0.
  struct Case {
    int from, offset, whence, expect;
  } cases[] = {
      {0, 0, 2, 5},   // the end
      {0, 2, 2, 3},   // counted back from the end
      {0, 9, 0, 5},   // beyond the length
      {3, -10, 0, 0}, // before the start
      {3, 1, 1, 4},   // relative
      {3, -9, 1, 0},  // relative, before the start
      {1, 7, 2, 0},   // further back than the window
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " " << c.offset << " " << c.whence);
    GP<DataPoolByteStream> s = new DataPoolByteStream(pool_of(bytes), 10, 5);
    s->seek(c.from, 0);
    EXPECT_EQ(s->seek(c.offset, c.whence), c.expect);
    EXPECT_EQ(s->tell(), c.expect);
    char buf[8];
    int n = s->read(buf, 8);
    // The remaining bytes follow from the clamped position: at 3 there are 2 left, at 5 none.
    EXPECT_EQ(n, 5 - c.expect);
    EXPECT_EQ(0, std::memcmp(buf, bytes.data() + 10 + c.expect, static_cast<size_t>(n)));
  }
}

TEST(DataPoolByteStream, OpenWindowLearnsItsLengthAtTheEndOfData) {
  auto bytes = numbered(70000);
  GP<DataPool> pool = pool_of(bytes, false);
  GP<DataPoolByteStream> s = new DataPoolByteStream(pool, 30000);
  // An open window takes its length from the pool, so there is no end to seek from until setEof is
  // called.
  EXPECT_EQ(message_of([&] { s->seek(0, 2); }), "Can't seek from the end of the stream.");
  // Without a known length, seeking forward is not clamped.
  EXPECT_EQ(s->seek(90000, 0), 90000);
  pool->setEof();
  // The length is now known: 70000 bytes in the pool minus the window's start at 30000.
  EXPECT_EQ(s->seek(0, 2), 40000);
  EXPECT_EQ(s->seek(1000000, 0), 40000);
  s->seek(0, 0);
  // Reading crosses the block boundaries of the pool.
  EXPECT_EQ(read_to_end(*s, 5000), std::vector<char>(bytes.begin() + 30000, bytes.end()));

  // A window starting beyond the end of a complete pool is empty.
  GP<DataPoolByteStream> beyond = new DataPoolByteStream(pool, 80000);
  char c;
  EXPECT_EQ(beyond->read(&c, 1), 0);
  // The start at 80000 lies past the 70000 bytes; the length becomes 0, not -10000.
  EXPECT_EQ(beyond->seek(0, 2), 0);
}

TEST(DataPoolByteStream, ReadallAndBigEndianReadsGoThroughThePool) {
  std::vector<char> bytes = {1, 2, 3, 4, 0x12, 0x34};
  GP<DataPoolByteStream> s = new DataPoolByteStream(pool_of(bytes));
  EXPECT_EQ(s->read32(), 0x01020304u);
  EXPECT_EQ(s->read16(), 0x1234u);
  EXPECT_EQ(message_of([&] { s->read8(); }), "EOF");
}

TEST(DataPoolByteStream, WriteIsRefusedAndStopIsFinal) {
  auto bytes = numbered(100);
  GP<DataPoolByteStream> s = new DataPoolByteStream(pool_of(bytes));
  EXPECT_EQ(message_of([&] { s->write("x", 1); }), "write() is not implemented.");
  s->seek(10, 0);
  s->stop();
  EXPECT_TRUE(s->is_stopped());
  char buf[4];
  EXPECT_EQ(message_of([&] { s->read(buf, 4); }), "STOP");
  EXPECT_EQ(message_of([&] { s->tell(); }), "STOP");
  EXPECT_EQ(message_of([&] { s->seek(0, 0); }), "STOP");
  // Stopping ends read, tell and seek, while is_seekable, flush and the refusal of write behave as
  // before.
  EXPECT_TRUE(s->is_seekable());
  s->flush();
  EXPECT_EQ(message_of([&] { s->write("x", 1); }), "write() is not implemented.");
}

namespace {

// Carries the stream and the log through the callback's untyped pointer. The object must outlive
// the reads, since the stream is handed its plain address.
struct Progress {
  DataPoolByteStream* stream = nullptr;
  std::vector<int> positions; // stream position at each call

  static void record(void* data) {
    auto* p = static_cast<Progress*>(data);
    // Calls back into the stream while a read is under way, so tell has to work from inside the
    // callback.
    p->positions.push_back(p->stream->tell());
  }
};

} // namespace

TEST(DataPoolByteStream, ProgressCallbackRunsAtMostOncePer256Bytes) {
  auto bytes = numbered(1000);
  for (int chunk : {1, 100, 255, 256, 1000}) {
    SCOPED_TRACE(chunk);
    GP<DataPoolByteStream> s = new DataPoolByteStream(pool_of(bytes));
    Progress progress;
    progress.stream = s;
    s->set_callback(&Progress::record, &progress);
    EXPECT_EQ(read_to_end(*s, chunk), bytes);
    ASSERT_FALSE(progress.positions.empty());
    // For 1000 bytes the bound is 3 + 1 = 4 calls, whatever the chunk size.
    EXPECT_LE(progress.positions.size(), 1000u / 256 + 1);
    // Each call is in another 256-byte stretch than the one before.
    int last = 0;
    // Starting from 0, the first call must come at 256 or later; a call at 300 followed by one at
    // 500 would fail, as both fall in stretch 1.
    for (int pos : progress.positions) {
      EXPECT_NE(pos / 256, last / 256);
      last = pos;
    }
  }
  // Reading byte by byte reports at each 256-byte step.
  GP<DataPoolByteStream> s = new DataPoolByteStream(pool_of(bytes));
  Progress progress;
  progress.stream = s;
  s->set_callback(&Progress::record, &progress);
  read_to_end(*s, 1);
  // The next step would be 1024, past the 1000 bytes, so the end itself is not reported.
  EXPECT_EQ(progress.positions, (std::vector<int>{256, 512, 768}));
}
