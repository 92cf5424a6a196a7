/*
 * Holds the dialogs around a scan: the device's options, the choice of a device, and the window
 * shown while scanning. The options dialog creates widgets only for options the device offers;
 * settings() reads back those that exist, and accept() checks them before the dialog closes. The
 * scanning window never closes itself: it passes on one request to cancel and stays until its
 * owner hides it.
 */
#include "ScanDialogs.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The result points into `previous` and is null when that option has no remembered value.
const scan::OptionValue* previous_value(const scan::ScanSettings& previous, const char* name) {
  for (const scan::OptionValue& v : previous)
    if (v.name == name) return &v;
  return nullptr;
}

// Selects the remembered text, or the device's own value when nothing is remembered. If that text
// is not in the list, findText gives -1 and the first entry stays selected.
QComboBox* string_choice(const scan::ScanOption& o, const scan::ScanSettings& previous,
                         QWidget* parent) {
  auto* box = new QComboBox(parent);
  for (const std::string& s : o.strings) box->addItem(QString::fromStdString(s));
  const scan::OptionValue* p = previous_value(previous, o.name.c_str());
  const int at = box->findText(QString::fromStdString(p ? p->text : o.text));
  if (at >= 0) box->setCurrentIndex(at);
  return box;
}

const char* unit_suffix(scan::OptionUnit unit) {
  switch (unit) {
  case scan::OptionUnit::Millimetre:
    return " mm";
  case scan::OptionUnit::Dpi:
    return " dpi";
  case scan::OptionUnit::Pixel:
    return " px";
  default:
    return "";
  }
}

} // namespace

