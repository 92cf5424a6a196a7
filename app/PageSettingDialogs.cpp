/*
 * Builds three modal dialogs and changes the caller's variables only when OK brings a different
 * value. The two list dialogs share list_dialog() and translate between list positions and codes
 * with the functions in `choices`, so the order of the item texts here must match those functions.
 * The alignment dialog instead uses two radio groups whose button ids are the alignment codes
 * themselves.
 */
#include "PageSettingDialogs.h"

#include "PageSettings.h"
#include "PropertyChoices.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// The dialog owns the returned box; its two signals end the dialog's exec() with Accepted or
// Rejected.
QDialogButtonBox* ok_cancel(QDialog* dialog) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

// A dialog with a text, a labelled drop-down list and OK/Cancel; the chosen
// item, or -1 for Cancel.
int list_dialog(QWidget* parent, const char* name, const char* caption, const char* text,
                const char* label, const QStringList& items, int selected) {
  // The dialog lives on the stack and owns its widgets, so the list can still be read after exec()
  // returns.
  QDialog dialog(parent);
  dialog.setObjectName(name);
  dialog.setWindowTitle(caption);
  auto* layout = new QVBoxLayout(&dialog);
  auto* explanation = new QLabel(text, &dialog);
  explanation->setWordWrap(true);
  layout->addWidget(explanation);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(label, &dialog));
  auto* list = new QComboBox(&dialog);
  list->setObjectName("setting_list");
  list->addItems(items);
  // An index of -1 selects nothing; OK without a choice then returns -1 and counts as Cancel for
  // the callers.
  list->setCurrentIndex(selected);
  row->addWidget(list);
  layout->addLayout(row);
  layout->addWidget(ok_cancel(&dialog));
  if (dialog.exec() != QDialog::Accepted) return -1;
  return list->currentIndex();
}
} // namespace

bool choose_startup_mode(QWidget* parent, StartupMode& mode) {
  const int item = list_dialog(
      parent, "startup_mode_dialog", "Startup Mode",
      "Please specify the default mode in which the document will be displayed in the browser.",
      "Startup Mode :", {"Color", "Black & white", "Foreground", "Background", "Default"},
      choices::item_for_mode(mode));
  // The negative test comes first, so mode_for_item() is not asked about a cancelled dialog.
  if (item < 0 || choices::mode_for_item(item) == mode) return false;
  mode = choices::mode_for_item(item);
  return true;
}

bool choose_startup_zoom(QWidget* parent, ZoomCode& zoom) {
  // Positions count from 0 in the order of the texts: picking "75%" gives item 3, which
  // zoom_for_item() has to map to the code for 75%.
  const int item = list_dialog(
      parent, "startup_zoom_dialog", "Startup Zoom",
      "Please specify the default resolution in which the document wil be displayed in the "
      "browser.",
      "Startup Zoom :",
      {"300%", "150%", "100%", "75%", "50%", "25%", "Fit Width", "Fit Page", "Default"},
      choices::item_for_zoom(zoom));
  if (item < 0 || choices::zoom_for_item(item) == zoom) return false;
  zoom = choices::zoom_for_item(item);
  return true;
}

bool choose_alignment(QWidget* parent, Alignment& align_h, Alignment& align_v) {
  QDialog dialog(parent);
  dialog.setObjectName("alignment_dialog");
  dialog.setWindowTitle("Nefo(tm) Page Alignment");
  auto* layout = new QVBoxLayout(&dialog);
  auto* group = new QGroupBox("Alignment", &dialog);
  auto* inner = new QVBoxLayout(group);
  auto* note = new QLabel("Please note that the Alignment is in effect only when the document "
                          "size is less than window size.",
                          group);
  note->setWordWrap(true);
  inner->addWidget(note);
  auto* row = new QHBoxLayout;
  inner->addLayout(row);
  struct Choice {
    const char* text;
    Alignment code;
  };
  // Adds one titled column of radio buttons to the row. The returned group belongs to the dialog
  // and is valid until this function returns.
  auto make_group = [&](const char* title, std::initializer_list<Choice> items, Alignment current) {
    auto* box = new QGroupBox(title, group);
    auto* column = new QVBoxLayout(box);
    auto* buttons = new QButtonGroup(&dialog);
    for (const Choice& c : items) {
      auto* radio = new QRadioButton(c.text, box);
      // Gives names such as "horizontal_center" and "vertical_center"; the title keeps the two
      // Center buttons apart.
      radio->setObjectName(QString(title).toLower() + "_" + QString(c.text).toLower());
      // If the current value is none of the offered codes, no button starts out checked.
      radio->setChecked(c.code == current);
      // The code serves as the button's id. checkedId() gives -1 for no choice, and the tests for
      // > 0 below need the offered codes to be positive.
      buttons->addButton(radio, static_cast<int>(c.code));
      column->addWidget(radio);
    }
    row->addWidget(box);
    return buttons;
  };
  QButtonGroup* h = make_group(
      "Horizontal",
      {{"Left", Alignment::Left}, {"Center", Alignment::Center}, {"Right", Alignment::Right}},
      align_h);
  QButtonGroup* v = make_group(
      "Vertical",
      {{"Top", Alignment::Top}, {"Center", Alignment::Center}, {"Bottom", Alignment::Bottom}},
      align_v);
  layout->addWidget(group);
  layout->addWidget(ok_cancel(&dialog));
  if (dialog.exec() != QDialog::Accepted) return false;
  // A group without a checked button keeps the document's value.
  const Alignment new_h = h->checkedId() > 0 ? static_cast<Alignment>(h->checkedId()) : align_h;
  const Alignment new_v = v->checkedId() > 0 ? static_cast<Alignment>(v->checkedId()) : align_v;
  // One changed direction is enough: going from Left and Top to Left and Center returns true and
  // stores both.
  if (new_h == align_h && new_v == align_v) return false;
  align_h = new_h;
  align_v = new_v;
  return true;
}
