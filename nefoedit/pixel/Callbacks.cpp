/*
 * Delivers error reports and progress to whoever listens. Callbacks set for the current thread
 * replace the process-wide functions entirely, so an empty one among them silences its kind of
 * message. Without either, a report goes to stderr and progress is dropped. The kind of the last
 * report is remembered per thread.
 */
#include "pixel/Callbacks.h"

#include "core/GException.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string_view>
#include <utility>

namespace {
std::atomic<Reporter> installed_reporter{nullptr};
std::atomic<ProgressFunction> installed_progress{nullptr};
thread_local GErrorKind last_kind = GErrorKind::Internal;
thread_local ThreadCallbacks* thread_callbacks = nullptr;
} // namespace

ThreadCallbackScope::ThreadCallbackScope(ThreadCallbacks callbacks)
    : own(std::move(callbacks)), previous(thread_callbacks) {
  // Points into this object, so scopes must end on their own thread and in reverse order of
  // creation.
  thread_callbacks = &own;
}

ThreadCallbackScope::~ThreadCallbackScope() {
  thread_callbacks = previous;
}

GErrorKind last_reported_kind() {
  return last_kind;
}

Reporter set_reporter(Reporter reporter) {
  return installed_reporter.exchange(reporter);
}

ProgressFunction set_progress_function(ProgressFunction progress) {
  return installed_progress.exchange(progress);
}

void report(const char* message, const char* source, int line) {
  if (!message) message = "";
  last_kind = message == GException::outofmemory || std::string_view(message) == "Out of memory"
                  ? GErrorKind::OutOfMemory
                  : GErrorKind::Internal;
  if (thread_callbacks) {
    if (thread_callbacks->report) thread_callbacks->report(message, source ? source : "", line);
    return;
  }
  if (Reporter reporter = installed_reporter.load()) {
    reporter(message, source ? source : "", line);
    return;
  }
  std::fprintf(stderr, "%s\n", message);
}

void report(const GException& error) {
  report(error.get_message(), error.get_file(), error.get_line());
  // Has to follow the call above, which sets a kind guessed from the message text alone.
  last_kind = error.kind();
}

std::function<void()> pass_progress(const char* text, int from, int to, int expected,
                                    void* window) {
  expected = std::max(1, expected);
  auto passes = std::make_shared<int>(0);
  // Copies of the returned function share one pass counter, and text is kept as a bare pointer
  // that must outlive them. From 20 to 80 with 3 expected passes, the calls report 40, 60 and 80,
  // and further ones stay at 80.
  return [=] {
    *passes = std::min(*passes + 1, expected);
    report_progress(text, from + (to - from) * *passes / expected, window);
  };
}

void report_progress(const char* text, int percent, void* window) {
  if (thread_callbacks) {
    if (thread_callbacks->progress)
      thread_callbacks->progress(text ? text : "", std::clamp(percent, 0, 100), window);
    return;
  }
  if (ProgressFunction progress = installed_progress.load())
    progress(text ? text : "", std::clamp(percent, 0, 100), window);
}
