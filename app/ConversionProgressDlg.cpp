/*
 * Builds the fixed-size progress window and turns Cancel, Esc and the close box into one signal.
 * None of them hides the window, so its owner must take it down.
 */
#include "ConversionProgressDlg.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

ConversionProgressDlg::ConversionProgressDlg(const QString& first_text, QWidget* parent)
    : QDialog(parent) {
  setObjectName("conversion_progress");
  setWindowTitle("Conversion to Nefo(tm) in Progress");
  setWindowModality(Qt::ApplicationModal);
  step = new QLabel(first_text, this);
  step->setObjectName(QString::number(kText));
  // Wide enough for the window manager to show the whole title.
  step->setMinimumWidth(
      std::max(step->fontMetrics().averageCharWidth() * 42,
               step->fontMetrics().horizontalAdvance(windowTitle()) * 3 / 2 + 80));
  progress = new QProgressBar(this);
  progress->setObjectName(QString::number(kProgressBar));
  progress->setRange(0, 100);
  progress->setValue(0);
  cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("cancel");
  // Push buttons in a dialog are auto-default, so without this Enter would press Cancel.
  cancel->setAutoDefault(false);
  connect(cancel, &QPushButton::clicked, this, &ConversionProgressDlg::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(step);
  layout->addWidget(progress);
  layout->addLayout(buttons);
  // Comes last because sizeHint() counts only what the layout holds by now.
  setFixedSize(sizeHint());
}

// QProgressBar ignores a value outside 0 to 100: the bar then stays put while the text still
// changes.
void ConversionProgressDlg::set_progress(const QString& text, int percent) {
  step->setText(text);
  progress->setValue(percent);
}

// QDialog::reject() is not called, since it would hide the dialog while the conversion may still
// be running.
void ConversionProgressDlg::reject() {
  emit cancel_requested();
}

void ConversionProgressDlg::closeEvent(QCloseEvent* event) {
  // The owner closes the window when the work has ended; the close box asks
  // for that, as Cancel does.
  event->ignore();
  emit cancel_requested();
}
