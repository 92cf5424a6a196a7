/*
 * Lets the user pick a document type and open the settings dialog that belongs to it. The
 * constructor fills the controls from the shared AppState; accept writes the type and the check
 * box back, so Cancel leaves both as they were. In between, the radio buttons alone hold the
 * choice, and selected_type reads it from them.
 */
#include "CDocTypeDlg.h"

#include "CompressionPrefsDialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

CDocTypeDlg::CDocTypeDlg(AppState& app_state, QWidget* parent) : QDialog(parent), state(app_state) {
  setObjectName("doc_type_dialog");
  setWindowTitle("Nefo(tm) Compression preferences...");

  auto* group = new QGroupBox("Document Type", this);
  color = new QRadioButton("Color Document", group);
  black_and_white = new QRadioButton("Black && White", group);
  photo = new QRadioButton("Photo", group);
  auto* types = new QVBoxLayout(group);
  // Each button is named by its id in decimal, so Photo becomes "1071". The order of the list, not
  // of the ids, sets the order on screen.
  for (auto [button, id] : {std::pair{color, kColor}, std::pair{black_and_white, kBlackAndWhite},
                            std::pair{photo, kPhoto}}) {
    button->setObjectName(QString::number(id));
    types->addWidget(button);
  }
  switch (state.doc_type) {
  case DocumentType::BlackAndWhite:
    black_and_white->setChecked(true);
    break;
  case DocumentType::Photo:
    photo->setChecked(true);
    break;
  // Other values fall back to Color, so one button is checked from the start.
  default:
    color->setChecked(true);
  }

  auto* preferences = new QPushButton("Preferences...", this);
  preferences->setObjectName(QString::number(kPreferences));
  // Push buttons in a dialog are auto-default, so with the focus here Enter would open the
  // preferences instead of pressing OK.
  preferences->setAutoDefault(false);
  connect(preferences, &QPushButton::clicked, this, &CDocTypeDlg::open_preferences);

  show_before = new QCheckBox("Show this window before converting to Nefo", this);
  show_before->setObjectName(QString::number(kShowBeforeConverting));
  show_before->setChecked(state.show_type_dialog);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
  buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
  connect(buttons, &QDialogButtonBox::accepted, this, &CDocTypeDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CDocTypeDlg::reject);

  auto* top = new QHBoxLayout;
  top->addWidget(group, 1);
  auto* side = new QVBoxLayout;
  side->addWidget(preferences);
  side->addStretch();
  top->addLayout(side);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(show_before);
  layout->addWidget(buttons);
  setFixedSize(sizeHint());
}

DocumentType CDocTypeDlg::selected_type() const {
  if (black_and_white->isChecked()) return DocumentType::BlackAndWhite;
  if (photo->isChecked()) return DocumentType::Photo;
  return DocumentType::Color;
}

// Goes by the button checked now, which can differ from state.doc_type until OK is pressed.
void CDocTypeDlg::open_preferences() {
  switch (selected_type()) {
  case DocumentType::Color: {
    CColorDocPrefsDlg dialog(state.conversion, this);
    dialog.exec();
    break;
  }
  case DocumentType::BlackAndWhite: {
    CBWPrefsDlg dialog(state.conversion, this);
    dialog.exec();
    break;
  }
  case DocumentType::Photo: {
    CPhotoPrefsDlg dialog(state.conversion.photo, this);
    dialog.exec();
    break;
  }
  }
}

// The state is written before the base call ends exec(), so the caller finds the new values as
// soon as exec() returns.
void CDocTypeDlg::accept() {
  state.doc_type = selected_type();
  state.show_type_dialog = show_before->isChecked();
  QDialog::accept();
}