ScanOptionsDialog::ScanOptionsDialog(const QString& device,
                                     const std::vector<scan::ScanOption>& device_options,
                                     const scan::ScanSettings& previous, QWidget* parent)
    : QDialog(parent), options(device_options) {
  setObjectName("scan_options_dialog");
  setWindowTitle("Scanner Options");
  auto* layout = new QVBoxLayout(this);
  auto* heading = new QLabel(device, this);
  heading->setObjectName("device_label");
  layout->addWidget(heading);

  auto* form = new QFormLayout;
  using namespace scan;
  // Gives the option only when it is a text option with a list that is not empty, so a combo box
  // is never built without entries. Otherwise it gives null and the row is left out.
  auto with_list = [&](const char* name) {
    const ScanOption* o = find_option(options, name);
    return o && o->type == OptionType::String && o->constraint == OptionConstraint::StringList &&
                   !o->strings.empty()
               ? o
               : nullptr;
  };
  if (const ScanOption* o = with_list(kSourceOption)) {
    source = string_choice(*o, previous, this);
    source->setObjectName("source");
    form->addRow("&Source:", source);
  }
  if (const ScanOption* o = with_list(kModeOption)) {
    mode = string_choice(*o, previous, this);
    mode->setObjectName("mode");
    form->addRow("&Mode:", mode);
  }
  if (const ScanOption* o = find_option(options, kResolutionOption);
      o && (o->type == OptionType::Int || o->type == OptionType::Fixed)) {
    const OptionValue* p = previous_value(previous, kResolutionOption);
    // The remembered number comes before the device's own, and either goes through fit_to_option
    // for this device.
    const double start = fit_to_option(*o, p ? p->number : o->number);
    if (o->constraint == OptionConstraint::NumberList && !o->numbers.empty()) {
      resolution_list = new QComboBox(this);
      resolution_list->setObjectName("resolution");
      for (double n : o->numbers) {
        // The number itself is kept as the entry's data; settings() reads that and does not parse
        // the label.
        resolution_list->addItem(QString("%1 dpi").arg(n), n);
        // Only an exactly equal number is selected; without one the first entry stays.
        if (n == start) resolution_list->setCurrentIndex(resolution_list->count() - 1);
      }
      form->addRow("&Resolution:", resolution_list);
    } else {
      resolution = new QSpinBox(this);
      resolution->setObjectName("resolution");
      const bool range = o->constraint == OptionConstraint::Range;
      // Fractional limits are rounded inwards, so that whole numbers stay within the device's
      // range: 50.5 to 1200.7 becomes 51 to 1200. The range must be set before the value, because
      // a new spin box stops at 99 and would cut 300 down to it.
      resolution->setRange(range ? static_cast<int>(std::ceil(o->min)) : 1,
                           range ? static_cast<int>(std::floor(o->max)) : 99999);
      // The step is cut to a whole number, 2.5 giving 2; a quantum below 1 leaves the spin box's
      // own step of 1. It affects stepping only, not typed numbers.
      if (range && o->quant >= 1) resolution->setSingleStep(static_cast<int>(o->quant));
      resolution->setSuffix(" dpi");
      resolution->setValue(static_cast<int>(std::lround(start)));
      form->addRow("&Resolution:", resolution);
    }
  }
  layout->addLayout(form);

  // The area, when the device has all four edges.
  bool has_area = true;
  // One missing edge leaves out the whole group, and settings() then has no area entries.
  for (const char* name : kAreaOptions) has_area = has_area && find_option(options, name);
  if (has_area) {
    auto* group = new QGroupBox("Scan area", this);
    auto* grid = new QFormLayout(group);
    const char* labels[4] = {"&Left:", "&Top:", "Ri&ght:", "&Bottom:"};
    for (int i = 0; i < 4; ++i) {
      const ScanOption& o = *find_option(options, kAreaOptions[i]);
      auto* spin = new QDoubleSpinBox(group);
      spin->setObjectName(kAreaOptions[i]);
      // Set before the range and the value, because the spin box rounds both to its decimals.
      spin->setDecimals(o.type == OptionType::Int ? 0 : 1);
      // Without a range from the device a wide one is set, as the spin box's default ends at 99.99
      // and would cut larger values.
      if (o.constraint == OptionConstraint::Range)
        spin->setRange(o.min, o.max);
      else
        spin->setRange(0, 100000);
      spin->setSuffix(unit_suffix(o.unit));
      const OptionValue* p = previous_value(previous, kAreaOptions[i]);
      spin->setValue(fit_to_option(o, p ? p->number : o.number));
      grid->addRow(labels[i], spin);
      area[i] = spin;
    }
    layout->addWidget(group);
  }

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText("&Scan");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

// Each entry has a name, a number and a text: choices from text lists carry 0 as their number,
// numeric options an empty text. At most one of the two resolution widgets exists, so the
// resolution is entered once at most.
scan::ScanSettings ScanOptionsDialog::settings() const {
  using namespace scan;
  ScanSettings chosen;
  if (source) chosen.push_back({kSourceOption, 0, source->currentText().toStdString()});
  if (mode) chosen.push_back({kModeOption, 0, mode->currentText().toStdString()});
  if (resolution) chosen.push_back({kResolutionOption, double(resolution->value()), {}});
  if (resolution_list)
    chosen.push_back({kResolutionOption, resolution_list->currentData().toDouble(), {}});
  for (int i = 0; i < 4; ++i)
    if (area[i]) {
      // Fitted again because the spin box rounds: with a limit of 215.87 and one decimal it can
      // return 215.9, which is past the limit.
      const ScanOption* o = find_option(options, kAreaOptions[i]);
      chosen.push_back(
          {kAreaOptions[i], o ? fit_to_option(*o, area[i]->value()) : area[i]->value(), {}});
    }
  return chosen;
}

// The Scan button arrives here, since QDialog::accept is virtual. When check_settings reports a
// problem, the dialog stays open with its entries as they were.
void ScanOptionsDialog::accept() {
  const std::string problem = scan::check_settings(options, settings());
  if (!problem.empty()) {
    QMessageBox::warning(this, "Scanner Options", QString::fromStdString(problem));
    return;
  }
  QDialog::accept();
}

// Rows are added in the order of `devices`, so a row number is also the index of its device;
// chosen() relies on this, and the list must not be sorted on its own.
SelectSourceDialog::SelectSourceDialog(const std::vector<ScanDevice>& found, const QString& current,
                                       QWidget* parent)
    : QDialog(parent), devices(found), list(new QListWidget(this)) {
  setObjectName("select_source_dialog");
  setWindowTitle("Select Source");
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel("&Sources:", this);
  label->setBuddy(list);
  layout->addWidget(label);
  list->setObjectName("sources");
  for (const ScanDevice& d : devices) {
    const QString text =
        d.description.isEmpty() ? d.name : QString("%1 (%2)").arg(d.description, d.name);
    list->addItem(text);
  }
  // The first row is preselected when the current device is empty or no longer found. If a name
  // occurs twice, the later row wins.
  int selected = 0;
  for (int i = 0; i < static_cast<int>(devices.size()); ++i)
    if (devices[i].name == current) selected = i;
  list->setCurrentRow(selected);
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText("&Select");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  layout->addWidget(buttons);
  resize(420, 260);
}

// Gives the device's name, not the text shown in the list. Without a selected row it is empty, and
// the caller then stores nothing.
QString SelectSourceDialog::chosen() const {
  const int row = list->currentRow();
  return row >= 0 && row < static_cast<int>(devices.size()) ? devices[row].name : QString();
}

ScanningWindow::ScanningWindow(std::function<void()> cancel_function, QWidget* parent)
    : QDialog(parent), on_cancel(std::move(cancel_function)), status(new QLabel(this)),
      bar(new QProgressBar(this)), cancel_button(new QPushButton("Cancel", this)) {
  setObjectName("scanning_window");
  setWindowTitle("Scanning");
  setWindowModality(Qt::ApplicationModal);
  status->setObjectName("status");
  status->setMinimumWidth(300);
  // An equal minimum and maximum make the bar show activity without a percentage, until
  // set_progress gets one.
  bar->setRange(0, 0);
  cancel_button->setObjectName("cancel");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(status);
  layout->addWidget(bar);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(cancel_button);
  layout->addLayout(row);
  connect(cancel_button, &QPushButton::clicked, this, &ScanningWindow::cancel);
  set_status("Opening the scanner...");
}

void ScanningWindow::set_status(const QString& text) {
  status->setText(text);
}

void ScanningWindow::set_progress(int page, int percent) {
  // Progress calls may still be queued when Cancel is clicked; they must not overwrite
  // "Cancelling...".
  if (cancelled) return;
  // A negative percent means that the share done is unknown: the bar goes back to plain activity
  // and the text names only the page.
  if (percent < 0) {
    bar->setRange(0, 0);
    set_status(QString("Scanning page %1...").arg(page));
  } else {
    bar->setRange(0, 100);
    bar->setValue(percent);
    set_status(QString("Scanning page %1, %2% done...").arg(page).arg(percent));
  }
}

// The button, Esc and closing the window all come here, and the flag lets on_cancel run only once.
// The window stays open, because the scan still has to return.
void ScanningWindow::cancel() {
  if (cancelled) return;
  cancelled = true;
  cancel_button->setEnabled(false);
  set_status("Cancelling...");
  if (on_cancel) on_cancel();
}

void ScanningWindow::closeEvent(QCloseEvent* event) {
  // The window goes when the scan has ended; closing it asks for that.
  event->ignore();
  cancel();
}

void ScanningWindow::keyPressEvent(QKeyEvent* event) {
  // Esc is taken here because QDialog would reject and hide the window while the scan is still
  // running.
  if (event->key() == Qt::Key_Escape) {
    cancel();
    return;
  }
  QDialog::keyPressEvent(event);
}
