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
#include <vector>

class PageWaiter : public NefoDocInterface {
public:
  // Requests the page and blocks until its decoding ended; calls `progress`
  // on this thread as the page's data are decoded. True with the image when
  // the page decoded. Otherwise false with the failure: its message is the
  // first the document reported that is not one of the page's warnings (or
  // the page file's own error, for data that end early, which are not
  // reported), and `image` is the page as far as it was decoded (null when
  // there is none).
  bool load(NefoDocument& doc, int page, const std::function<void(float)>& progress,
            GP<NefoImage>& image, GException& error);

  bool notify_error(const char* message, const GURL& url) override;
  void notify_page_decoded(int page) override;
  void notify_page_failed(int page) override;
  void notify_decode_progress(const GURL& url, float done) override;

private:
  std::mutex mutex;
  std::condition_variable changed;
  std::set<int> decoded, failed;
  // How each failed page ended: asked for again, it fails with the same
  // words (its reports are not given twice).
  struct Failure {
    GException error;
    GP<NefoImage> partial;
  };
  std::map<int, Failure> failures;
  std::vector<std::string> reported; // while a page is loaded
  GURL watched;
  float done = -1;
};
