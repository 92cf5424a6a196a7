/*
 * Carries one file from request to decoded image, with the flags as its state machine. DECODING
 * alone means waiting for data, DECODING with DECODE_THREAD means a thread is at work, and
 * DECODE_OK or DECODE_FAILED records the outcome. request() or set_data() starts the thread once
 * both a request and data are there; run() calls decode(), which decodes the file's own chunks,
 * waits for the includes decoding on their own threads and merges their images. DECODE_THREAD is
 * cleared last, after the document has been told, and state_changed wakes the waiters.
 */
#include "document/NefoFile.h"

#include "document/AnnotationChunk.h"
#include "document/NefoDocument.h"

#include <set>
#include <vector>

namespace {

// The document whose file the current thread decodes, if any.
thread_local NefoDocument* decoding_document = nullptr;

} // namespace

bool NefoFile::on_decoding_thread() {
  return decoding_document != nullptr;
}

NefoFile::NefoFile(const GURL& url, NefoDocument* document) : url(url), document(document) {
  if (!document) G_THROW("ZERO NefoDocument passed as input.");
  image = new NefoImage();
  image->owner_file = this;
}

NefoFile::~NefoFile() {
  // When run() drops the last reference, this runs on the decoding thread itself; decode() has
  // cleared DECODE_THREAD by then, so the wait ends at once. An exception must not keep the file
  // from being unlinked from its includes below, whose parent pointers would dangle.
  try {
    stop_decode(true);
  } catch (...) {
  }
  GCriticalSectionLock guard(&includes_lock);
  for (GPosition pos = includes.firstpos(); pos; ++pos) {
    NefoFile* child = includes[pos];
    GCriticalSectionLock child_guard(&child->parents_lock);
    GPosition p = child->parents.contains(this);
    if (p) child->parents.del(p);
  }
  includes.empty();
}

GP<NefoImage> NefoFile::get_image() {
  std::lock_guard<std::mutex> guard(state_mutex);
  return image;
}

int NefoFile::get_flags() {
  std::lock_guard<std::mutex> guard(state_mutex);
  return flags;
}

NefoFile::Status NefoFile::get_status() {
  std::lock_guard<std::mutex> guard(state_mutex);
  Status status;
  status.decoding = flags & DECODING;
  status.thread = flags & DECODE_THREAD;
  status.decoded = flags & DECODE_OK;
  status.failed = flags & DECODE_FAILED;
  status.stopped = stopped_last;
  status.all_data = flags & ALL_DATA;
  return status;
}

bool NefoFile::has_data() {
  std::lock_guard<std::mutex> guard(state_mutex);
  return data != nullptr;
}

GException NefoFile::get_decode_error() {
  std::lock_guard<std::mutex> guard(state_mutex);
  return last_error;
}

bool NefoFile::was_stopped() {
  std::lock_guard<std::mutex> guard(state_mutex);
  return stopped_last;
}

void NefoFile::add_include(const GP<NefoFile>& child) {
  if (!child) G_THROW("Unexpectedly got ZERO file pointer.");
  // If A includes B, adding A to B finds B's URL below A and throws. Without this, each file would
  // wait for the other's decoding to end.
  if (child.get() == this || child->contains_url(url))
    G_THROW("Failed to include '" + child->get_url().get_string() +
            "': a file may not include itself or a file that includes it.");
  {
    GCriticalSectionLock guard(&includes_lock);
    if (!includes.contains(child)) includes.append(child);
  }
  GCriticalSectionLock guard(&child->parents_lock);
  if (!child->parents.contains(this)) child->parents.append(this);
}

GList<GP<NefoFile>> NefoFile::get_includes() {
  GCriticalSectionLock guard(&includes_lock);
  return includes;
}

int NefoFile::get_parents_num() {
  GCriticalSectionLock guard(&parents_lock);
  return parents.size();
}

// Walks the includes with a list of its own instead of recursion; `visited` lets a file reached by
// two paths be expanded once. The file's own URL counts as contained.
bool NefoFile::contains_url(const GURL& u) {
  std::set<NefoFile*> visited;
  std::vector<GP<NefoFile>> todo{this};
  while (!todo.empty()) {
    GP<NefoFile> f = todo.back();
    todo.pop_back();
    if (!visited.insert(f).second) continue;
    if (f->url == u) return true;
    GList<GP<NefoFile>> list = f->get_includes();
    for (GPosition pos = list.firstpos(); pos; ++pos) todo.push_back(list[pos]);
  }
  return false;
}

