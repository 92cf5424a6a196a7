#include "pixel/Callbacks.h"

#include "core/GException.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {
std::atomic<Reporter> installed_reporter{nullptr};
std::atomic<ProgressFunction> installed_progress{nullptr};
} // namespace

Reporter set_reporter(Reporter reporter) {
  return installed_reporter.exchange(reporter);
}

ProgressFunction set_progress_function(ProgressFunction progress) {
  return installed_progress.exchange(progress);
}

void report(const char* message, const char* source, int line) {
  if (!message) message = "";
  if (Reporter reporter = installed_reporter.load()) {
    reporter(message, source ? source : "", line);
    return;
  }
  std::fprintf(stderr, "%s\n", message);
}

void report(const GException& error) {
  report(error.get_message(), error.get_file(), error.get_line());
}

void report_progress(const char* text, int percent, void* window) {
  if (ProgressFunction progress = installed_progress.load())
    progress(text ? text : "", std::clamp(percent, 0, 100), window);
}
