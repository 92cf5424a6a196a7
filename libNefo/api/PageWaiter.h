// Waits on the document model's threads for pages to decode, and hands the
// decoding progress over to the waiting thread.
#pragma once

#include "document/NefoDocument.h"

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>

class PageWaiter : public NefoDocInterface {
public:
  // Requests the page and blocks until its decoding ended; calls `progress`
  // on this thread as the page's data are decoded. Returns the image, or
  // null with the first message the document reported (or the page file's
  // own error, for data that end early, which are not reported).
  GP<NefoImage> load(NefoDocument& doc, int page, const std::function<void(float)>& progress,
                     GException& error);

  bool notify_error(const char* message, const GURL& url) override;
  void notify_page_decoded(int page) override;
  void notify_page_failed(int page) override;
  void notify_decode_progress(const GURL& url, float done) override;

private:
  std::mutex mutex;
  std::condition_variable changed;
  std::set<int> decoded, failed;
  // The error each failed page ended with: asked for again, it fails with
  // the same words (its reports are not given twice).
  std::map<int, GException> page_errors;
  std::string first_error;
  GURL watched;
  float done = -1;
};
