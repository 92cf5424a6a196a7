/*
 * Tests DataPool, a store that one side appends to while readers ask for bytes by offset and wait
 * when those have not arrived. The first tests check block limits, sizes and contents on a single
 * thread. The later ones start reads with std::async, wait until the pool counts them as waiting,
 * and then release them with data, with the end of data or with a stop. The last one runs several
 * readers against a producer at the same time.
 */
#include "io/DataPool.h"
#include "core/GException.h"
#include "io/DataPoolByteStream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The sequence repeats every 2048 bytes, and the seed shifts it, so that different tests or
// layouts can use different contents.
std::vector<char> pattern(int n, int seed = 0) {
  std::vector<char> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<char>((i * 131 + seed) >> 3);
  return v;
}

GP<DataPool> pool_with(const std::vector<char>& bytes, bool eof) {
  GP<DataPool> pool = new DataPool();
  pool->addData(bytes.data(), static_cast<int>(bytes.size()));
  if (eof) pool->setEof();
  return pool;
}

// Polls a condition until it holds or a generous deadline passes.
bool eventually(const std::function<bool()>& condition) {
  // steady_clock is not affected by changes to the system time, so the deadline cannot jump.
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Waits for a background read; if it never ends, the end of data is declared
// so that the test fails instead of hanging.
template <class T> bool finishes(std::future<T>& f, DataPool* pool) {
  if (f.wait_for(10s) == std::future_status::ready) return true;
  // The destructor of a future from std::async waits for its task, so a read left blocked would
  // hang the test on its way out.
  pool->setEof();
  return false;
}

// A timeout after 20 ms is taken as still blocked. The status is meaningful because the tasks are
// started with launch::async; a deferred task would report another status.
template <class T> bool still_running(std::future<T>& f) {
  return f.wait_for(20ms) == std::future_status::timeout;
}

std::string message_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const GException& ex) {
    return ex.get_message();
  }
  return "no exception";
}

} // namespace

TEST(DataPool, AppendFillsFixedBlocksAndReadsStopAtBlockEnds) {
  auto bytes = pattern(40000);
  GP<DataPool> pool = pool_with(bytes, true);
  char buf[40000];
  // Blocks hold 32768 bytes and one call serves bytes from one block. Offset 32760 therefore
  // yields 8 of the 100 asked for, and block 1 holds 40000 - 32768 = 7232.
  struct Case {
    int offset, n, expect;
  } cases[] = {
      {0, 40000, 32768},    // block 0 only
      {32760, 100, 8},      // up to the end of block 0
      {32768, 40000, 7232}, // what block 1 holds
      {39999, 10, 1},       // last byte
      {40000, 10, 0},       // declared end
      {50000, 10, 0},       // beyond the end
      {100, 0, 0},          // nothing asked
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    ASSERT_EQ(pool->get_data(buf, c.offset, c.n), c.expect);
    EXPECT_EQ(0, std::memcmp(buf, bytes.data() + c.offset, static_cast<size_t>(c.expect)));
  }
  EXPECT_EQ(message_of([&] { pool->get_data(buf, -1, 10); }),
            "Illegal offset in DataPool::get_data");
}

TEST(DataPool, PiecesAcrossBlockBoundariesReadBackIntact) {
  // The first layout fills block 0 exactly, puts one byte in block 1 and then spills over its end.
  // In the third, one piece of 65545 bytes after the first 7 touches three blocks, ending 16 bytes
  // into the last.
  const std::vector<std::vector<int>> layouts = {
      {1, 32767, 1, 32768, 5},
      {32768, 32768, 32768},
      {7, 65536 + 9, 3},
      {40000},
  };
  for (const auto& pieces : layouts) {
    int total = 0;
    for (int p : pieces) total += p;
    auto bytes = pattern(total, static_cast<int>(pieces.size()));
    GP<DataPool> pool = new DataPool();
    int at = 0;
    for (int p : pieces) {
      pool->addData(bytes.data() + at, p);
      at += p;
      EXPECT_EQ(pool->get_received(), at);
    }
    pool->setEof();
    std::vector<char> back(static_cast<size_t>(total));
    // A single get_data stops at a block's end, so the loop advances by what it got until a call
    // returns 0.
    int pos = 0;
    while (int got = pool->get_data(back.data() + pos, pos, total - pos)) pos += got;
    EXPECT_EQ(pos, total);
    EXPECT_EQ(back, bytes);
  }
}

