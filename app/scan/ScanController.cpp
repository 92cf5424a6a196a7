/*
 * Runs scans and device searches on a worker thread and brings their results back to the
 * controller's own thread. Work goes out through on_worker and returns as queued calls, so the
 * flags, the window and the signals are handled on one thread and need no lock. A scan goes from
 * acquire to opened, then run_scan, then finish; failure or cancelling on the way also leads to
 * finish.
 */
#include "ScanController.h"

#include "CNefoeditApp.h"
#include "ScanDialogs.h"
#include "ScannerWorker.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QMetaObject>
#include <QSettings>
#include <QThread>

namespace {
constexpr char kDeviceKey[] = "ScannerDevice";
// How long quitting waits for the device to let go.
constexpr int kQuitWaitMs = 5000;

QSettings program_settings() {
  return QSettings("ZANT Labs", "Orvex");
}
} // namespace

// The worker has no parent, because Qt does not move an object that has one to another thread.
ScanController::ScanController(QWidget* owner_window)
    : owner(owner_window), thread(new QThread), worker(new ScannerWorker) {
  thread->setObjectName("scanner");
  worker->moveToThread(thread);
  thread->start();
}

// The order matters: cancel makes a running job return, quit ends the thread's event loop, and
// only after the thread has stopped are the worker and the session released.
ScanController::~ScanController() {
  worker->cancel();
  thread->quit();
  if (!thread->wait(QDeadlineTimer(kQuitWaitMs))) {
    // The device does not answer: the program ends without it (the thread
    // and its worker are left to the end of the process).
    return;
  }
  delete worker;
  delete thread;
  if (session) ScannerWorker::end_session();
}

void ScanController::start() {
  session = ScannerWorker::start_session();
  probe();
}

void ScanController::probe() {
  // Not while a scan or Select Source is using the worker, and not while an earlier probe is still
  // out.
  if (!session || probing || running) return;
  probing = true;
  on_worker([this] {
    const bool any = !worker->list_devices().empty();
    QMetaObject::invokeMethod(
        this,
        [this, any] {
          probing = false;
          set_found(any);
        },
        Qt::QueuedConnection);
  });
}

void ScanController::set_found(bool any) {
  // Emits only on a change. As found starts false, a first look that finds nothing emits nothing.
  if (found == any) return;
  found = any;
  emit available_changed(available());
}

QString ScanController::chosen_device() {
  return program_settings().value(kDeviceKey).toString();
}

// Jobs run one after another on the worker's thread, in the order they were posted. They must not
// touch widgets; results go back with a queued call on this object.
void ScanController::on_worker(std::function<void()> job) {
  QMetaObject::invokeMethod(worker, std::move(job), Qt::QueuedConnection);
}

void ScanController::set_running(bool on) {
  if (running == on) return;
  running = on;
  emit busy_changed(on);
}

void ScanController::select_source() {
  if (!session || running) return;
  set_running(true);
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  on_worker([this] {
    const std::vector<ScanDevice> devices = worker->list_devices();
    QMetaObject::invokeMethod(
        this,
        [this, devices] {
          // The cursor and the busy state are put back before a message or dialog opens, on the
          // empty path as well.
          QGuiApplication::restoreOverrideCursor();
          set_running(false);
          set_found(!devices.empty());
          if (devices.empty()) {
            show_error("No scanner was found.");
            return;
          }
          SelectSourceDialog dialog(devices, chosen_device(), owner);
          if (dialog.exec() == QDialog::Accepted && !dialog.chosen().isEmpty())
            program_settings().setValue(kDeviceKey, dialog.chosen());
        },
        Qt::QueuedConnection);
  });
}

void ScanController::acquire(bool show_options) {
  if (!session || running) return;
  set_running(true);
  // Clears what an earlier scan's Cancel left set; otherwise opened would stop this one at once.
  cancel_requested = false;
  window = new ScanningWindow([this] { cancel(); }, owner);
  window->show();
  const QString device = chosen_device();
  on_worker([this, device, show_options] {
    std::vector<scan::ScanOption> options;
    QString error;
    const bool ok = worker->open_device(device, options, error);
    // The name is asked for after opening, because the chosen device may be empty. It becomes the
    // key under which the options are remembered.
    const QString name = worker->device_name();
    QMetaObject::invokeMethod(
        this, [=, this] { opened(ok, name, options, error, show_options); }, Qt::QueuedConnection);
  });
}

void ScanController::opened(bool ok, const QString& device,
                            const std::vector<scan::ScanOption>& options, const QString& error,
                            bool show_options) {
  // Cancel may be clicked while the device is opening. A device that did open is then closed
  // again, and no error is shown, even if opening failed.
  if (!ok || cancel_requested) {
    if (ok) on_worker([this] { worker->close_device(); });
    finish(cancel_requested ? QString() : error);
    return;
  }
  // A device not yet used in this run gets empty settings here.
  scan::ScanSettings settings = chosen[device];
  if (show_options) {
    // The device's own dialog stands in for the scanning window; its
    // Cancel closes the device again.
    if (window) window->hide();
    ScanOptionsDialog dialog(device, options, settings, owner);
    if (dialog.exec() != QDialog::Accepted) {
      on_worker([this] { worker->close_device(); });
      finish({});
      return;
    }
    settings = dialog.settings();
    chosen[device] = settings;
    if (window) window->show();
  }
  run_scan(settings);
}

// The whole scan is one job on the worker's thread. Images, progress and the end are posted back
// as queued calls; finish is posted after scan returns, so scan_finished follows the last image.
void ScanController::run_scan(const scan::ScanSettings& settings) {
  on_worker([this, settings] {
    auto deliver = [this](const QByteArray& bitmap) {
      QMetaObject::invokeMethod(
          this, [this, bitmap] { emit image_scanned(bitmap); }, Qt::QueuedConnection);
    };
    auto progress = [this](int page, int percent) {
      QMetaObject::invokeMethod(
          this,
          [this, page, percent] {
            if (window) window->set_progress(page, percent);
          },
          Qt::QueuedConnection);
    };
    const QString error = worker->scan(settings, deliver, progress);
    QMetaObject::invokeMethod(
        this, [this, error] { finish(error); }, Qt::QueuedConnection);
  });
}

void ScanController::cancel() {
  if (!running) return;
  cancel_requested = true;
  // Called directly, not through on_worker: a queued call would wait behind the very job it is
  // meant to stop. The window and the busy state stay until finish.
  worker->cancel();
}

void ScanController::finish(const QString& error) {
  if (window) {
    window->hide();
    window->deleteLater();
  }
  // Cleared at once, since deleteLater leaves the window alive for a while. The busy flag drops
  // before scan_finished, so its slots see busy() as false, and an error is shown last.
  window = nullptr;
  set_running(false);
  emit scan_finished();
  if (!error.isEmpty()) show_error(error);
}
