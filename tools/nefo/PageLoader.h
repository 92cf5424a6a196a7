// Opens a document file through the document model and waits for pages to
// decode on its threads.
#pragma once

#include "document/NefoDocument.h"

#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class PageLoader : public NefoDocInterface {
public:
  // Raises GException when the file cannot be read or opened.
  explicit PageLoader(const std::string& path);
  ~PageLoader() override;

  GP<NefoDocument> document() const { return doc; }
  // The decoded page (from 0); null when its decoding failed, with the
  // library's message in `error` ("EOF" when the data ended early). The
  // page's warnings (NefoImage::get_warnings) are not taken for the error.
  GP<NefoImage> load(int page, std::string& error);
  // The number of pages. A bundle's page list comes with its first page, so
  // that page is decoded first.
  int page_count();

  bool notify_error(const char* message, const GURL& url) override;
  void notify_page_decoded(int page) override;
  void notify_page_failed(int page) override;

private:
  GP<NefoDocument> doc;
  std::mutex mutex;
  std::condition_variable changed;
  std::set<int> decoded, failed;
  std::vector<std::string> errors; // every message reported, in order
};
