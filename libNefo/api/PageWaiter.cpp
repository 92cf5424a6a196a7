#include "api/PageWaiter.h"

#include "api/FailureMessage.h"

namespace {

// The kind of error that failed a page's include (found through the
// includes of includes): the page itself ends with a stop of its own.
GErrorKind include_failure(const GP<NefoFile>& file, int depth = 0) {
  if (file && depth < 32) {
    GList<GP<NefoFile>> includes = file->get_includes();
    for (GPosition pos = includes.firstpos(); pos; ++pos) {
      const GP<NefoFile>& include = includes[pos];
      if (!include->get_status().failed) continue;
      const GException error = include->get_decode_error();
      return error.is(GErrorKind::Stopped) ? include_failure(include, depth + 1) : error.kind();
    }
  }
  return GErrorKind::CorruptData;
}

} // namespace

// The waiter's mutex is never held while calling into the document: the
// document's threads take it when they report, holding locks of their own.
bool PageWaiter::load(NefoDocument& doc, int page, const std::function<void(float)>& progress,
                      GP<NefoImage>& image, GException& error) {
  const GURL url = doc.page_to_url(page);
  {
    std::lock_guard<std::mutex> guard(mutex);
    if (failed.count(page) && failures.count(page)) {
      error = failures[page].error;
      image = failures[page].partial;
      return false;
    }
    watched = url;
    done = -1;
    reported.clear();
    // What an earlier decoding of the page told is not about this one (the
    // clean-up pass may have released the page since).
    decoded.erase(page);
    failed.erase(page);
  }
  image = doc.get_page(page);
  // A page decoded already is not decoded again, and nothing is told.
  if (GP<NefoFile> file = doc.file_of(image.get())) {
    const NefoFile::Status status = file->get_status();
    if (status.decoded && !status.decoding) {
      std::lock_guard<std::mutex> guard(mutex);
      watched = GURL();
      return true;
    }
  }
  std::unique_lock<std::mutex> guard(mutex);
  float shown = -1;
  for (;;) {
    changed.wait(guard, [&] { return decoded.count(page) || failed.count(page) || done != shown; });
    if (decoded.count(page) || failed.count(page)) break;
    shown = done;
    if (progress) {
      guard.unlock();
      progress(shown);
      guard.lock();
    }
  }
  watched = GURL();
  if (decoded.count(page)) return true;
  const std::vector<std::string> told = reported;
  guard.unlock();
  GP<NefoFile> file = doc.get_file(doc.page_to_url(page));
  error = file ? file->get_decode_error() : GException(GErrorKind::EndOfData, "EOF");
  // The report names the cause (an include's failure ends the page with a
  // stop of its own).
  const std::string message = failure_message(told, image.get());
  if (!message.empty()) {
    GErrorKind kind = error.is(GErrorKind::Stopped) ? include_failure(file) : error.kind();
    error = GException(kind, message.c_str());
  }
  guard.lock();
  failures[page] = {error, image};
  return false;
}

bool PageWaiter::notify_error(const char* message, const GURL&) {
  std::lock_guard<std::mutex> guard(mutex);
  reported.emplace_back(message ? message : "");
  return false;
}

void PageWaiter::notify_page_decoded(int page) {
  std::lock_guard<std::mutex> guard(mutex);
  decoded.insert(page);
  changed.notify_all();
}

void PageWaiter::notify_page_failed(int page) {
  std::lock_guard<std::mutex> guard(mutex);
  failed.insert(page);
  changed.notify_all();
}

void PageWaiter::notify_decode_progress(const GURL& url, float value) {
  std::lock_guard<std::mutex> guard(mutex);
  if (url != watched) return;
  done = value;
  changed.notify_all();
}
