// Acquire and Select Source: the scanner session of the program, the worker
// thread that talks to the device, the options dialog, the scanning window,
// and the device chosen (kept in the settings) with the options last chosen
// for each device in this run (Quick Load scans with those).
#pragma once

#include "model/ScanOptions.h"
#include "scan/ScanDialogs.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>

class QThread;
class QWidget;
class ScannerWorker;

class ScanController : public QObject {
  Q_OBJECT
public:
  // `owner`: the main window, owner of the dialogs.
  explicit ScanController(QWidget* owner);
  // Cancels a running scan and waits (boundedly) for its thread; ends the
  // scanner session.
  ~ScanController() override;

  // The start-up probe: starts the scanner interface and looks for devices
  // off this thread; available_changed tells the outcome.
  void start();
  // The interface started and found a device at the last look.
  bool available() const { return session && found; }
  // Looks for devices again (Select Source does too).
  void probe();
  // A scan or a device search is running.
  bool busy() const { return running; }

  // Scans from the chosen device, with the options dialog when
  // `show_options` is on, else with the options last chosen for it.
  void acquire(bool show_options);
  void select_source();
  // Cancels the running scan, as the scanning window's Cancel does.
  void cancel();
  ScanningWindow* scanning_window() const { return window; }

  // The device chosen in Select Source (empty: the first one found).
  static QString chosen_device();

signals:
  // One complete scanned image, as a packed bitmap.
  void image_scanned(const QByteArray& bitmap);
  void busy_changed(bool busy);
  void available_changed(bool available);
  // A scan ended (after its last image was announced).
  void scan_finished();

private:
  QWidget* owner;
  QThread* thread;
  ScannerWorker* worker;
  QPointer<ScanningWindow> window;
  std::map<QString, scan::ScanSettings> chosen;
  bool session = false;
  bool found = false;
  bool probing = false;
  bool running = false;
  bool cancel_requested = false;

  void on_worker(std::function<void()> job);
  void set_running(bool on);
  void set_found(bool any);
  void opened(bool ok, const QString& device, const std::vector<scan::ScanOption>& options,
              const QString& error, bool show_options);
  void run_scan(const scan::ScanSettings& settings);
  void finish(const QString& error);
};
