/*
 * Takes in what the model reports while it decodes and passes it on to the document object. Errors
 * are kept under the lock, and questions about includes are answered from the model, page and URL
 * that set_current() stored together. Page results and progress are queued to the application
 * object's thread, along with the page that was shown when they were posted.
 */
#include "DocReceiver.h"

#include "CNefoeditDoc.h"
#include "document/NefoFile.h"

#include <QCoreApplication>
#include <QMetaObject>

DocReceiver::DocReceiver(CNefoeditDoc* owner) : owner(owner) {}

// A null document or an unknown page leaves the URL empty; without a model or page,
// is_current_include() answers false.
void DocReceiver::set_current(NefoDocument* document, const GP<NefoImage>& shown) {
  // Asked before taking our lock: the document takes its own.
  GP<NefoFile> file = document ? document->file_of(shown) : nullptr;
  std::lock_guard<std::mutex> guard(lock);
  model = document;
  page = shown;
  page_url = file ? file->get_url() : GURL();
}

bool DocReceiver::request_data(const GURL&) {
  // The whole file is in the data pool: the model never needs us for data.
  // Answering "not served" lets the model fail the file and wake its
  // waiters, where an exception here would leave them waiting.
  return false;
}

bool DocReceiver::is_current_include(const GURL& url) {
  std::lock_guard<std::mutex> guard(lock);
  if (!model || !page) return false;
  return model->is_included(page_url, url);
}

bool DocReceiver::notify_error(const char* message, const GURL& url) {
  {
    std::lock_guard<std::mutex> guard(lock);
    latest_error = message ? message : "";
    errors[static_cast<const char*>(url.get_string())] = latest_error;
  }
  // The block above has released the lock by now; is_current_include() takes it again, and a
  // std::mutex locked twice by one thread would deadlock.
  return is_current_include(url);
}

bool DocReceiver::notify_status(const char*, const GURL& url) {
  return is_current_include(url);
}

bool DocReceiver::notify_redisplay(const GURL&) {
  post_progress();
  return false;
}

QString DocReceiver::failure_reason(const GURL& url) {
  std::lock_guard<std::mutex> guard(lock);
  const auto own = errors.find(static_cast<const char*>(url.get_string()));
  const GString& reason = own != errors.end() ? own->second : latest_error;
  return QString::fromUtf8(static_cast<const char*>(reason));
}

GP<NefoImage> DocReceiver::current_page() {
  std::lock_guard<std::mutex> guard(lock);
  return page;
}

void DocReceiver::notify_page_decoded(int number) {
  QPointer<CNefoeditDoc> target = owner;
  GP<NefoImage> shown = current_page();
  // The target pointer turns null if the document is destroyed before the queued call runs, and
  // the report is then dropped.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [target, number, shown] {
        if (target) target->page_decoded(number, shown);
      },
      Qt::QueuedConnection);
}

void DocReceiver::notify_page_failed(int number) {
  QPointer<CNefoeditDoc> target = owner;
  GP<NefoImage> shown = current_page();
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [target, number, shown] {
        if (target) target->page_failed(number, shown);
      },
      Qt::QueuedConnection);
}

void DocReceiver::notify_decode_progress(const GURL&, float) {
  post_progress();
}

void DocReceiver::notify_chunk_decoded(const char*, const GURL&) {
  post_progress();
}

void DocReceiver::post_progress() {
  // exchange() returns the old value: the first report gets false and posts, later ones get true
  // and return until the queued call has run.
  if (progress_posted.exchange(true)) return;
  QPointer<CNefoeditDoc> target = owner;
  GP<NefoImage> shown = current_page();
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [this, target, shown] {
        // The receiver lives as long as the document.
        if (!target) return;
        // Cleared before page_progress(), so that a report arriving during that call queues a new
        // one instead of being lost.
        progress_posted = false;
        target->page_progress(shown);
      },
      Qt::QueuedConnection);
}
