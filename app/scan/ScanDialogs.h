// The scanner's windows: the options dialog built from the device's own
// option descriptions, the list of devices of Select Source, and the
// scanning window with its progress and Cancel.
#pragma once

#include "ScannerWorker.h"
#include "model/ScanOptions.h"

#include <QDialog>

#include <functional>
#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;

// Source, mode, resolution and the scan area, as far as the device has
// them; starts on the device's values, or on `previous` where given.
class ScanOptionsDialog : public QDialog {
  Q_OBJECT
public:
  ScanOptionsDialog(const QString& device, const std::vector<scan::ScanOption>& options,
                    const scan::ScanSettings& previous, QWidget* parent);
  // The values chosen, in the order they are to be set.
  scan::ScanSettings settings() const;
  void accept() override;

private:
  std::vector<scan::ScanOption> options;
  QComboBox* source = nullptr;
  QComboBox* mode = nullptr;
  QSpinBox* resolution = nullptr;
  QComboBox* resolution_list = nullptr;
  QDoubleSpinBox* area[4] = {};
};

class SelectSourceDialog : public QDialog {
  Q_OBJECT
public:
  SelectSourceDialog(const std::vector<ScanDevice>& devices, const QString& current,
                     QWidget* parent);
  QString chosen() const;

private:
  std::vector<ScanDevice> devices;
  QListWidget* list;
};

// Application-modal while it is shown; Cancel (or closing it) calls
// `on_cancel` once.
class ScanningWindow : public QDialog {
  Q_OBJECT
public:
  ScanningWindow(std::function<void()> on_cancel, QWidget* parent);
  void set_status(const QString& text);
  // `percent` below 0: the size is not known.
  void set_progress(int page, int percent);
  void cancel();

protected:
  void closeEvent(class QCloseEvent* event) override;
  void keyPressEvent(class QKeyEvent* event) override;

private:
  std::function<void()> on_cancel;
  QLabel* status;
  QProgressBar* bar;
  QPushButton* cancel_button;
  bool cancelled = false;
};
