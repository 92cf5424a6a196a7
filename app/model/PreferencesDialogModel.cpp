/*
 * Applies the Preferences dialog's rules directly to the caller's DisplayPreferences, which must
 * outlive the model. The constructor limits the gammas, the position methods supply the sliders,
 * and accept writes the result back.
 */
#include "model/PreferencesDialogModel.h"

#include <algorithm>
#include <cmath>

PreferencesDialogModel::PreferencesDialogModel(DisplayPreferences& preferences)
    : prefs(preferences), screen_gamma_before(preferences.screen_gamma) {
  prefs.screen_gamma = std::clamp(prefs.screen_gamma, kMinScreenGamma, kMaxScreenGamma);
  // No lower limit here: 0.0 must survive, as it means that printing follows the screen.
  prefs.printer_gamma = std::min(prefs.printer_gamma, kMaxPrinterGamma);
}

int PreferencesDialogModel::position_of(double gamma) {
  // NaN or infinity has no usable position, and converting NaN to int is undefined.
  if (!std::isfinite(gamma)) return kMinPosition;
  const double position =
      std::clamp(std::round(gamma * 10), double(kMinPosition), double(kMaxPosition));
  return static_cast<int>(position);
}

int PreferencesDialogModel::screen_position() const {
  return position_of(prefs.screen_gamma);
}

int PreferencesDialogModel::printer_position() const {
  return position_of(match_screen_colors() ? prefs.screen_gamma : prefs.printer_gamma);
}

bool PreferencesDialogModel::accept(int screen_pos, int printer_pos, bool highest_quality,
                                    bool match) {
  screen_pos = std::clamp(screen_pos, kMinPosition, kMaxPosition);
  printer_pos = std::clamp(printer_pos, kMinPosition, kMaxPosition);
  prefs.screen_gamma = gamma_of(screen_pos);
  prefs.printer_hires = highest_quality;
  prefs.printer_gamma = match ? 0.0 : gamma_of(printer_pos);
  // Compares with the gamma from before the limits and rounding: 2.34 opens at position 23, is
  // stored as 2.3, and so reports a change even with the slider unmoved.
  return prefs.screen_gamma != screen_gamma_before;
}
