// A recording receiver and document helpers for the document-model tests.
#pragma once

#include "TestDocs.h"
#include "document/NefoDocument.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testdocs {

// Turns each callback into one line of text, kept in order of arrival, so that tests can ask which
// events happened. The notifications that return a value give false, so this receiver never
// accepts one and a port goes on to the next. Callbacks and queries may come from different
// threads; one mutex guards the list.
class Recorder : public NefoDocInterface {
public:
  bool request_data(const GURL& url) override {
    add("data " + std::string(url.c_str()));
    return false;
  }
  bool notify_error(const char* message, const GURL&) override {
    add(std::string("error ") + message);
    return false;
  }
  bool notify_status(const char* text, const GURL&) override {
    add(std::string("status ") + text);
    return false;
  }
  bool notify_redisplay(const GURL&) override {
    add("redisplay");
    return false;
  }
  void notify_chunk_decoded(const char* id, const GURL&) override {
    add(std::string("chunk ") + id);
  }
  void notify_page_decoded(int page) override { add("decoded " + std::to_string(page)); }
  void notify_page_failed(int page) override { add("failed " + std::to_string(page)); }

  // Waits (up to 10 s) until an event starting with `prefix` was recorded.
  bool wait_for(const std::string& prefix) {
    std::unique_lock<std::mutex> guard(mutex);
    // The condition is tested before sleeping, so an event recorded earlier counts as well and
    // cannot be missed.
    return cond.wait_for(guard, std::chrono::seconds(10), [&] { return has_locked(prefix); });
  }
  bool has(const std::string& prefix) {
    std::lock_guard<std::mutex> guard(mutex);
    return has_locked(prefix);
  }
  int count(const std::string& prefix) {
    std::lock_guard<std::mutex> guard(mutex);
    int n = 0;
    // rfind with position 0 matches only at the start. "decoded 1" therefore also counts "decoded
    // 12".
    for (const std::string& e : events) n += e.rfind(prefix, 0) == 0;
    return n;
  }
  std::string all() {
    std::lock_guard<std::mutex> guard(mutex);
    std::string s;
    for (const std::string& e : events) s += e + "\n";
    return s;
  }

private:
  std::mutex mutex;
  std::condition_variable cond;
  std::vector<std::string> events;
  void add(const std::string& e) {
    std::lock_guard<std::mutex> guard(mutex);
    events.push_back(e);
    // Wakes all waiters, since each may be waiting for a different prefix.
    cond.notify_all();
  }
  // The caller must hold the mutex. It is not recursive, so wait_for could not use has() in its
  // condition.
  bool has_locked(const std::string& prefix) {
    for (const std::string& e : events)
      if (e.rfind(prefix, 0) == 0) return true;
    return false;
  }
};

// Without eof the pool stays open, and a test can add the rest of the data later.
inline GP<DataPool> make_pool(const std::string& bytes, bool eof = true) {
  GP<DataPool> pool = new DataPool();
  if (!bytes.empty()) pool->addData(bytes.data(), static_cast<int>(bytes.size()));
  if (eof) pool->setEof();
  return pool;
}

// Polls every millisecond for states that no recorded event announces. Gives false after ten
// seconds, so a hanging test fails instead of blocking.
inline bool eventually(const std::function<bool()>& condition) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

} // namespace testdocs