GP<DataPoolByteStream> NefoFile::window_stream() {
  // A fresh stream over the same range, so decoding and get_data() each read from their own
  // position. Needs `data` set and state_mutex held.
  return new DataPoolByteStream(data->get_pool(), data->get_start(), data->get_length());
}

// Called with state_mutex held.
void NefoFile::start_locked() {
  if (!data) G_THROW("Internal error: Attempt to start decoding without data.");
  if (flags & DECODE_THREAD)
    G_THROW("Internal error: Attempt to start decoding of the same file twice.");
  decode_stream = window_stream();
  decode_stream->set_callback(&NefoFile::progress, this);
  flags |= DECODING | DECODE_THREAD;
  // Set before the thread exists: run() takes this reference over as soon as it gets state_mutex,
  // which the caller still holds.
  keepalive = this;
  document->thread_started();
  decode_thread.close();
  if (decode_thread.create(&NefoFile::run, this) != 0) {
    // No thread: undo, and the decoding has failed.
    keepalive = nullptr;
    flags &= ~(DECODING | DECODE_THREAD);
    flags |= DECODE_FAILED;
    state_changed.notify_all();
    document->thread_ended();
  }
}

void NefoFile::start_decode() {
  // Declared before the guard, so it is released after the mutex is unlocked. If no thread can be
  // made, clearing `keepalive` then cannot destroy the file under its own lock.
  GP<NefoFile> hold = this;
  std::lock_guard<std::mutex> guard(state_mutex);
  start_locked();
}

bool NefoFile::request(bool& ask_data) {
  ask_data = false;
  std::lock_guard<std::mutex> guard(state_mutex);
  if (flags & DECODE_OK) return true;
  if (flags & DECODE_THREAD) return false;
  if (flags & DECODE_FAILED) {
    image = new NefoImage();
    image->owner_file = this;
  }
  // A stop left over from before would keep set_data() from starting the thread and end
  // wait_for_includes() at once.
  flags &= ~STOP_REQUESTED;
  if (data) {
    start_locked();
    return false;
  }
  flags |= DECODING;
  if (!(flags & DATA_REQUESTED)) {
    flags |= DATA_REQUESTED;
    ask_data = true;
  }
  return false;
}

void NefoFile::set_data(const GP<DataPoolByteStream>& stream) {
  std::lock_guard<std::mutex> guard(state_mutex);
  if (!data && stream) {
    data = stream;
    flags &= ~DATA_REQUESTED;
  }
  // Data that arrive without a request, or after a stop, are kept but start nothing; the next
  // request() uses them. The first stream wins.
  if (data && (flags & DECODING) && !(flags & DECODE_THREAD) && !(flags & STOP_REQUESTED))
    start_locked();
}

void NefoFile::data_unavailable(const GException* cause) {
  std::lock_guard<std::mutex> guard(state_mutex);
  flags &= ~DATA_REQUESTED;
  if (!data && (flags & DECODING) && !(flags & DECODE_THREAD)) {
    flags &= ~DECODING;
    flags |= DECODE_FAILED;
    stopped_last = false;
    if (cause) last_error = *cause;
    state_changed.notify_all();
  }
}

void NefoFile::stop_decode(bool wait) {
  GList<GP<NefoFile>> children = get_includes();
  // The includes come first, because this file's thread may be waiting for one of them in
  // wait_for_includes().
  for (GPosition pos = children.firstpos(); pos; ++pos) children[pos]->stop_decode(false);
  GP<DataPoolByteStream> stream;
  {
    std::lock_guard<std::mutex> guard(state_mutex);
    flags |= STOP_REQUESTED;
    if ((flags & DECODING) && !(flags & DECODE_THREAD)) {
      // Still waiting for data: cancelled before it started.
      flags &= ~DECODING;
      if (!(flags & DECODE_OK)) flags |= DECODE_FAILED;
      stopped_last = true;
      state_changed.notify_all();
    }
    stream = decode_stream;
  }
  if (stream) stream->stop();
  if (wait) {
    for (GPosition pos = children.firstpos(); pos; ++pos)
      if (children[pos]->get_flags() & (DECODING | DECODE_THREAD)) children[pos]->stop_decode(true);
    std::unique_lock<std::mutex> guard(state_mutex);
    // The decoding thread clears this flag at its end, so that thread must not wait here while it
    // decodes.
    state_changed.wait(guard, [&] { return !(flags & DECODE_THREAD); });
  }
}

