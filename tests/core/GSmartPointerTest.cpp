/*
 * Checks when counted objects die, that counts stay exact under threads, and that a shared GCArray
 * is separated before a write. Tracked objects report their lifetime through a counter owned by
 * the test, which therefore has to outlive them. Holders of a GCArray share one buffer until
 * make_unique gives the holder passed in a copy of its own.
 */
#include "core/GSmartPointer.h"
#include "core/GCArray.h"
#include "core/GException.h"
#include "core/GThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

struct Tracked : GPEnabled {
  explicit Tracked(std::atomic<int>* alive) : alive(alive) { ++*alive; }
  ~Tracked() override { --*alive; }
  std::atomic<int>* alive;
};

} // namespace

TEST(GP, LastReferenceDestroysTheObject) {
  std::atomic<int> alive{0};
  {
    GP<Tracked> a = new Tracked(&alive);
    EXPECT_EQ(a->get_count(), 1);
    GP<Tracked> b = a;
    EXPECT_EQ(a->get_count(), 2);
    b = nullptr;
    EXPECT_EQ(alive, 1);
    a = a; // self-assignment keeps the object
    EXPECT_EQ(alive, 1);
    // A holder of the base type counts too: it alone keeps the object alive once a lets go, and
    // destroys it at the end of the block.
    GP<GPEnabled> base = a;
    a = nullptr;
    EXPECT_EQ(alive, 1);
  }
  EXPECT_EQ(alive, 0);
}

TEST(GP, CountsStayExactAcrossThreads) {
  std::atomic<int> alive{0};
  GP<Tracked> shared = new Tracked(&alive);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([shared] {
      for (int i = 0; i < 20000; ++i) {
        GP<Tracked> copy = shared;
        GP<Tracked> other;
        other = copy;
      }
    });
  // The closures hold copies of shared, so the count can be back at 1 only after the threads have
  // ended.
  for (auto& t : threads) t.join();
  EXPECT_EQ(shared->get_count(), 1);
  shared = nullptr;
  EXPECT_EQ(alive, 0);
}

TEST(GPEnabled, DestroyingAReferencedObjectRaises) {
  struct Plain : GPEnabled {};
  Plain* p = new Plain;
  p->ref();
  try {
    p->destroy();
    FAIL() << "no exception";
  } catch (const GException& ex) {
    EXPECT_STREQ(ex.get_message(), "Suspicious destruction of referenced GPEnabled object");
  }
  try {
    // A delete expression frees the memory even when the destructor throws, so p must not be used
    // after this. The refused destroy() left it intact.
    delete p;
    FAIL() << "no exception";
  } catch (const GException& ex) {
    EXPECT_STREQ(ex.get_message(), "Suspicious destruction of referenced GPEnabled object");
  }
}

TEST(GCArray, ResizeTouchAndCopyOnWrite) {
  GP<GCArray> a = new GCArray("abc", 3);
  // The argument is the highest index, not a size: resize(5) gives 6 bytes and touch(9) gives 10.
  a->resize(5);
  EXPECT_EQ(a->size(), 6);
  EXPECT_EQ(std::string(a->data(), 3), "abc");
  EXPECT_EQ(a->data()[5], 0);
  a->touch(9);
  EXPECT_EQ(a->size(), 10);
  try {
    a->touch(-1);
    FAIL();
  } catch (const GException& ex) {
    EXPECT_STREQ(ex.get_message(), "Index may not be negative.");
  }
  GP<GCArray> b = a;
  GCArray::make_unique(b);
  EXPECT_NE(a.get(), b.get());
  b->data()[0] = 'X';
  EXPECT_EQ(a->data()[0], 'a');
  GCArray* before = b;
  GCArray::make_unique(b); // sole holder: no copy
  EXPECT_EQ(before, b.get());
}
