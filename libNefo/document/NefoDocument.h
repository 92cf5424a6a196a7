// One open document, single page or bundle: maps pages to files, finds each
// file's data, decodes files on threads of their own and reports to the
// attached receivers. Documents are made with create() and kept by a
// process-wide clean-up registry until nobody else holds them.
//
// Ownership
// - The clean-up registry and the callers own a NefoDocument (GP). cleanup()
//   destroys a document that only the registry holds, never on a decoding
//   thread; the destructor stops every decoding and waits for the threads.
// - The document owns its NefoFiles through `files` (URL -> GP). A file
//   owns its includes (GP in `includes`) and knows its parents by plain
//   pointer (a parent outlives the files it includes while it holds them).
// - A file owns its NefoImage (GP); the image points back at the file
//   through its private `owner_file` without owning it. Callers may keep an
//   image after the file is released: it stays valid, only no longer
//   decoded. Outside the model an image's file is reached only through
//   file_of(), which finds it by identity among the files the document still
//   holds (never through the pointer, which may dangle), and a file's state
//   only through NefoFile::get_status(); the flags are the model's own.
// - A file's decoding thread holds the file (`keepalive`, taken by the
//   thread) until decode() returns, and the document counts the thread
//   (thread_started/thread_ended) so the document outlives it.
// - Receivers (NefoDocInterface) are not owned: the port and the receiver
//   registries let either side go first.
// - What "nobody holds it" means is a reference count in two places only,
//   because that is the definition the clean-up pass is built on: cleanup()
//   destroys a document whose only holders are the registry and the pass,
//   and release_unused_pages() drops a page file that nobody but the map and
//   the pass reference, whose image nobody but the file and the pass
//   reference, with no parents, no running decoding and no edited
//   annotations. Every other lifetime is explicit: the GPs above, the
//   thread's `keepalive` and the document's thread count.
//
// Locks (what each guards) and the order in which they may be taken
// - Registry lock (process-wide): the registry list. Taken alone.
// - NefoDocument::lock: `files`. May be held while taking a file's
//   state_mutex, includes_lock or parents_lock (never the other way).
// - NefoDocument::navdir_lock: `navdir`. Taken alone.
// - NefoDocument::threads_mutex: the thread count. Taken alone.
// - NefoFile::state_mutex: flags, data, decode stream, image, keepalive,
//   last error. Never held while calling into the document or receivers.
// - NefoFile::includes_lock, then a child's parents_lock (add_include).
// - NefoImage::lock: the image's layers and texts; a leaf (no other lock is
//   taken while it is held).
// - DataPool: data_lock before readers_lock; leaves under all the above.
// - NefoDocPort::lock and the receiver registry: taken while reporting, with
//   no lock of the document or its files held.
#pragma once

#include "core/GCArray.h"
#include "core/GContainer.h"
#include "core/GThreads.h"
#include "document/GBSTranslator.h"
#include "document/NefoDocInterface.h"
#include "document/NefoFile.h"
#include "document/NefoImage.h"
#include "document/NefoNavDir.h"
#include "io/DataPool.h"

#include <condition_variable>
#include <mutex>

class NefoDocument : public GPEnabled {
public:
  // Builds the document, registers it and runs the clean-up pass. The
  // document is registered only once the returned GP holds it.
  static GP<NefoDocument> create(const GURL& url, const GP<DataPool>& pool);
  ~NefoDocument() override;
  NefoDocument(const NefoDocument&) = delete;
  NefoDocument& operator=(const NefoDocument&) = delete;

  void attach(NefoDocInterface* receiver) { port.attach(receiver); }
  void detach(NefoDocInterface* receiver) { port.detach(receiver); }

  // See GBSTranslator::set_reads_other_files; before the first page is asked for.
  void set_reads_other_files(bool yes) { translator.set_reads_other_files(yes); }
  bool may_read(const GURL& url) { return translator.may_read(url); }
  bool is_bundle() const { return translator.is_bundle(); }
  GURL get_url() const { return translator.get_url(); }
  int get_pages_num();
  int url_to_page(const GURL& url);
  GURL page_to_url(int page);
  GP<NefoNavDir> get_navdir();

  // The page's image, decoding it when needed; receivers hear
  // notify_page_decoded or notify_page_failed when the decoding ends.
  GP<NefoImage> get_page(int page);
  GP<NefoImage> get_image(const GURL& url, NefoFile* requester = nullptr);
  // True when the file is decoded already; otherwise its decoding starts (or
  // waits for data).
  bool request_decode(const GURL& url, NefoFile* requester = nullptr);
  // The file of `url` if the document knows it (never inserts).
  GP<NefoFile> get_file(const GURL& url);
  // The file that made `image`, while this document holds it (null for an
  // image of another document, of a released file or none).
  GP<NefoFile> file_of(const NefoImage* image);
  // The data of a file the receivers promised to supply.
  void set_file_data(const GURL& url, const GP<DataPoolByteStream>& stream);
  bool is_included(const GURL& url, const GURL& u);

  // The whole bundle, with the changed page annotations written back.
  GP<GCArray> get_document_data(bool with_annotations);
  // Stops every decoding; with `wait`, returns once they all ended.
  void stop(bool wait);

  // The clean-up pass: destroys documents nobody holds (never on a decoding
  // thread) and releases decoded pages nobody uses.
  static void cleanup();

private:
  friend class NefoFile;
  // Reports of the files and of the page decoder.
  void notify_chunk_description(const char* text, NefoFile* file);
  void notify_chunk_decoded(const char* chunk_id, NefoFile* file);
  void notify_redisplay(NefoFile* file);
  void notify_error(const char* message, NefoFile* file);
  void notify_decode_progress(const GURL& url, float done);
  void file_done(NefoFile* file);

  // Decoding threads of this document that have not ended yet.
  void thread_started();
  void thread_ended();

  NefoDocument(const GURL& url, const GP<DataPool>& pool);
  void request_data(const GURL& url, bool for_include, const GP<NefoFile>& file);
  GP<NefoFile> check_file(NefoFile* file);
  void adopt_directory(NefoFile* file);
  void release_unused_pages();
  bool releasable(const GP<NefoFile>& file, int max_parents);

  GBSTranslator translator;
  GCriticalSection navdir_lock;
  GP<NefoNavDir> navdir;
  GCriticalSection lock; // guards files
  GMap<GURL, GP<NefoFile>> files;
  NefoDocPort port;

  std::mutex threads_mutex;
  std::condition_variable threads_done;
  int threads = 0;
};
