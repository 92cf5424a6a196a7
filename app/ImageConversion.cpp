/*
 * Converts one image at a time on a worker thread while the interface thread waits in a local
 * event loop behind a progress window. Both threads hold the Job through a shared_ptr, so a
 * cancelled call can return while its worker is still stopping. The worker answers with queued
 * signals that carry the job's number, and compress() ignores numbers other than its own, since a
 * cancelled job may still report during the next one. Queued bitmaps go through convert_bitmap(),
 * which adds the type dialog and hands the result to the application.
 */
#include "ImageConversion.h"

#include "CDocTypeDlg.h"
#include "CNefoeditApp.h"
#include "ConversionProgressDlg.h"
#include "core/GException.h"
#include "driver/ConversionDriver.h"
#include "io/MemoryByteStream.h"
#include "model/FailureText.h"
#include "pixel/Callbacks.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QScopeGuard>
#include <QTimer>

#include <atomic>
#include <mutex>
#include <vector>

struct ImageConversion::Job {
  ImageConversion* owner = nullptr;
  int id = 0;
  std::string path; // in the file system's encoding; empty for a bitmap
  QByteArray bitmap;
  DocumentType type = DocumentType::Color;
  ConversionSettings settings;
  // Set on the interface thread and polled by the worker without a lock, hence atomic.
  std::atomic<bool> cancelled{false};
  // Written by the worker before it posts its end; read after that.
  bool ok = false;
  std::vector<QString> errors;
  MemoryByteStream output;
};

namespace {
// Read by the worker without a lock, so it has to be set while no conversion runs.
std::function<void()> worker_start_hook;
std::atomic<int> job_counter{0};

// The job whose conversion runs on this thread: the library's reports go to
// it. The reporter and the progress function are process-wide, and
// conversions never overlap.
thread_local ImageConversion::Job* reporting_job = nullptr;
} // namespace

// The library's callbacks, on the worker thread.
struct JobCallbacks {
  static void report(const char* message, const char*, int) {
    ImageConversion::Job* job = reporting_job;
    if (!job || job->cancelled) return;
    job->errors.push_back(QString::fromUtf8(message));
  }

  static void progress(const char* text, int percent, void* window) {
    // The library's window argument is really the Job, passed in through settings.progress_window.
    auto* job = static_cast<ImageConversion::Job*>(window);
    if (!job) return;
    // Cancel takes effect at the library's next report.
    if (job->cancelled) throw GException(GErrorKind::Stopped, "STOP");
    // Owner and number are copied out because the queued call may run after the job has been
    // freed.
    ImageConversion* owner = job->owner;
    const int id = job->id;
    const QString step = QString::fromUtf8(text);
    QMetaObject::invokeMethod(
        owner, [owner, id, step, percent] { emit owner->job_moved(id, step, percent); },
        Qt::QueuedConnection);
  }

  static void run(ImageConversion::Job& job) {
    if (worker_start_hook) worker_start_hook();
    reporting_job = &job;
    const Reporter previous_reporter = set_reporter(&JobCallbacks::report);
    const ProgressFunction previous_progress = set_progress_function(&JobCallbacks::progress);
    try {
      job.ok = job.path.empty()
                   ? convert_dib(job.bitmap.constData(), static_cast<int>(job.bitmap.size()),
                                 job.output, job.type, job.settings)
                   : convert_file(job.path.c_str(), job.output, job.type, job.settings);
    } catch (const GException& e) {
      // A cancel's "STOP" arrives here too, and report() drops it because the job is cancelled.
      // Other messages are appended, so an earlier library message stays first.
      report(e.get_message(), nullptr, 0);
      job.ok = false;
    } catch (const std::exception&) {
      report("Out of memory", nullptr, 0);
      job.ok = false;
    }
    // Restored before the thread ends. The next worker joins this one before it starts, so it
    // finds the earlier callbacks in place.
    set_progress_function(previous_progress);
    set_reporter(previous_reporter);
    reporting_job = nullptr;
    // A conversion that wrote nothing made no document.
    if (job.output.size() == 0) job.ok = false;
  }
};

void ImageConversion::set_worker_start_hook(std::function<void()> hook) {
  worker_start_hook = std::move(hook);
}

ImageConversion::ImageConversion(QWidget* owner_window) : owner(owner_window) {}

ImageConversion::~ImageConversion() {
  if (current) current->cancelled = true;
  // Joining the latest thread is enough, as it has itself joined the one before it. A cancelled
  // job that `current` no longer names already has its flag set.
  if (worker.joinable()) worker.join();
}

void ImageConversion::set_running(bool on) {
  if (running == on) return;
  running = on;
  emit busy_changed(on);
}

