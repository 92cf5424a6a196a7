/*
 * Reads a file whole into a data pool, opens a document on it and turns the document's callbacks
 * into a blocking load. The notify methods record results under the mutex, and load waits until
 * its page is among the decoded or the failed ones.
 */
#include "PageLoader.h"

#include "io/GOS.h"
#include "io/StdioByteStream.h"

PageLoader::PageLoader(const std::string& path) {
  GP<DataPool> pool = new DataPool();
  {
    StdioByteStream file(path.c_str(), "rb");
    char buffer[65536];
    int got;
    while ((got = file.read(buffer, sizeof(buffer))) > 0) pool->addData(buffer, got);
  }
  pool->setEof();
  GURL url = GOS::file_to_url(GOS::absolute_path(path.c_str()));
  doc = NefoDocument::create(url, pool);
  doc->attach(this);
}

PageLoader::~PageLoader() {
  if (doc) {
    doc->detach(this);
    doc->stop(true);
  }
}

GP<NefoImage> PageLoader::load(int page, std::string& error) {
  GP<NefoImage> image = doc->get_page(page);
  std::unique_lock<std::mutex> guard(mutex);
  // Results stay in the sets, so a page that finished before this wait, or is loaded again,
  // returns at once.
  changed.wait(guard, [&] { return decoded.count(page) || failed.count(page); });
  if (decoded.count(page)) return image;
  // The failure is the first message that is not one of the page's warnings;
  // data that end early are kept by the page's file, not reported.
  GList<GString> warnings;
  if (image) warnings = image->get_warnings();
  error.clear();
  // The messages of all pages share this list and are not cleared between loads.
  for (const std::string& message : errors) {
    bool warning = false;
    for (GPosition pos = warnings.firstpos(); pos && !warning; ++pos)
      warning = message == warnings[pos].c_str();
    if (!warning) {
      error = message;
      break;
    }
  }
  // Reached with no text when nothing but warnings was reported.
  if (error.empty())
    if (GP<NefoFile> file = doc->get_file(doc->page_to_url(page)))
      error = file->get_decode_error().get_message();
  return nullptr;
}

int PageLoader::page_count() {
  std::string ignored;
  // Called for its wait alone; the count is read even if the page failed.
  load(0, ignored);
  return doc->get_pages_num();
}

bool PageLoader::notify_error(const char* message, const GURL&) {
  std::lock_guard<std::mutex> guard(mutex);
  errors.emplace_back(message ? message : "");
  return false;
}

void PageLoader::notify_page_decoded(int page) {
  std::lock_guard<std::mutex> guard(mutex);
  decoded.insert(page);
  changed.notify_all();
}

void PageLoader::notify_page_failed(int page) {
  std::lock_guard<std::mutex> guard(mutex);
  failed.insert(page);
  changed.notify_all();
}
