/*
 * Implements events as a flag guarded by a mutex, and threads that run detached and report
 * escaping exceptions to standard error.
 */
#include "core/GThreads.h"

#include "core/GException.h"

#include <chrono>
#include <cstdio>
#include <system_error>

void GEvent::set() {
  {
    std::lock_guard<std::mutex> hold(mutex);
    signalled = true;
  }
  cond.notify_one();
}

void GEvent::wait() {
  std::unique_lock<std::mutex> hold(mutex);
  // The predicate covers a set() made before the wait and ignores spurious wake-ups.
  cond.wait(hold, [this] { return signalled; });
  // Cleared under the lock, so one waiter consumes the signal; two set() calls before a wait count
  // once.
  signalled = false;
}

bool GEvent::wait(int milliseconds) {
  std::unique_lock<std::mutex> hold(mutex);
  if (!cond.wait_for(hold, std::chrono::milliseconds(milliseconds), [this] { return signalled; }))
    return false;
  signalled = false;
  return true;
}

int GThread::create(Entry e, void* a) {
  if (started) return -1;
  try {
    // The thread gets its own copies of e and a, so it never touches this object, which may be
    // closed first.
    std::thread thread(&GThread::start, e, a);
    thread.detach();
  } catch (const std::system_error&) {
    return -1;
  }
  entry = e;
  arg = a;
  started = true;
  return 0;
}

void GThread::close() {
  started = false;
  entry = nullptr;
  arg = nullptr;
}

// Nothing may leave a library thread: failures are reported and the thread
// ends on its own while the process goes on.
void GThread::start(Entry entry, void* arg) {
  try {
    entry(arg);
  } catch (const GException& ex) {
    ex.perror();
    std::fprintf(stderr, "GThreads: uncaught exception.\n");
  } catch (...) {
    std::fprintf(stderr, "GThreads: unrecognized uncaught exception.\n");
  }
}
