#include "core/GThreads.h"
#include "core/GException.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

TEST(GEvent, AutoResetReleasesOneWaitAndRemembersASetBeforeTheWait) {
  GEvent ev;
  ev.set(); // nobody waits yet: the next wait returns at once
  EXPECT_TRUE(ev.wait(1000));
  EXPECT_FALSE(ev.wait(10)); // reset by the previous wait
  std::atomic<int> woken{0};
  std::thread a([&] {
    ev.wait();
    ++woken;
  });
  std::thread b([&] {
    ev.wait();
    ++woken;
  });
  ev.set();
  while (woken.load() == 0) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(woken.load(), 1); // exactly one waiter released
  ev.set();
  a.join();
  b.join();
  EXPECT_EQ(woken.load(), 2);
}

TEST(GCriticalSection, IsRecursive) {
  GCriticalSection cs;
  GCriticalSectionLock outer(&cs);
  GCriticalSectionLock inner(&cs);
  SUCCEED();
}

namespace {
GEvent done;
std::atomic<int> ran{0};
void entry(void* arg) {
  ran = *static_cast<int*>(arg);
  done.set();
}
void thrower(void*) {
  done.set();
  G_THROW("failure inside a thread");
}
} // namespace

TEST(GThread, RunsEntryAndRefusesASecondThread) {
  int value = 42;
  GThread t;
  ASSERT_EQ(t.create(entry, &value), 0);
  EXPECT_EQ(t.create(entry, &value), -1);
  done.wait();
  EXPECT_EQ(ran.load(), 42);
  t.close();
  GThread u;
  // An exception leaving the entry is reported and ends the thread only.
  ASSERT_EQ(u.create(thrower, nullptr), 0);
  done.wait();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
}
