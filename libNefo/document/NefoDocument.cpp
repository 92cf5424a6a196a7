/*
 * Keeps one NefoFile per URL and takes a page request from page number to URL to file to decoding
 * thread. request_decode() finds or inserts the file, links it to the file that includes it, and
 * asks for data outside the lock if the file has none; the data come from the translator or,
 * failing that, from a receiver. Decoding threads report back through the notify methods and
 * file_done(), which pass results on to the port and take over a page directory found in the data.
 * cleanup() runs when a document is created and when a file's decoding ends.
 */
#include "document/NefoDocument.h"

#include "document/NefmFile.h"
#include "io/MemoryByteStream.h"

#include <optional>
#include <vector>

namespace {

// The clean-up registry. Never destroyed, so that documents released during
// exit still find it.
struct Registry {
  GCriticalSection lock;
  GList<GP<NefoDocument>> documents;
};

Registry& registry() {
  static auto* r = new Registry();
  return *r;
}

} // namespace

GP<NefoDocument> NefoDocument::create(const GURL& url, const GP<DataPool>& pool) {
  GP<NefoDocument> document = new NefoDocument(url, pool);
  {
    Registry& r = registry();
    GCriticalSectionLock guard(&r.lock);
    r.documents.append(document);
  }
  // The new document outlives this pass: the registry, the pass and `document` hold it, which
  // makes three references where destruction asks for exactly two.
  cleanup();
  return document;
}

NefoDocument::NefoDocument(const GURL& url, const GP<DataPool>& pool) : translator(url, pool) {
  GURL main = translator.get_main_url();
  GString name = main.name();
  // Until a decoded file brings a directory, the document lists just its main file: the directory
  // is read from a text made of that one name.
  MemoryByteStream text(name.c_str(), name.length());
  navdir = new NefoNavDir(text, main.base() + "directory");
}

NefoDocument::~NefoDocument() {
  for (;;) {
    GP<NefoFile> busy;
    {
      GCriticalSectionLock guard(&lock);
      for (GPosition pos = files.firstpos(); pos && !busy; ++pos)
        if (files[pos]->get_flags() & (NefoFile::DECODING | NefoFile::DECODE_THREAD))
          busy = files[pos];
    }
    if (!busy) break;
    // Called without the lock, because the decoding thread takes it in check_file() and would
    // otherwise never get to its end.
    busy->stop_decode(true);
  }
  // Threads of files no longer in the map end too before the document goes.
  std::unique_lock<std::mutex> guard(threads_mutex);
  threads_done.wait(guard, [&] { return threads == 0; });
}

void NefoDocument::thread_started() {
  std::lock_guard<std::mutex> guard(threads_mutex);
  ++threads;
}

void NefoDocument::thread_ended() {
  std::lock_guard<std::mutex> guard(threads_mutex);
  --threads;
  // Notified under the mutex, so the destructor cannot leave its wait and destroy the condition
  // variable while notify_all() still runs.
  threads_done.notify_all();
}

GP<NefoNavDir> NefoDocument::get_navdir() {
  GCriticalSectionLock guard(&navdir_lock);
  return navdir;
}

int NefoDocument::get_pages_num() {
  return get_navdir()->get_pages_num();
}

int NefoDocument::url_to_page(const GURL& url) {
  return get_navdir()->url_to_page(url);
}

GURL NefoDocument::page_to_url(int page) {
  return get_navdir()->page_to_url(page);
}

GP<NefoFile> NefoDocument::get_file(const GURL& url) {
  GCriticalSectionLock guard(&lock);
  GPosition pos = files.contains(url);
  return pos ? files[pos] : GP<NefoFile>();
}

GP<NefoFile> NefoDocument::file_of(const NefoImage* image) {
  if (!image) return nullptr;
  // Found by identity, never through the pointer: the file may be gone.
  const NefoFile* owner = image->owner_file.load();
  GCriticalSectionLock guard(&lock);
  for (GPosition pos = files.firstpos(); pos; ++pos)
    if (files[pos].get() == owner) return files[pos];
  return nullptr;
}

GP<NefoImage> NefoDocument::get_page(int page) {
  return get_image(page_to_url(page), nullptr);
}

GP<NefoImage> NefoDocument::get_image(const GURL& url, NefoFile* requester) {
  GP<NefoFile> file = get_file(url);
  if (!file || !(file->get_flags() & NefoFile::DECODE_OK)) request_decode(url, requester);
  // Looked up again: the request may have inserted the file or, for a bundle entry that would not
  // open, removed it, and then the result is null. The image may still be filling while the caller
  // holds it.
  file = get_file(url);
  return file ? file->get_image() : GP<NefoImage>();
}

