// The document object's receiver of the model's reports. The reports come
// on decoding threads: the boolean ones are answered there from a locked
// copy of the current page's URL; page decoded, failed and progress are
// posted as queued calls that the document drops when it has closed or
// shows another page. No decoding thread ever waits for the interface.
#pragma once

#include "document/NefoDocInterface.h"
#include "document/NefoDocument.h"

#include <QPointer>
#include <QString>

#include <atomic>
#include <map>
#include <mutex>
#include <string>

class CNefoeditDoc;

class DocReceiver : public NefoDocInterface {
public:
  explicit DocReceiver(CNefoeditDoc* owner);

  // User-interface thread: the model and the page now shown.
  void set_current(NefoDocument* model, const GP<NefoImage>& page);
  // Why the file at `url` failed: the model's error for it, else the latest
  // error reported; empty when there was none.
  QString failure_reason(const GURL& url);

  bool request_data(const GURL& url) override;
  bool notify_error(const char* message, const GURL& url) override;
  bool notify_status(const char* text, const GURL& url) override;
  bool notify_redisplay(const GURL& url) override;
  void notify_page_decoded(int page) override;
  void notify_page_failed(int page) override;
  void notify_decode_progress(const GURL& url, float done) override;
  void notify_chunk_decoded(const char* chunk_id, const GURL& url) override;

private:
  const QPointer<CNefoeditDoc> owner;
  std::mutex lock;
  NefoDocument* model = nullptr;
  GP<NefoImage> page;
  GURL page_url;
  // The errors the model reported, by file URL, and the latest one (a page
  // that fails because an include failed has no error of its own).
  std::map<std::string, GString> errors;
  GString latest_error;
  // One progress report waits in the queue at most.
  std::atomic<bool> progress_posted{false};

  bool is_current_include(const GURL& url);
  GP<NefoImage> current_page();
  void post_progress();
};
