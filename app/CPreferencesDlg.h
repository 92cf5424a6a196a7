// Dialog 145, "Nefo(tm) Preferences": the screen and printer colour
// correction sliders with a gamma preview, "Match screen colors" and "Print
// with highest quality". It ends with OK when nothing needs repainting and
// with Cancel when the screen gamma changed or the user cancelled; the
// caller repaints every view on Cancel.
#pragma once

#include "model/PreferencesDialogModel.h"

#include <QDialog>

class GammaPreview;
class QCheckBox;
class QSlider;

class CPreferencesDlg : public QDialog {
  Q_OBJECT
public:
  // Control ids, also the controls' object names.
  static constexpr int kScreenSlider = 5000;
  static constexpr int kPrinterSlider = 5001;
  static constexpr int kGammaPreview = 5002;
  static constexpr int kMatchScreenColors = 5003;
  static constexpr int kHighestQuality = 5004;

  // Opening limits the gammas of `preferences` at once.
  explicit CPreferencesDlg(DisplayPreferences& preferences, QWidget* parent = nullptr);

  // OK: stores the controls into the preferences, writes them to the user's
  // settings, and closes with Cancel when the screen gamma changed.
  void accept() override;

private:
  DisplayPreferences& prefs;
  PreferencesDialogModel model;
  QSlider* screen_slider;
  QSlider* printer_slider;
  GammaPreview* preview;
  QCheckBox* match_screen;
  QCheckBox* highest_quality;

  void slider_moved(QSlider* moved, QSlider* other);
};
