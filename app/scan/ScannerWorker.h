// The scanner calls that block: listing the devices, opening one, reading its
// options, scanning and closing it. The worker lives on a thread of its own;
// the controller calls its methods through queued calls and hears back the
// same way, so no scanner call ever runs on the user-interface thread (except
// the session's start and end, and cancel, which may be called from any
// thread).
#pragma once

#include "model/ScanOptions.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

struct ScanDevice {
  QString name;
  QString description; // vendor, model and type
};

class ScannerWorker : public QObject {
  Q_OBJECT
public:
  ScannerWorker() = default;
  ~ScannerWorker() override;

  // The scanner session of the process. start gives false when the scanner
  // interface could not start.
  static bool start_session();
  static void end_session();

  // Every device the scanner interface finds (may take seconds).
  std::vector<ScanDevice> list_devices();
  // Opens `device` (the first found when empty) and reads its options;
  // false with `error` set when that fails.
  bool open_device(const QString& device, std::vector<scan::ScanOption>& options, QString& error);
  // Sets `settings` on the open device, scans (one image, or a feeder's
  // pages until it is empty) and closes the device. Each image goes to
  // `image` as a packed bitmap as soon as it is complete; `progress` hears
  // the page (from 1) and its percentage. Returns the error shown to the
  // user, empty after success or a cancel.
  QString scan(const scan::ScanSettings& settings,
               const std::function<void(const QByteArray&)>& image,
               const std::function<void(int page, int percent)>& progress);
  void close_device();
  // The open device's name.
  QString device_name() const { return opened_name; }

  // From any thread: stops the running scan; the image being read is
  // dropped. Pages completed before stay delivered.
  void cancel();
  bool cancelled() const { return cancel_requested; }

private:
  // Guards the handle against cancel from another thread while it closes.
  std::mutex handle_lock;
  void* handle = nullptr;
  QString opened_name;
  std::atomic<bool> cancel_requested{false};

  std::vector<scan::ScanOption> read_options();
  bool set_option(const scan::OptionValue& value, QString& error);
  double resolution();
  // One image: its frames, read until the last one ends; `dpi` gives its
  // pixels per metre. Returns the scanner's status; `bitmap` is set when a
  // whole image arrived.
  int read_image(int page, double dpi, QByteArray& bitmap, QString& error,
                 const std::function<void(int, int)>& progress);
};