void NefoFile::wait_for_idle() {
  std::unique_lock<std::mutex> guard(state_mutex);
  state_changed.wait(guard, [&] { return !(flags & (DECODING | DECODE_THREAD)); });
}

void NefoFile::run(void* arg) {
  NefoFile* self = static_cast<NefoFile*>(arg);
  GP<NefoFile> hold;
  {
    std::lock_guard<std::mutex> guard(self->state_mutex);
    hold = self->keepalive;
    self->keepalive = nullptr;
  }
  NefoDocument* doc = self->document;
  decoding_document = doc;
  self->decode();
  // May destroy the file, which is why `doc` was read beforehand and `self` is not used below.
  hold = nullptr;
  decoding_document = nullptr;
  // Last: after this the document may be destroyed.
  doc->thread_ended();
}

void NefoFile::progress(void* arg) {
  NefoFile* self = static_cast<NefoFile*>(arg);
  GP<DataPoolByteStream> stream;
  {
    std::lock_guard<std::mutex> guard(self->state_mutex);
    stream = self->decode_stream;
  }
  if (!stream) return;
  int length = stream->get_length();
  if (length < 0) {
    int size = stream->get_pool()->get_size();
    // A negative length means the window runs to the end of the pool: with 1000 bytes and a start
    // of 200 it is 800, and a position of 400 reports 0.5. While the pool's size is unknown
    // nothing is reported.
    if (size >= 0) length = size - stream->get_start();
  }
  if (length <= 0) return;
  float done = static_cast<float>(stream->tell()) / static_cast<float>(length);
  if (done > 1) done = 1;
  self->document->notify_decode_progress(self->url, done);
}

void NefoFile::decode() {
  GP<NefoImage> target;
  GP<DataPoolByteStream> stream;
  {
    std::lock_guard<std::mutex> guard(state_mutex);
    if (flags & (DECODE_OK | DECODE_FAILED)) {
      // A repeated decoding starts from an empty image.
      flags &= ~(DECODE_OK | DECODE_FAILED);
      image->reset();
      image->owner_file = this;
    }
    stopped_last = false;
    target = image;
    stream = decode_stream;
  }
  bool failed = false, stopped = false;
  GException error;
  try {
    {
      NefoDecoder decoder(*stream, this);
      decoder.decode(*target);
    }
    wait_for_includes(*target);
  } catch (const GException& ex) {
    failed = true;
    error = ex;
  } catch (const std::exception& ex) {
    // Not one of ours (a standard container's length error, say): it fails
    // the page like any other error and is reported with its own text.
    failed = true;
    error = GException(GErrorKind::Internal, ex.what(), G_FILE, __LINE__);
  }
  if (failed) {
    // A stop asked for is not a failure of the page (an include that
    // failed also ends the decoding with "STOP", but is one). Data that
    // end early are the normal state of a page still arriving: they are
    // kept as the page's error but not reported.
    stopped = error.is(GErrorKind::Stopped) && (get_flags() & STOP_REQUESTED);
    // Reporting can throw, for instance when the document no longer lists the file; the outcome
    // still has to be recorded below.
    try {
      if (error.is(GErrorKind::Stopped))
        document->notify_chunk_description(url.get_string() + " STOPPED", this);
      else if (!error.is(GErrorKind::EndOfData))
        document->notify_error(error.get_message(), this);
    } catch (...) {
    }
  }
  {
    std::lock_guard<std::mutex> guard(state_mutex);
    // The outcome is set before file_done() reads it. DECODE_THREAD stays set through that call,
    // so the file is not released and the document's destructor keeps waiting.
    flags &= ~DECODING;
    stopped_last = stopped;
    last_error = error;
    if (failed)
      flags |= DECODE_FAILED;
    else
      flags |= DECODE_OK | ALL_DATA;
  }
  try {
    document->file_done(this);
  } catch (...) {
  }
  std::lock_guard<std::mutex> guard(state_mutex);
  flags &= ~DECODE_THREAD;
  state_changed.notify_all();
}

