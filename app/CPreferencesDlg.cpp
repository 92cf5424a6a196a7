/*
 * Lets the user set the screen and printer gamma with two sliders and a live preview. The model
 * translates between stored gammas and slider positions; the constructor fills the controls from
 * it, slider_moved keeps the sliders and the preview in step, and accept hands the positions back
 * to the model and saves. Until accept runs, moving a control changes nothing outside the dialog.
 */
#include "CPreferencesDlg.h"

#include "GammaPreview.h"
#include "SettingsPreferenceStore.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

namespace {
QSlider* gamma_slider(int id, int position, QWidget* parent) {
  auto* slider = new QSlider(Qt::Horizontal, parent);
  slider->setObjectName(QString::number(id));
  // The range goes in before the value, since QSlider clamps a value to the range it has at that
  // moment.
  slider->setRange(PreferencesDialogModel::kMinPosition, PreferencesDialogModel::kMaxPosition);
  slider->setTickInterval(PreferencesDialogModel::kTickInterval);
  slider->setTickPosition(QSlider::TicksBelow);
  slider->setPageStep(PreferencesDialogModel::kTickInterval);
  slider->setValue(position);
  slider->setMinimumWidth(220);
  return slider;
}
} // namespace

CPreferencesDlg::CPreferencesDlg(DisplayPreferences& preferences, QWidget* parent)
    : QDialog(parent), prefs(preferences), model(preferences) {
  setObjectName("145");
  setWindowTitle("Nefo(tm) Preferences");

  screen_slider = gamma_slider(kScreenSlider, model.screen_position(), this);
  printer_slider = gamma_slider(kPrinterSlider, model.printer_position(), this);
  screen_slider->setAccessibleName("Screen color correction");
  printer_slider->setAccessibleName("Printer color correction");

  preview = new GammaPreview(this);
  preview->setObjectName(QString::number(kGammaPreview));
  preview->set_gamma(PreferencesDialogModel::gamma_of(screen_slider->value()));

  match_screen = new QCheckBox("Match screen colors", this);
  match_screen->setObjectName(QString::number(kMatchScreenColors));
  match_screen->setChecked(model.match_screen_colors());
  highest_quality = new QCheckBox("Print with highest quality", this);
  highest_quality->setObjectName(QString::number(kHighestQuality));
  highest_quality->setChecked(model.print_highest_quality());

  // Screen: the explanation and the preview above the slider with its ends.
  auto* screen_box = new QGridLayout;
  screen_box->addWidget(
      new QLabel(
          "Screen color correction\n  ( Adjust slider until\n    gray shades look similar. )",
          this),
      0, 0, 1, 3, Qt::AlignLeft | Qt::AlignTop);
  screen_box->addWidget(preview, 0, 3, 2, 1);
  screen_box->addWidget(new QLabel("Darker", this), 1, 0);
  screen_box->addWidget(screen_slider, 1, 1);
  screen_box->addWidget(new QLabel("Lighter", this), 1, 2);
  screen_box->setColumnStretch(1, 1);

  auto* printer_box = new QVBoxLayout;
  printer_box->addWidget(new QLabel("Printer color correction", this));
  printer_box->addWidget(printer_slider);
  auto* boxes = new QHBoxLayout;
  boxes->addWidget(match_screen);
  boxes->addWidget(highest_quality);
  boxes->addStretch(1);
  printer_box->addLayout(boxes);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &CPreferencesDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CPreferencesDlg::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(screen_box);
  layout->addSpacing(12);
  layout->addLayout(printer_box);
  layout->addSpacing(8);
  layout->addWidget(buttons);

  // Connected after the controls have their opening values, so that building the dialog with the
  // box ticked does not pull one slider onto the other.
  connect(screen_slider, &QSlider::valueChanged, this,
          [this] { slider_moved(screen_slider, printer_slider); });
  connect(printer_slider, &QSlider::valueChanged, this,
          [this] { slider_moved(printer_slider, screen_slider); });
}

// Setting the other slider emits its valueChanged and calls this again with the roles swapped.
// That inner call sets the first slider to the value it already has, which emits nothing, so the
// exchange ends there. The preview follows the screen slider even when the printer slider was the
// one moved.
void CPreferencesDlg::slider_moved(QSlider* moved, QSlider* other) {
  if (match_screen->isChecked()) other->setValue(moved->value());
  preview->set_gamma(PreferencesDialogModel::gamma_of(screen_slider->value()));
}

void CPreferencesDlg::accept() {
  const bool repaint = model.accept(screen_slider->value(), printer_slider->value(),
                                    highest_quality->isChecked(), match_screen->isChecked());
  // Saved after the model has taken the controls, so the store receives the new values.
  SettingsPreferenceStore store;
  prefs.save_preferences(store);
  // Rejected does not mean discarded here: the settings are already saved, and the result merely
  // asks the caller to repaint. done is used because QDialog::accept would fix the result at
  // Accepted.
  done(repaint ? QDialog::Rejected : QDialog::Accepted);
}