bool NefoDocument::request_decode(const GURL& url, NefoFile* requester) {
  GP<NefoFile> file;
  bool created = false;
  {
    // Lookup and insertion share one lock, so two threads asking for a new URL end up with the
    // same file.
    GCriticalSectionLock guard(&lock);
    GPosition pos = files.contains(url);
    if (pos) {
      file = files[pos];
    } else {
      file = new NefoFile(url, this);
      files[url] = file;
      created = true;
    }
  }
  if (requester) {
    try {
      // Linked before this call starts any decoding, so that an include that would close a circle
      // is refused first. Only an entry made by this call is taken out again.
      requester->add_include(file);
    } catch (const GException&) {
      if (created) {
        GCriticalSectionLock guard(&lock);
        files.del(url);
      }
      throw;
    }
  }
  bool ask_data = false;
  // request() tells just one of several callers to fetch the data; the others get false and share
  // the delivery.
  if (file->request(ask_data)) return true;
  if (ask_data) request_data(url, requester != nullptr, file);
  return false;
}

void NefoDocument::request_data(const GURL& url, bool for_include, const GP<NefoFile>& file) {
  GP<DataPoolByteStream> stream;
  std::optional<GException> unopened_because;
  try {
    stream = translator.get_stream(url);
  } catch (const GException& ex) {
    if (translator.is_bundle()) {
      GCriticalSectionLock guard(&lock);
      files.del(url);
    }
    // An include that cannot be opened is reported and the page goes on.
    const bool unopened = ex.is(GErrorKind::NotFound) || ex.is(GErrorKind::InputOutput);
    // A page that is not found fails here with its exception, while an include with the same error
    // goes on to the receivers. Marking the file failed first wakes whoever waits for it.
    if (!(for_include && unopened)) {
      file->data_unavailable();
      throw;
    }
    port.notify_error(ex.get_message(), url);
    unopened_because = ex;
  }
  if (stream) {
    set_file_data(url, stream);
    file->set_data(stream); // also when the map no longer holds the file
    return;
  }
  // True is a promise to deliver through set_file_data() later; until then the file stays in the
  // waiting state.
  if (!port.request_data(url)) {
    // Nobody supplies the data: the file fails and its waiters wake.
    file->data_unavailable(unopened_because ? &*unopened_because : nullptr);
    if (!for_include) {
      int page = url_to_page(url);
      if (page >= 0) port.notify_page_failed(page);
    }
  }
}

void NefoDocument::set_file_data(const GURL& url, const GP<DataPoolByteStream>& stream) {
  GP<NefoFile> file = get_file(url);
  if (file) file->set_data(stream);
}

bool NefoDocument::is_included(const GURL& url, const GURL& u) {
  GP<NefoFile> file = get_file(url);
  if (!file) G_THROW("Nothing is known about URL '" + url.get_string() + "'.");
  return file->contains_url(u);
}

GP<NefoFile> NefoDocument::check_file(NefoFile* file) {
  if (!file) G_THROW("Internal error: ZERO ID passed as input.");
  GP<NefoFile> known = get_file(file->get_url());
  // Compared by identity: a file that was dropped from the map, or replaced by another under its
  // URL, may not report.
  if (known.get() != file)
    G_THROW("Internal error: Don't know anything about file '" + file->get_url().get_string() +
            "'.");
  return known;
}

void NefoDocument::adopt_directory(NefoFile* file) {
  GP<NefoNavDir> dir = file->get_image()->get_directory();
  // A directory without pages is ignored, and so is one that leaves out the
  // page that carries it (damaged): taken, it would leave that page without
  // a number, and its decoding would end without a word to its waiters.
  if (!dir || dir->get_pages_num() <= 0 || dir->url_to_page(file->get_url()) < 0) return;
  GCriticalSectionLock guard(&navdir_lock);
  navdir = dir;
}

void NefoDocument::notify_chunk_description(const char* text, NefoFile* file) {
  check_file(file);
  port.notify_status(text, file->get_url());
}

void NefoDocument::notify_chunk_decoded(const char* chunk_id, NefoFile* file) {
  check_file(file);
  // Done before the report, so a receiver that asks for page numbers on hearing it already gets
  // the new directory.
  adopt_directory(file);
  if (chunk_id && *chunk_id) port.notify_chunk_decoded(chunk_id, file->get_url());
}

void NefoDocument::notify_redisplay(NefoFile* file) {
  check_file(file);
  port.notify_redisplay(file->get_url());
}

void NefoDocument::notify_error(const char* message, NefoFile* file) {
  check_file(file);
  port.notify_error(message, file->get_url());
}

void NefoDocument::notify_decode_progress(const GURL& url, float done) {
  port.notify_decode_progress(url, done);
}

void NefoDocument::file_done(NefoFile* file) {
  cleanup();
  check_file(file);
  adopt_directory(file);
  int page = url_to_page(file->get_url());
  // A file outside the directory, such as an include, ends without a page report.
  if (page < 0) return;
  if (file->get_flags() & NefoFile::DECODE_FAILED) {
    // A decoding ended by a stop is not a failure of the page.
    if (!file->was_stopped()) port.notify_page_failed(page);
  } else {
    port.notify_page_decoded(page);
  }
}