ImageConversion::Outcome ImageConversion::compress(const QString& path,
                                                   const QByteArray& packed_bitmap,
                                                   DocumentType type, ByteStream& out) {
  // Tests `current` and not `running`, because convert_bitmap() has already set `running` when it
  // calls this.
  if (current) return Outcome::Busy;
  CNefoeditApp* app = CNefoeditApp::instance();
  auto job = std::make_shared<Job>();
  job->owner = this;
  job->id = ++job_counter;
  job->path = path.isEmpty() ? std::string() : QFile::encodeName(path).toStdString();
  job->bitmap = packed_bitmap;
  job->type = type;
  if (app) job->settings = app->state().conversion;
  job->settings.progress_window = job.get();

  // Called from convert_bitmap() this is true, and the busy state then lasts until that caller has
  // made its document.
  const bool was_running = running;
  set_running(true);
  ConversionProgressDlg window(path.isEmpty() ? "Processing image..." : "Reading file...", owner);
  QEventLoop loop;
  bool finished = false;
  current = job;
  // Declared after the window and the loop, so it runs while both still exist, on every way out.
  auto end = qScopeGuard([&] {
    current = nullptr;
    window.hide();
    if (!was_running) set_running(false);
  });
  // The loop and the window are the context objects of these connections, so a late signal from a
  // cancelled job cannot reach locals that are gone.
  connect(this, &ImageConversion::job_ended, &loop, [&](int id) {
    if (id != job->id) return;
    finished = true;
    loop.quit();
  });
  connect(this, &ImageConversion::job_moved, &window,
          [&](int id, const QString& text, int percent) {
            if (id == job->id) window.set_progress(text, percent);
          });
  connect(&window, &ConversionProgressDlg::cancel_requested, &loop, [&] {
    job->cancelled = true;
    loop.quit();
  });
  window.show();

  // The new thread first waits for the one before it.
  std::thread previous = std::move(worker);
  // The old thread moves into the new one, which does the joining, so the interface never blocks
  // on a cancelled conversion. The lambda is mutable because join() changes the captured thread.
  worker = std::thread([job, previous = std::move(previous)]() mutable {
    if (previous.joinable()) previous.join();
    JobCallbacks::run(*job);
    ImageConversion* owner = job->owner;
    const int id = job->id;
    // A job that ends before loop.exec() starts is not missed: the queued call stays in the event
    // queue until the loop runs.
    QMetaObject::invokeMethod(
        owner, [owner, id] { emit owner->job_ended(id); }, Qt::QueuedConnection);
  });
  loop.exec();

  // Cancelled, or the program is quitting: the worker stops at its next
  // report and its result is dropped.
  if (!finished || job->cancelled) {
    // Needed when the loop ended because the program quits, as cancel_requested has not set the
    // flag then.
    job->cancelled = true;
    return Outcome::Cancelled;
  }
  window.hide();
  if (!job->ok) {
    // The first message is the headline and the others become details, without repeats of the
    // headline: "A", "B", "A" shows "A" with the detail "B".
    QString text =
        job->errors.empty() ? QString("The image could not be converted.") : job->errors.front();
    QStringList more;
    for (size_t i = 1; i < job->errors.size(); ++i)
      if (job->errors[i] != text) more << job->errors[i];
    if (!path.isEmpty())
      more << QString::fromStdString(
          failure_text::file_line(QDir::toNativeSeparators(path).toStdString()));
    show_error(text, more.join('\n'));
    return Outcome::Failed;
  }
  GP<GCArray> bytes = job->output.get_data();
  // A short write counts as a failure, and `out` may then hold part of the document.
  if (!bytes || out.writall(bytes->data(), bytes->size()) != bytes->size()) {
    show_error("Unable to write the converted document");
    return Outcome::Failed;
  }
  return Outcome::Converted;
}

ImageConversion::Outcome ImageConversion::convert_bitmap(const QByteArray& packed_bitmap) {
  CNefoeditApp* app = CNefoeditApp::instance();
  if (running || !app) return Outcome::Busy;
  set_running(true);
  // The flag is cleared before the queue is scheduled, and this happens after a cancel or failure
  // too, so waiting images still get their turn.
  auto end = qScopeGuard([this] {
    set_running(false);
    schedule_queue();
  });
  AppState& state = app->state();
  if (state.show_type_dialog) {
    CDocTypeDlg dialog(state, owner);
    if (dialog.exec() != QDialog::Accepted) return Outcome::Cancelled;
  }
  auto stream = std::make_unique<MemoryByteStream>();
  const Outcome outcome = compress(QString(), packed_bitmap, state.doc_type, *stream);
  if (outcome != Outcome::Converted) {
    // Nothing half made is kept.
    state.converted_stream = std::make_unique<MemoryByteStream>();
    return outcome;
  }
  stream->seek(0);
  state.converted_stream = std::move(stream);
  state.converted_source_name = GString();
  return app->new_document_from_conversion() ? Outcome::Converted : Outcome::Failed;
}

void ImageConversion::queue_bitmap(QByteArray packed_bitmap) {
  scanned.push_back(std::move(packed_bitmap));
  schedule_queue();
}

void ImageConversion::schedule_queue() {
  // At most one timer is pending; the flag stands for it.
  if (scanned.empty() || queue_scheduled) return;
  queue_scheduled = true;
  QTimer::singleShot(0, this, &ImageConversion::run_queue);
}

void ImageConversion::run_queue() {
  // Cleared first, so that the end of convert_bitmap() can schedule the next image.
  queue_scheduled = false;
  if (scanned.empty()) return;
  // An image waits while another conversion or any other modal window is up
  // (the Open dialog, a message box, the scanning window).
  if (running || QApplication::activeModalWidget()) {
    queue_scheduled = true;
    QTimer::singleShot(200, this, &ImageConversion::run_queue);
    return;
  }
  // Taken off the queue before converting, because the nested event loops below may let
  // queue_bitmap() add to it.
  QByteArray next = std::move(scanned.front());
  scanned.pop_front();
  convert_bitmap(next); // schedules the rest when it ends
}
