/*
 * Hands a document's reports to the attached receivers in the order they were attached. Both sides
 * enter a registry in their constructors and leave it in their destructors, and attach() and
 * detach() look a receiver up there before they touch it. Locks nest in one order: port registry,
 * then a port's own lock, then receiver registry. GCriticalSection has to let one thread take it
 * twice, since registry methods are called with the registry's lock already held.
 */
#include "document/NefoDocInterface.h"

namespace {

// A process-wide set of live objects. The lock and the list are never
// destroyed (leaked on purpose), so objects destroyed by static destructors
// after exit began still find them.
template <class T> class Registry {
public:
  // Public because callers hold it across a lookup and the use of the object found, so the object
  // cannot unregister in between.
  GCriticalSection lock;
  void add(T* object) {
    GCriticalSectionLock guard(&lock);
    if (!list.contains(object)) list.append(object);
  }
  void remove(T* object) {
    GCriticalSectionLock guard(&lock);
    GPosition pos = list.contains(object);
    if (pos) list.del(pos);
  }
  bool contains(T* object) {
    GCriticalSectionLock guard(&lock);
    return static_cast<bool>(list.contains(object));
  }

private:
  GList<T*> list;
};

Registry<NefoDocInterface>& receivers_registry() {
  static auto* registry = new Registry<NefoDocInterface>();
  return *registry;
}

Registry<NefoDocPort>& ports_registry() {
  static auto* registry = new Registry<NefoDocPort>();
  return *registry;
}

} // namespace

NefoDocInterface::NefoDocInterface() {
  receivers_registry().add(this);
}

NefoDocInterface::~NefoDocInterface() {
  NefoDocPort* attached;
  {
    Registry<NefoDocInterface>& registry = receivers_registry();
    // Unregistering and reading the port form one step: an attach() that ran before is seen in
    // `port`, and a later one finds the receiver gone and does nothing.
    GCriticalSectionLock guard(&registry.lock);
    registry.remove(this);
    attached = port;
    port = nullptr;
  }
  // The port registry's lock is held while detaching, so the port cannot be
  // destroyed in between; detaching waits for reports in progress.
  if (attached) {
    Registry<NefoDocPort>& ports = ports_registry();
    GCriticalSectionLock guard(&ports.lock);
    if (ports.contains(attached)) {
      GCriticalSectionLock port_guard(&attached->lock);
      GPosition pos = attached->receivers.contains(this);
      if (pos) attached->receivers.del(pos);
    }
  }
}

bool NefoDocInterface::request_data(const GURL&) {
  return false;
}
bool NefoDocInterface::notify_error(const char*, const GURL&) {
  return false;
}
bool NefoDocInterface::notify_status(const char*, const GURL&) {
  return false;
}
bool NefoDocInterface::notify_redisplay(const GURL&) {
  return false;
}
void NefoDocInterface::notify_chunk_decoded(const char*, const GURL&) {}
void NefoDocInterface::notify_page_decoded(int) {}
void NefoDocInterface::notify_page_failed(int) {}
void NefoDocInterface::notify_decode_progress(const GURL&, float) {}

NefoDocPort::NefoDocPort() {
  ports_registry().add(this);
}

NefoDocPort::~NefoDocPort() {
  {
    Registry<NefoDocPort>& ports = ports_registry();
    GCriticalSectionLock guard(&ports.lock);
    ports.remove(this);
  }
  GCriticalSectionLock guard(&lock);
  Registry<NefoDocInterface>& registry = receivers_registry();
  GCriticalSectionLock registry_guard(&registry.lock);
  // A receiver attached to another port since then names that port, so only links that still point
  // here are cleared.
  for (GPosition pos = receivers.firstpos(); pos; ++pos)
    if (receivers[pos]->port == this) receivers[pos]->port = nullptr;
  receivers.empty();
}

void NefoDocPort::attach(NefoDocInterface* receiver) {
  GCriticalSectionLock guard(&lock);
  Registry<NefoDocInterface>& registry = receivers_registry();
  GCriticalSectionLock registry_guard(&registry.lock);
  if (!receiver || !registry.contains(receiver)) return;
  // Attaching twice keeps one entry, so the receiver is not called twice for one report.
  if (!receivers.contains(receiver)) receivers.append(receiver);
  receiver->port = this;
}

// Waits for a report in progress on another thread, because reports hold the same lock.
void NefoDocPort::detach(NefoDocInterface* receiver) {
  GCriticalSectionLock guard(&lock);
  GPosition pos = receivers.contains(receiver);
  if (pos) receivers.del(pos);
  Registry<NefoDocInterface>& registry = receivers_registry();
  GCriticalSectionLock registry_guard(&registry.lock);
  // The receiver may be gone already: the list was searched by pointer value alone, and the
  // registry is asked before `port` is read.
  if (registry.contains(receiver) && receiver->port == this) receiver->port = nullptr;
}

int NefoDocPort::receivers_num() {
  GCriticalSectionLock guard(&lock);
  return receivers.size();
}

// The lock stays held while the receivers run. With three receivers of which the second returns
// true, the third is not called and the result is true; with none attached it is false. The macro
// returns, so it has to be the last statement of its method.
#define NEFO_FORWARD_BOOL(call)                                                                    \
  GCriticalSectionLock guard(&lock);                                                               \
  for (GPosition pos = receivers.firstpos(); pos; ++pos)                                           \
    if (receivers[pos]->call) return true;                                                         \
  return false

#define NEFO_FORWARD_ALL(call)                                                                     \
  GCriticalSectionLock guard(&lock);                                                               \
  for (GPosition pos = receivers.firstpos(); pos; ++pos) receivers[pos]->call

bool NefoDocPort::request_data(const GURL& url) {
  NEFO_FORWARD_BOOL(request_data(url));
}
bool NefoDocPort::notify_error(const char* message, const GURL& url) {
  NEFO_FORWARD_BOOL(notify_error(message, url));
}
bool NefoDocPort::notify_status(const char* text, const GURL& url) {
  NEFO_FORWARD_BOOL(notify_status(text, url));
}
bool NefoDocPort::notify_redisplay(const GURL& url) {
  NEFO_FORWARD_BOOL(notify_redisplay(url));
}
void NefoDocPort::notify_chunk_decoded(const char* chunk_id, const GURL& url) {
  NEFO_FORWARD_ALL(notify_chunk_decoded(chunk_id, url));
}
void NefoDocPort::notify_page_decoded(int page) {
  NEFO_FORWARD_ALL(notify_page_decoded(page));
}
void NefoDocPort::notify_page_failed(int page) {
  NEFO_FORWARD_ALL(notify_page_failed(page));
}
void NefoDocPort::notify_decode_progress(const GURL& url, float done) {
  NEFO_FORWARD_ALL(notify_decode_progress(url, done));
}
