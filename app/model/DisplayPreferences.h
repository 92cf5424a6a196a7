// The display and printer preferences: screen gamma, printer gamma, printing
// quality, and the zoom and display mode codes kept for the browser plug-in
// that shares the same values. One program-wide object is read after the
// application object exists and written back on OK in the Preferences
// dialog and at quit.
#pragma once

#include "model/PreferenceStore.h"

#include <optional>
#include <string>

class DisplayPreferences {
public:
  static constexpr double kDefaultScreenGamma = 2.5;
  // A stored screen gamma outside kMinStoredScreenGamma..kMaxStoredScreenGamma
  // reads as kFallbackScreenGamma.
  static constexpr double kMinStoredScreenGamma = 0.1;
  static constexpr double kMaxStoredScreenGamma = 18.0;
  static constexpr double kFallbackScreenGamma = 2.0;
  // 0 means that printing uses the screen gamma.
  static constexpr double kDefaultPrinterGamma = 0.0;
  static constexpr double kMinStoredPrinterGamma = 0.1;
  static constexpr double kMaxStoredPrinterGamma = 10.0;
  static constexpr int kDefaultResolution = 40036;
  static constexpr int kDefaultDisplayMode = 40020;
  // A stored text longer than this many bytes does not fit the read buffer
  // (104 bytes with the terminating NUL) and is ignored.
  static constexpr int kMaxTextBytes = 103;

  // Value names.
  static constexpr char kScreenGammaName[] = "ScreenGamma";
  static constexpr char kPrinterGammaName[] = "PrinterGamma";
  static constexpr char kPrinterHiresName[] = "PrinterHires";
  static constexpr char kResolutionName[] = "Resolution";
  static constexpr char kDisplayModeName[] = "DisplayMode";

  double screen_gamma = kDefaultScreenGamma;
  double printer_gamma = kDefaultPrinterGamma;
  bool printer_hires = false;
  int resolution = kDefaultResolution;
  int display_mode = kDefaultDisplayMode;

  // Reads every value; a missing value, one of the wrong type or one that
  // does not parse gives the default, an out-of-range gamma the fallback.
  // Nothing changes when the store cannot be opened.
  void load_preferences(PreferenceStore& store);
  // Writes every value: the numbers as numbers, the gammas as "%1.2f" texts.
  // Nothing is written when the store cannot be opened.
  void save_preferences(PreferenceStore& store) const;

  // The gamma printing uses: the printer gamma, or the screen gamma when
  // the printer gamma is 0.
  double effective_printer_gamma() const;

  // "%1.2f" in the C locale whatever the user's locale.
  static std::string format_gamma(double gamma);
  // A stored gamma text: non-empty, at most kMaxTextBytes bytes, and wholly
  // a finite number in the C locale; nothing otherwise.
  static std::optional<double> parse_gamma_text(const std::string& text);

  // The object the whole program uses (defaults until it is loaded).
  static DisplayPreferences& program_wide();
};
