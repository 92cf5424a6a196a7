// Receivers of a document's reports, and the port through which a document
// forwards them. Two process-wide registries of live receivers and live ports
// let either be destroyed first without the other reaching a dead object.
#pragma once

#include "core/GContainer.h"
#include "core/GThreads.h"
#include "io/GURL.h"

class NefoDocPort;

// Base of the receivers the application attaches to a document. Called on
// whichever thread made the report.
class NefoDocInterface {
public:
  NefoDocInterface();
  virtual ~NefoDocInterface();
  NefoDocInterface(const NefoDocInterface&) = delete;
  NefoDocInterface& operator=(const NefoDocInterface&) = delete;

  // True when this receiver supplies the data of `url` itself.
  virtual bool request_data(const GURL& url);
  // The bool reports: true stops the report from reaching later receivers.
  virtual bool notify_error(const char* message, const GURL& url);
  virtual bool notify_status(const char* text, const GURL& url);
  virtual bool notify_redisplay(const GURL& url);
  virtual void notify_chunk_decoded(const char* chunk_id, const GURL& url);
  virtual void notify_page_decoded(int page);
  virtual void notify_page_failed(int page);
  virtual void notify_decode_progress(const GURL& url, float done);

  NefoDocPort* get_port() const { return port; }

private:
  friend class NefoDocPort;
  NefoDocPort* port = nullptr; // guarded by the receiver registry's lock
};

class NefoDocPort {
public:
  NefoDocPort();
  virtual ~NefoDocPort();
  NefoDocPort(const NefoDocPort&) = delete;
  NefoDocPort& operator=(const NefoDocPort&) = delete;

  void attach(NefoDocInterface* receiver);
  void detach(NefoDocInterface* receiver);
  int receivers_num();

  bool request_data(const GURL& url);
  bool notify_error(const char* message, const GURL& url);
  bool notify_status(const char* text, const GURL& url);
  bool notify_redisplay(const GURL& url);
  void notify_chunk_decoded(const char* chunk_id, const GURL& url);
  void notify_page_decoded(int page);
  void notify_page_failed(int page);
  void notify_decode_progress(const GURL& url, float done);

private:
  friend class NefoDocInterface;
  GList<NefoDocInterface*> receivers;
  GCriticalSection lock;
};
