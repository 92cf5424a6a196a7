// The two callbacks through which the compression library talks to its
// user: the reporter receives error messages, the progress function the
// state of a long conversion. Both are process-wide, unless the calling
// thread has callbacks of its own (ThreadCallbackScope): conversions that run
// side by side each keep their reports apart that way.
#pragma once

#include <functional>

class GException;

// message, source (a file or module name), line.
using Reporter = void (*)(const char* message, const char* source, int line);
// text, percent done (0..100), the caller's progress window (opaque).
using ProgressFunction = void (*)(const char* text, int percent, void* window);

// Installs a reporter (or none) and returns the previous one.
Reporter set_reporter(Reporter reporter);
// Installs a progress function (or none) and returns the previous one.
ProgressFunction set_progress_function(ProgressFunction progress);

// Callbacks of one thread, taking the place of the process-wide ones for the
// reports and progress made on that thread while the scope lives. An empty
// function drops what it would receive.
struct ThreadCallbacks {
  std::function<void(const char* message, const char* source, int line)> report;
  std::function<void(const char* text, int percent, void* window)> progress;
};

class ThreadCallbackScope {
public:
  explicit ThreadCallbackScope(ThreadCallbacks callbacks);
  ~ThreadCallbackScope();
  ThreadCallbackScope(const ThreadCallbackScope&) = delete;
  ThreadCallbackScope& operator=(const ThreadCallbackScope&) = delete;

private:
  ThreadCallbacks own;
  ThreadCallbacks* previous;
};

// Hands a message to the thread's or the installed reporter; without one the message goes to
// standard error (the library never ends the process).
void report(const char* message, const char* source, int line);
void report(const GException& error);
// The kind of the last error reported on this thread (Internal for a bare
// message, which has none).
enum class GErrorKind : unsigned char;
GErrorKind last_reported_kind();
// Calls the thread's or the installed progress function, if any; percent is clamped to 0..100.
void report_progress(const char* text, int percent, void* window);
// For work done in passes: each call of the result (and of its copies,
// which share the count) reports `text` (which must outlive them) with the
// progress moved from `from` towards `to` percent, reached at the
// `expected`-th pass.
std::function<void()> pass_progress(const char* text, int from, int to, int expected, void* window);
