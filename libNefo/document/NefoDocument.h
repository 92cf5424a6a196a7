// One open document, single page or bundle: maps pages to files, finds each
// file's data, decodes files on threads of their own and reports to the
// attached receivers. Documents are made with create() and kept by a
// process-wide clean-up registry until nobody else holds them.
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
  // The data of a file the receivers promised to supply.
  void set_file_data(const GURL& url, const GP<DataPoolByteStream>& stream);
  bool is_included(const GURL& url, const GURL& u);

  // The whole bundle, with the changed page annotations written back.
  GP<GCArray> get_document_data(bool with_annotations);
  // Stops every decoding; with `wait`, returns once they all ended.
  void stop(bool wait);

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

  // The clean-up pass: destroys documents nobody holds (never on a decoding
  // thread) and releases decoded pages nobody uses.
  static void cleanup();

private:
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