GP<GCArray> NefoDocument::get_document_data(bool with_annotations) {
  if (!translator.is_bundle())
    G_THROW("Internal error: This function may be used ONLY with Nefm documents.");
  GP<DataPool> pool = translator.get_pool();
  if (!pool->is_eof()) G_THROW("The Nefm data stream has not been fully received yet.");
  DataPoolByteStream whole(pool);
  if (!with_annotations) {
    int size = pool->get_size();
    GP<GCArray> bytes = new GCArray(size);
    if (whole.readall(bytes->data(), size) != size) G_THROW_KIND(EndOfData, "EOF");
    return bytes;
  }
  GP<NefmFile> bundle = new NefmFile();
  bundle->read(whole);
  GP<NefmDir0> dir = bundle->get_dir();
  for (GPosition pos = dir->get_files().firstpos(); pos; ++pos) {
    GString name = dir->get_files()[pos]->name;
    GURL u = translator.name_to_url(name);
    GP<NefoFile> file;
    {
      GCriticalSectionLock guard(&lock);
      GPosition p = files.contains(u);
      if (p) file = files[p];
    }
    // get_data() throws without ALL_DATA, so pages that were not decoded keep the bytes of the
    // bundle.
    if (file && (file->get_flags() & NefoFile::ALL_DATA) && file->get_image()->annotations_changed)
      bundle->set_file(name, file->get_data(true));
  }
  return bundle->write();
}

void NefoDocument::stop(bool wait) {
  std::vector<GP<NefoFile>> all;
  {
    GCriticalSectionLock guard(&lock);
    for (GPosition pos = files.firstpos(); pos; ++pos) all.push_back(files[pos]);
  }
  // All are asked to stop before the first wait, so they wind down side by side. With `wait`, a
  // call from a decoding thread of this document would wait for itself.
  for (const GP<NefoFile>& f : all) f->stop_decode(false);
  if (!wait) return;
  for (;;) {
    GP<NefoFile> busy;
    {
      GCriticalSectionLock guard(&lock);
      for (GPosition pos = files.firstpos(); pos && !busy; ++pos)
        if (files[pos]->get_flags() & (NefoFile::DECODING | NefoFile::DECODE_THREAD))
          busy = files[pos];
    }
    if (!busy) break;
    busy->stop_decode(true);
  }
}

bool NefoDocument::releasable(const GP<NefoFile>& file, int max_parents) {
  // Held by the map and by the caller's reference only.
  if (file->get_count() > 2) return false;
  // The file's own reference and `image` make two; a third means a caller still uses the image.
  GP<NefoImage> image = file->get_image();
  if (image->get_count() > 2 || image->annotations_changed) return false;
  if (file->get_flags() & (NefoFile::DECODING | NefoFile::DECODE_THREAD)) return false;
  return file->get_parents_num() <= max_parents;
}

void NefoDocument::release_unused_pages() {
  GP<NefoNavDir> dir = get_navdir();
  for (int page = 0; page < dir->get_pages_num(); ++page) {
    GURL url = dir->page_to_url(page);
    std::vector<GP<NefoFile>> todo;
    {
      GCriticalSectionLock guard(&lock);
      GPosition pos = files.contains(url);
      if (pos) todo.push_back(files[pos]);
    }
    while (!todo.empty()) {
      GP<NefoFile> file = todo.back();
      todo.pop_back();
      GList<GP<NefoFile>> children;
      {
        GCriticalSectionLock guard(&lock);
        GPosition pos = files.contains(file->get_url());
        // Checked again for every file, since the lock was released after it was queued and it may
        // have gained a user or a new parent.
        if (!pos || files[pos].get() != file.get() || !releasable(file, 1)) continue;
        children = file->get_includes();
        files.del(pos);
      }
      file = nullptr; // destroyed here: its includes lose a parent
      for (GPosition p = children.firstpos(); p; ++p) todo.push_back(children[p]);
      children.empty();
    }
  }
}

void NefoDocument::cleanup() {
  Registry& r = registry();
  std::vector<GP<NefoDocument>> doomed, alive;
  {
    GCriticalSectionLock guard(&r.lock);
    // The destructor waits for decoding threads and could wait for the very thread it runs on.
    bool may_destroy = !NefoFile::on_decoding_thread();
    for (GPosition pos = r.documents.firstpos(); pos;) {
      GPosition next = pos;
      ++next;
      GP<NefoDocument> doc = r.documents[pos];
      if (may_destroy && doc->get_count() == 2) { // the registry and `doc`
        doomed.push_back(doc);
        r.documents.del(pos);
      } else {
        alive.push_back(doc);
      }
      pos = next;
    }
  }
  // Destroyed outside the registry's lock: destruction waits for threads.
  doomed.clear();
  for (const GP<NefoDocument>& doc : alive) doc->release_unused_pages();
}
