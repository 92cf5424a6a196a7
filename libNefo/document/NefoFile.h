// One file of a document (a page or a file that pages include): its decoded
// image, the window of data it is decoded from, the thread that decodes it,
// and the files it includes and that include it.
#pragma once

#include "core/GCArray.h"
#include "core/GContainer.h"
#include "core/GThreads.h"
#include "document/NefoDecoder.h"
#include "document/NefoImage.h"
#include "io/DataPoolByteStream.h"
#include "io/GURL.h"

#include <condition_variable>
#include <mutex>

class NefoDocument;

class NefoFile : public GPEnabled, public NefoDecodeOwner {
public:
  // How the file's decoding stands, read at one moment.
  struct Status {
    bool decoding = false; // a decoding is wanted (waiting for data) or runs
    bool thread = false;   // a decoding thread runs (until it has reported)
    bool decoded = false;  // the last decoding succeeded
    // The last decoding failed (a new one may be under way already).
    bool failed = false;
    bool stopped = false;  // that failure was a stop asked for
    bool all_data = false; // the file's data are all there
  };

  // "ZERO NefoDocument passed as input." for a null document.
  NefoFile(const GURL& url, NefoDocument* document);
  ~NefoFile() override;

  GURL get_url() const override { return url; }
  GP<NefoImage> get_image();
  Status get_status();
  bool has_data();

  // Records `child` as included by this file. A file never includes itself
  // or a file that includes it.
  void add_include(const GP<NefoFile>& child);
  GList<GP<NefoFile>> get_includes();
  int get_parents_num();
  // True when this file is `u` or includes it, directly or not.
  bool contains_url(const GURL& u);

  // Starts the decoding thread ("Internal error: Attempt to start decoding
  // without data.", "Internal error: Attempt to start decoding of the same
  // file twice.").
  void start_decode();
  // Stops this file's decoding and its includes'; with `wait`, returns once
  // no thread of theirs runs.
  void stop_decode(bool wait);
  // Blocks until no decoding of this file is wanted or running.
  void wait_for_idle();

  // The file's bytes; with annotations, the annotation chunk is rewritten
  // from the image's annotation text. Needs ALL_DATA ("The file '<url>' has
  // not been preloaded yet.").
  GP<GCArray> get_data(bool with_annotations);

  // What ended the last decoding when it failed (a default GException when
  // it did not).
  GException get_decode_error();
  // True on a thread that decodes a file.
  static bool on_decoding_thread();

private:
  friend class NefoDocument;
  enum Flags {
    DECODING = 0x001,
    DECODE_OK = 0x002,
    DECODE_FAILED = 0x004,
    DECODE_THREAD = 0x008,
    ALL_DATA = 0x020,
    DATA_REQUESTED = 0x100,
    STOP_REQUESTED = 0x200,
  };
  int get_flags();
  // The last decoding ended because it was stopped.
  bool was_stopped();

  // Used by the document.
  // A decoding is wanted: returns true when the file is decoded already;
  // sets `ask_data` when its data must be asked for.
  bool request(bool& ask_data);
  // The data arrived (kept only when none are known yet); starts the
  // decoding when it is wanted.
  void set_data(const GP<DataPoolByteStream>& stream);
  // Nobody can supply the data: a wanted decoding fails, with `cause` (why
  // the data could not be had, when known) as its error.
  void data_unavailable(const GException* cause = nullptr);

  // Decoder callbacks.
  bool has_document() const override { return document != nullptr; }
  void decoder_redisplay() override;
  void decoder_chunk_description(const GString& text) override;
  void decoder_chunk_decoded(const GString& chunk_id) override;
  void decoder_include(const GURL& include_url) override;
  bool may_read(const GURL& url) const override;
  void decoder_error(const GString& message) override;

  static void run(void* arg);
  static void progress(void* arg);
  void decode();
  void wait_for_includes(NefoImage& target);
  void start_locked();
  GP<DataPoolByteStream> window_stream();

  const GURL url;
  NefoDocument* const document;

  // The state of the file: flags, data, image and the decoding stream, all
  // under one mutex; waiters sleep on the condition variable.
  std::mutex state_mutex;
  std::condition_variable state_changed;
  int flags = 0;
  bool stopped_last = false;
  GException last_error;
  GP<DataPoolByteStream> data;
  GP<DataPoolByteStream> decode_stream;
  GP<NefoImage> image;
  GP<NefoFile> keepalive;
  GThread decode_thread;

  GCriticalSection includes_lock;
  GList<GP<NefoFile>> includes;
  GCriticalSection parents_lock;
  GList<NefoFile*> parents;
};
