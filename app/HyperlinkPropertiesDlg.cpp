/*
 * Edits a copy of a hyperlink's values: the constructor fills the controls, two slots adapt them
 * to the chosen target and display style, and values reads them back. The values it was opened
 * with stay in opened, because the target and width rules in choices need them for comparison or
 * fallback. The colour lives in a member, not in a control, and the preview only mirrors it.
 * accept checks the width before the dialog may close.
 */
#include "HyperlinkPropertiesDlg.h"

#include "PropertyChoices.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

HyperlinkPropertiesDlg::HyperlinkPropertiesDlg(const HyperlinkValues& values, bool rectangle,
                                               QWidget* parent)
    : QDialog(parent), opened(values), colour(values.colour) {
  setObjectName("hyperlink_properties");
  setWindowTitle("Nefo(tm) Hyperlink Properties");

  auto* link_group = new QGroupBox("Hyperlink Target", this);
  auto* link_form = new QFormLayout(link_group);
  url = new QLineEdit(values.url, link_group);
  url->setObjectName("url_edit");
  comment = new QLineEdit(values.comment, link_group);
  comment->setObjectName("description_edit");
  target_list = new QComboBox(link_group);
  target_list->setObjectName("target_list");
  target_list->addItems({"Same Frame", "Same Window", "New Window", "Other"});
  target = new QLineEdit(values.target, link_group);
  target->setObjectName("target_edit");
  link_form->addRow("URL :", url);
  link_form->addRow("Description :", comment);
  auto* target_row = new QHBoxLayout;
  target_row->addWidget(target_list);
  target_row->addWidget(target);
  link_form->addRow("Target :", target_row);

  auto* look_group = new QGroupBox("Visualization", this);
  auto* look_form = new QFormLayout(look_group);
  display = new QComboBox(look_group);
  display->setObjectName("display_list");
  // The position in this list is the style number that values returns: 0 to 2 for every shape, 3
  // to 6 for the shadows, offered only for rectangles. Reordering the items would change the
  // stored styles.
  display->addItems({"Don't Display", "XOR", "Plain Border"});
  if (rectangle)
    display->addItems({"Shadow In", "Shadow Out", "Shadow Etched In", "Shadow Etched Out"});
  look_form->addRow("Display :", display);
  colour_label = new QLabel("Color :", look_group);
  choose_colour = new QPushButton("Choose Color", look_group);
  choose_colour->setObjectName("choose_colour");
  preview = new QWidget(look_group);
  preview->setObjectName("colour_preview");
  preview->setFixedSize(40, 20);
  // The preview has no drawing of its own; it is filled with its palette's Window colour, so
  // changing that palette entry changes the swatch.
  preview->setAutoFillBackground(true);
  auto* colour_row = new QHBoxLayout;
  colour_row->addWidget(choose_colour);
  colour_row->addWidget(preview);
  look_form->addRow(colour_label, colour_row);
  width_label = new QLabel("Shadow Width :", look_group);
  width = new QSpinBox(look_group);
  width->setObjectName("width_edit");
  width->setRange(choices::kMinWidth, choices::kMaxWidth);
  width->setSingleStep(1);
  // A width outside the range is shown as the nearest limit, while opened.width keeps the value as
  // it came.
  width->setValue(std::clamp(values.width, choices::kMinWidth, choices::kMaxWidth));
  look_form->addRow(width_label, width);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(link_group);
  layout->addWidget(look_group);
  layout->addWidget(buttons);

  connect(target_list, &QComboBox::activated, this, &HyperlinkPropertiesDlg::target_chosen);
  connect(display, &QComboBox::currentIndexChanged, this, &HyperlinkPropertiesDlg::display_chosen);
  connect(choose_colour, &QPushButton::clicked, this, &HyperlinkPropertiesDlg::pick_colour);

  const choices::Target item = choices::target_item(values.target.toStdString());
  target_list->setCurrentIndex(static_cast<int>(item));
  // activated is sent only when the user picks an item, so setting the index above does not reach
  // target_chosen and it has to be called here.
  target_chosen(static_cast<int>(item));
  display->setCurrentIndex(choices::opening_style(values.style, rectangle));
  // currentIndexChanged stays silent when the index does not change. The filled list already
  // stands at 0, so opening with style 0 would otherwise leave the colour and width rows as they
  // were built.
  display_chosen(display->currentIndex());
  QPalette p = preview->palette();
  p.setColor(QPalette::Window, colour);
  preview->setPalette(p);
}

// The target field can be typed in only for Other. Its text is replaced on each choice by what
// target_text gives for the item and the opening target, so text typed earlier does not survive a
// new choice.
void HyperlinkPropertiesDlg::target_chosen(int item) {
  const auto chosen = static_cast<choices::Target>(item);
  target->setEnabled(chosen == choices::Target::Other);
  target->setText(
      QString::fromStdString(choices::target_text(chosen, opened.target.toStdString())));
}

// Hides the rows that have no meaning for the style. The hidden controls keep their values, so
// switching back to a style brings them up again unchanged.
void HyperlinkPropertiesDlg::display_chosen(int item) {
  const choices::StyleControls shown = choices::controls_for(item);
  colour_label->setVisible(shown.colour);
  choose_colour->setVisible(shown.colour);
  preview->setVisible(shown.colour);
  width_label->setVisible(shown.width);
  width->setVisible(shown.width);
}

void HyperlinkPropertiesDlg::pick_colour() {
  QColorDialog dialog(colour, this);
  dialog.setObjectName("colour_chooser");
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  // On Cancel, or without a valid colour, both the member and the preview stay as they were.
  if (dialog.exec() != QDialog::Accepted || !dialog.selectedColor().isValid()) return;
  colour = dialog.selectedColor();
  QPalette p = preview->palette();
  p.setColor(QPalette::Window, colour);
  preview->setPalette(p);
  preview->update();
}

// Meant for use after the dialog was accepted: the result of result_width is not looked at here,
// since accept has already tested it with the same arguments.
HyperlinkValues HyperlinkPropertiesDlg::values() const {
  HyperlinkValues v;
  v.url = url->text();
  v.comment = comment->text();
  v.target = target->text();
  v.style = display->currentIndex();
  v.colour = colour;
  choices::result_width(v.style, width->value(), opened.width, v.width);
  return v;
}

void HyperlinkPropertiesDlg::accept() {
  int checked = 0;
  // False while the field holds something that is not a number in range, such as no text at all.
  // In that case width->value() need not match what is on screen, so result_width is not asked.
  const bool typed = width->hasAcceptableInput();
  if (!typed ||
      !choices::result_width(display->currentIndex(), width->value(), opened.width, checked)) {
    QMessageBox::warning(this, "Orvex", "Please enter an integer between 3 and 32.");
    width->setFocus();
    // Returning without QDialog::accept keeps the dialog open, with the cursor in the width field.
    return;
  }
  QDialog::accept();
}
