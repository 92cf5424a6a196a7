// Dialog 157, "Nefo(tm) Compression preferences...": the document type of
// the next conversions, "Show this window before converting to Nefo", and
// "Preferences..." for the settings of the type selected.
#pragma once

#include "model/AppState.h"

#include <QDialog>

class QCheckBox;
class QRadioButton;

class CDocTypeDlg : public QDialog {
  Q_OBJECT
public:
  // Control ids, also the controls' object names.
  static constexpr int kColor = 1070;
  static constexpr int kBlackAndWhite = 1072;
  static constexpr int kPhoto = 1071;
  static constexpr int kShowBeforeConverting = 1075;
  static constexpr int kPreferences = 1083;

  CDocTypeDlg(AppState& state, QWidget* parent);

  // OK: the type into doc_type, the check box into show_type_dialog.
  void accept() override;

  DocumentType selected_type() const;

private:
  AppState& state;
  QRadioButton* color;
  QRadioButton* black_and_white;
  QRadioButton* photo;
  QCheckBox* show_before;

  void open_preferences();
};