TEST(DataPool, SizeIsKnownOnlyOnceTheEndIsDeclared) {
  GP<DataPool> pool = new DataPool();
  EXPECT_EQ(pool->get_size(), -1);
  auto bytes = pattern(1000);
  pool->addData(bytes.data(), 1000);
  // Adding nothing is allowed and neither changes the count nor declares the end.
  pool->addData(bytes.data(), 0);
  EXPECT_EQ(pool->get_size(), -1);
  EXPECT_EQ(pool->get_received(), 1000);
  EXPECT_FALSE(pool->is_eof());
  pool->setEof();
  EXPECT_TRUE(pool->is_eof());
  EXPECT_EQ(pool->get_size(), 1000);

  GP<DataPool> empty = new DataPool();
  empty->setEof();
  // An empty finished pool has size 0, which is distinct from the -1 of an unknown size.
  EXPECT_EQ(empty->get_size(), 0);
  char c;
  EXPECT_EQ(empty->get_data(&c, 0, 1), 0);
}

TEST(DataPool, BlockedReadIsWokenByTheDataItWaitsFor) {
  auto bytes = pattern(600);
  GP<DataPool> pool = new DataPool();
  pool->addData(bytes.data(), 100);
  char buf[100] = {};
  auto read = std::async(std::launch::async, [&] { return pool->get_data(buf, 500, 100); });
  // The read must be registered as waiting first. If the data were added earlier, the read would
  // find it there and the wake-up would go untested.
  ASSERT_TRUE(eventually([&] { return pool->waiting_readers() == 1; }));
  EXPECT_TRUE(still_running(read));

  // Data that stays below the read's offset does not release it.
  pool->addData(bytes.data() + 100, 300);
  EXPECT_TRUE(still_running(read));
  EXPECT_EQ(pool->waiting_readers(), 1);

  // This brings the pool to 600 bytes, just enough for 100 bytes from offset 500.
  pool->addData(bytes.data() + 400, 200);
  ASSERT_TRUE(finishes(read, pool));
  EXPECT_EQ(read.get(), 100);
  EXPECT_EQ(0, std::memcmp(buf, bytes.data() + 500, 100));
  EXPECT_EQ(pool->waiting_readers(), 0);
}

TEST(DataPool, BlockedReadIsWokenByTheEndOfData) {
  auto bytes = pattern(100);
  GP<DataPool> pool = pool_with(bytes, false);
  char buf[10];
  auto read = std::async(std::launch::async, [&] { return pool->get_data(buf, 500, 10); });
  ASSERT_TRUE(eventually([&] { return pool->waiting_readers() == 1; }));
  EXPECT_TRUE(still_running(read));
  pool->setEof();
  ASSERT_TRUE(finishes(read, pool));
  // Offset 500 is past the declared end at 100, so the waiting read ends with 0 bytes and no
  // error.
  EXPECT_EQ(read.get(), 0);
  EXPECT_EQ(pool->waiting_readers(), 0);
}

TEST(DataPool, StopReaderReleasesOnlyThatOwnersReads) {
  GP<DataPool> pool = new DataPool();
  // The addresses of these variables serve as owner tags; their values play no part.
  int owner_a = 0, owner_b = 0;
  char buf_a[10], buf_b[10];
  auto read_a =
      std::async(std::launch::async, [&] { return pool->get_data(buf_a, 0, 10, &owner_a); });
  auto read_b =
      std::async(std::launch::async, [&] { return pool->get_data(buf_b, 0, 10, &owner_b); });
  ASSERT_TRUE(eventually([&] { return pool->waiting_readers() == 2; }));

  pool->stop_reader(&owner_a);
  ASSERT_TRUE(finishes(read_a, pool));
  // The exception was raised on the reader's thread; get rethrows it here, where message_of can
  // catch it.
  EXPECT_EQ(message_of([&] { read_a.get(); }), "STOP");
  // The stopped read's record is gone; the other read still waits.
  EXPECT_EQ(pool->waiting_readers(), 1);
  EXPECT_TRUE(still_running(read_b));

  auto bytes = pattern(10);
  pool->addData(bytes.data(), 10);
  ASSERT_TRUE(finishes(read_b, pool));
  EXPECT_EQ(read_b.get(), 10);
  EXPECT_EQ(0, std::memcmp(buf_b, bytes.data(), 10));
}

