// What the Preferences dialog does to the preferences, without widgets: the
// limits applied when it opens, the slider positions (gamma x 10), and what
// OK stores and whether the views must be repainted.
#pragma once

#include "model/DisplayPreferences.h"

class PreferencesDialogModel {
public:
  static constexpr int kMinPosition = 5;
  static constexpr int kMaxPosition = 50;
  static constexpr int kTickInterval = 5;
  static constexpr double kMinScreenGamma = 0.5;
  static constexpr double kMaxScreenGamma = 5.0;
  static constexpr double kMaxPrinterGamma = 5.0;

  // Opening the dialog: limits the screen gamma to 0.5..5.0 and the printer
  // gamma to at most 5.0 in `preferences` at once, and remembers the screen
  // gamma as it was before.
  explicit PreferencesDialogModel(DisplayPreferences& preferences);

  // The initial states of the controls.
  int screen_position() const;
  // The printer gamma, or the screen gamma when printing follows the screen.
  int printer_position() const;
  bool match_screen_colors() const { return prefs.printer_gamma == 0.0; }
  bool print_highest_quality() const { return prefs.printer_hires; }

  // OK: stores the dialog's values. True when the screen gamma now differs
  // from its value before the dialog opened (before the limits), so every
  // view must be repainted.
  bool accept(int screen_pos, int printer_pos, bool highest_quality, bool match);

  // Slider positions and gammas. A position gives exactly the gamma its
  // text says (2.3 for 23), so an unmoved slider compares equal.
  static int position_of(double gamma);
  static double gamma_of(int position) { return position / 10.0; }

private:
  DisplayPreferences& prefs;
  double screen_gamma_before;
};
