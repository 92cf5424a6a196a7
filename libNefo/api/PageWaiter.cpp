#include "api/PageWaiter.h"

GP<NefoImage> PageWaiter::load(NefoDocument& doc, int page,
                               const std::function<void(float)>& progress, GException& error) {
  {
    std::lock_guard<std::mutex> guard(mutex);
    if (failed.count(page) && page_errors.count(page)) {
      error = page_errors[page];
      return nullptr;
    }
    watched = doc.page_to_url(page);
    done = -1;
    first_error.clear();
  }
  GP<NefoImage> image = doc.get_page(page);
  std::unique_lock<std::mutex> guard(mutex);
  float reported = -1;
  for (;;) {
    changed.wait(guard,
                 [&] { return decoded.count(page) || failed.count(page) || done != reported; });
    if (decoded.count(page) || failed.count(page)) break;
    reported = done;
    if (progress) {
      guard.unlock();
      progress(reported);
      guard.lock();
    }
  }
  watched = GURL();
  if (decoded.count(page)) return image;
  GP<NefoFile> file = doc.get_file(doc.page_to_url(page));
  error = file ? file->get_decode_error() : GException(GErrorKind::EndOfData, "EOF");
  // The first report names the cause (an include's failure ends the page
  // with a stop of its own).
  if (!first_error.empty()) {
    GErrorKind kind = error.is(GErrorKind::Stopped) ? GErrorKind::CorruptData : error.kind();
    error = GException(kind, first_error.c_str());
  }
  page_errors[page] = error;
  return nullptr;
}

bool PageWaiter::notify_error(const char* message, const GURL&) {
  std::lock_guard<std::mutex> guard(mutex);
  if (first_error.empty() && message) first_error = message;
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
