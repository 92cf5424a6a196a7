// Threads, recursive locks and auto-reset events.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

// A recursive lock that does nothing while it is not active, so that static
// locks may be used before their initialiser or after their finaliser ran.
class GCriticalSection {
public:
  GCriticalSection() { active = true; }
  ~GCriticalSection() { active = false; }
  GCriticalSection(const GCriticalSection&) = delete;
  GCriticalSection& operator=(const GCriticalSection&) = delete;

  void lock() {
    if (active) mutex.lock();
  }
  void unlock() {
    if (active) mutex.unlock();
  }

private:
  std::recursive_mutex mutex;
  volatile bool active = false;
};

// Scoped holder: locks on entry and unlocks on every exit.
class GCriticalSectionLock {
public:
  explicit GCriticalSectionLock(GCriticalSection* section) : section(section) {
    if (section) section->lock();
  }
  ~GCriticalSectionLock() {
    if (section) section->unlock();
  }
  GCriticalSectionLock(const GCriticalSectionLock&) = delete;
  GCriticalSectionLock& operator=(const GCriticalSectionLock&) = delete;

private:
  GCriticalSection* section;
};

// An auto-reset event, created non-signalled: `set` releases exactly one
// waiter, or the next thread to wait when nobody waits.
class GEvent {
public:
  void set();
  void wait();
  // Waits at most `milliseconds`; returns whether the event was set.
  bool wait(int milliseconds);

private:
  std::mutex mutex;
  std::condition_variable cond;
  bool signalled = false;
};

// An operating-system thread running `entry(arg)`.
class GThread {
public:
  using Entry = void (*)(void*);

  GThread() = default;
  ~GThread() { close(); }
  GThread(const GThread&) = delete;
  GThread& operator=(const GThread&) = delete;

  // Starts the thread; 0 on success, -1 when the system refuses or when this
  // object already has a thread.
  int create(Entry entry, void* arg);
  // Forgets the thread without waiting for it or stopping it.
  void close();
  bool is_running() const { return started; }

private:
  bool started = false;
  Entry entry = nullptr;
  void* arg = nullptr;
  static void start(Entry entry, void* arg);
};