// Waits for every include, fails when one failed, then merges them in
// include order.
void NefoFile::wait_for_includes(NefoImage& target) {
  for (;;) {
    if (get_flags() & STOP_REQUESTED) G_THROW_KIND(Stopped, "STOP");
    GP<NefoFile> pending;
    {
      GCriticalSectionLock guard(&includes_lock);
      for (GPosition pos = includes.firstpos(); pos && !pending; ++pos) {
        int f = includes[pos]->get_flags();
        if ((f & (DECODING | DECODE_THREAD)) || !(f & (DECODE_OK | DECODE_FAILED)))
          pending = includes[pos];
      }
    }
    if (!pending) break;
    if (!(pending->get_flags() & (DECODING | DECODE_THREAD))) {
      document->request_decode(pending->get_url(), this);
      int f = pending->get_flags();
      // An include that the request left idle and undecoded would be picked again on each pass, so
      // it fails this file instead.
      if (!(f & (DECODING | DECODE_THREAD)) && !(f & DECODE_OK)) G_THROW_KIND(Stopped, "STOP");
    }
    pending->wait_for_idle();
    if (pending->get_flags() & DECODE_FAILED) G_THROW_KIND(Stopped, "STOP");
  }
  GList<GP<NefoFile>> list = get_includes();
  // All outcomes are checked before the first merge, so a failed include leaves no half-merged
  // image.
  for (GPosition pos = list.firstpos(); pos; ++pos) {
    int f = list[pos]->get_flags();
    if ((f & DECODE_FAILED) || !(f & DECODE_OK)) G_THROW_KIND(Stopped, "STOP");
  }
  for (GPosition pos = list.firstpos(); pos; ++pos) target.merge(list[pos]->get_image());
}

GP<GCArray> NefoFile::get_data(bool with_annotations) {
  GP<DataPoolByteStream> source;
  GP<NefoImage> current;
  {
    std::lock_guard<std::mutex> guard(state_mutex);
    if (!(flags & ALL_DATA) || !data)
      G_THROW("The file '" + url.get_string() + "' has not been preloaded yet.");
    source = window_stream();
    current = image;
  }
  GString text = current->get_annotation();
  // An annotation that was edited down to nothing still goes this way, so that the old one does
  // not come back from the source bytes.
  if (with_annotations && (!text.is_empty() || current->annotations_changed))
    return with_annotation_chunk(*source, text);
  int length = source->get_length();
  if (length < 0) {
    int size = source->get_pool()->get_size();
    if (size < 0) G_THROW("The file '" + url.get_string() + "' has not been preloaded yet.");
    // A start at or past the end of the pool gives an empty result instead of a negative size.
    length = size > source->get_start() ? size - source->get_start() : 0;
  }
  GP<GCArray> bytes = new GCArray(length);
  int got = source->readall(bytes->data(), length);
  if (got < length) G_THROW_KIND(EndOfData, "EOF");
  return bytes;
}

void NefoFile::decoder_redisplay() {
  document->notify_redisplay(this);
}

void NefoFile::decoder_chunk_description(const GString& text) {
  document->notify_chunk_description(text, this);
}

void NefoFile::decoder_chunk_decoded(const GString& chunk_id) {
  // Also gives the document the chance to take over a directory that the chunk brought.
  document->notify_chunk_decoded(chunk_id, this);
}

bool NefoFile::may_read(const GURL& url) const {
  return document->may_read(url);
}

void NefoFile::decoder_include(const GURL& include_url) {
  // Links the include to this file and starts it without waiting for it, so the remaining chunks
  // go on decoding; wait_for_includes() does the waiting afterwards.
  document->request_decode(include_url, this);
}

void NefoFile::decoder_error(const GString& message) {
  document->notify_error(message, this);
}