TEST(DataPool, StreamStopRaisesStopWhileAnotherStreamKeepsWaiting) {
  GP<DataPool> pool = new DataPool();
  // Both streams share one pool, so stopping one must not end the other's wait.
  GP<DataPoolByteStream> a = new DataPoolByteStream(pool);
  GP<DataPoolByteStream> b = new DataPoolByteStream(pool);
  char buf_a[16], buf_b[16];
  auto read_a = std::async(std::launch::async, [&] { return a->read(buf_a, 16); });
  auto read_b = std::async(std::launch::async, [&] { return b->read(buf_b, 16); });
  ASSERT_TRUE(eventually([&] { return pool->waiting_readers() == 2; }));

  a->stop();
  ASSERT_TRUE(finishes(read_a, pool));
  EXPECT_EQ(message_of([&] { read_a.get(); }), "STOP");
  EXPECT_TRUE(still_running(read_b));
  EXPECT_EQ(pool->waiting_readers(), 1);

  // The end of data releases the second read with 0 bytes, while the stopped one raised STOP.
  pool->setEof();
  ASSERT_TRUE(finishes(read_b, pool));
  EXPECT_EQ(read_b.get(), 0);
}

// A stop that lands before the read registers as waiting must still end the
// read; the stream's flag covers that window.
TEST(DataPool, StopFlagSetBeforeWaitingEndsTheRead) {
  GP<DataPool> pool = new DataPool();
  std::atomic<bool> flag{true};
  char c;
  // No owner is passed, so the flag alone has to end the wait.
  auto read =
      std::async(std::launch::async, [&] { return pool->get_data(&c, 0, 1, nullptr, &flag); });
  ASSERT_TRUE(finishes(read, pool));
  EXPECT_EQ(message_of([&] { read.get(); }), "STOP");
  EXPECT_EQ(pool->waiting_readers(), 0);
  // Data already there is served whatever the flag says: only waiting stops.
  pool->addData("x", 1);
  // The flag is still set, but the byte is present and no wait is needed.
  EXPECT_EQ(pool->get_data(&c, 0, 1, nullptr, &flag), 1);
}

TEST(DataPool, ReadersFollowAProducerAppendingSmallPieces) {
  const int total = 200000;
  auto bytes = pattern(total, 7);
  GP<DataPool> pool = new DataPool();

  // Readers with different request sizes, through streams and directly.
  std::vector<std::future<std::vector<char>>> readers;
  // The sizes run from one byte at a time to requests larger than a block, which a single read
  // cannot fill.
  for (int chunk : {1, 97, 4096, 100000}) {
    // The lambda copies the GP, so each reader holds the pool itself. got is returned through the
    // future and compared on the main thread.
    readers.push_back(std::async(std::launch::async, [pool, chunk] {
      GP<DataPoolByteStream> stream = new DataPoolByteStream(pool);
      std::vector<char> got;
      std::vector<char> buf(static_cast<size_t>(chunk));
      while (int n = stream->read(buf.data(), chunk))
        got.insert(got.end(), buf.data(), buf.data() + n);
      return got;
    }));
  }
  readers.push_back(std::async(std::launch::async, [pool] {
    // One byte more than the total makes the last request ask at offset 200000, where it has to
    // wait for setEof and then gets 0.
    std::vector<char> got(static_cast<size_t>(total) + 1);
    int pos = 0;
    while (int n = pool->get_data(got.data() + pos, pos, total + 1 - pos)) pos += n;
    got.resize(static_cast<size_t>(pos));
    return got;
  }));

  std::thread producer([&] {
    int at = 0, step = 1;
    while (at < total) {
      int n = std::min(step, total - at);
      pool->addData(bytes.data() + at, n);
      at += n;
      // The pieces grow 1, 14, 27 and so on, then wrap around and stay between 13 and 789 bytes,
      // so that block boundaries are met at varied places.
      step = step % 777 + 13;
      if (at % 16 == 0) std::this_thread::yield();
    }
    // Without this the readers would wait for more after the last byte.
    pool->setEof();
  });
  // Joined before the assertions, because an early return with a joinable std::thread would
  // terminate the program.
  producer.join();
  for (auto& r : readers) {
    ASSERT_TRUE(finishes(r, pool));
    EXPECT_EQ(r.get(), bytes);
  }
  EXPECT_EQ(pool->get_size(), total);
}
