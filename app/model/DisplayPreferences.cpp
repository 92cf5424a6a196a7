/*
 * Loads, saves and formats the preferences through a PreferenceStore that the caller supplies.
 * Reading passes through helpers that replace unusable values one by one, so one bad entry does
 * not affect the others. Gamma texts are parsed and written independently of the user's locale, so
 * a saved file of values reads back the same under another decimal separator.
 */
#include "model/DisplayPreferences.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace {
// The C locale as an object, so that parsing never follows the user's
// decimal separator (the application sets the user's locale at start-up).
locale_t c_locale() {
  // Created once, on the first call, and kept for the life of the program; newlocale returns null
  // on failure, which parse_gamma_text tests.
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

std::optional<int> read_int32(const PreferenceStore& store, const char* name) {
  const std::optional<std::int64_t> value = store.read_number(name);
  // Checked before the cast, so a number too large for 32 bits counts as missing instead of being
  // cut to a different value.
  if (!value || *value < std::numeric_limits<std::int32_t>::min() ||
      *value > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<int>(*value);
}

// A stored gamma: the default when it is missing or unreadable, the fallback
// when it lies outside [low, high].
double read_gamma(const PreferenceStore& store, const char* name, double default_value, double low,
                  double high, double fallback) {
  // For the screen gamma, "abc" gives the default 2.5 while "25" parses but exceeds 18.0 and gives
  // the fallback 2.0.
  const std::optional<std::string> text = store.read_text(name);
  if (!text) return default_value;
  const std::optional<double> gamma = DisplayPreferences::parse_gamma_text(*text);
  if (!gamma) return default_value;
  return *gamma >= low && *gamma <= high ? *gamma : fallback;
}
} // namespace

std::optional<double> DisplayPreferences::parse_gamma_text(const std::string& text) {
  if (text.empty() || text.size() > static_cast<std::size_t>(kMaxTextBytes)) return std::nullopt;
  const locale_t locale = c_locale();
  if (!locale) return std::nullopt;
  const char* begin = text.c_str();
  char* end = nullptr;
  const double value = strtod_l(begin, &end, locale);
  // An embedded NUL also stops the conversion before the end.
  if (end == begin || end != begin + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string DisplayPreferences::format_gamma(double gamma) {
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, gamma, std::chars_format::fixed, 2);
  // Reached when the digits do not fit the buffer, as for a huge value.
  if (result.ec != std::errc()) return "0.00";
  return std::string(buffer, result.ptr);
}

void DisplayPreferences::load_preferences(PreferenceStore& store) {
  if (!store.open()) return;
  resolution = read_int32(store, kResolutionName).value_or(kDefaultResolution);
  display_mode = read_int32(store, kDisplayModeName).value_or(kDefaultDisplayMode);
  printer_hires = read_int32(store, kPrinterHiresName).value_or(0) != 0;
  screen_gamma = read_gamma(store, kScreenGammaName, kDefaultScreenGamma, kMinStoredScreenGamma,
                            kMaxStoredScreenGamma, kFallbackScreenGamma);
  // A saved "0.00" lies below the minimum of 0.1 and so takes the fallback 0.0, which keeps the
  // meaning "use the screen gamma".
  printer_gamma = read_gamma(store, kPrinterGammaName, kDefaultPrinterGamma, kMinStoredPrinterGamma,
                             kMaxStoredPrinterGamma, 0.0);
}

void DisplayPreferences::save_preferences(PreferenceStore& store) const {
  if (!store.open()) return;
  store.write_number(kResolutionName, resolution);
  store.write_number(kDisplayModeName, display_mode);
  store.write_number(kPrinterHiresName, printer_hires ? 1 : 0);
  store.write_text(kScreenGammaName, format_gamma(screen_gamma));
  store.write_text(kPrinterGammaName, format_gamma(printer_gamma));
}

double DisplayPreferences::effective_printer_gamma() const {
  // Exact comparison works because the default and the fallback are both exactly 0.0.
  return printer_gamma == 0.0 ? screen_gamma : printer_gamma;
}

DisplayPreferences& DisplayPreferences::program_wide() {
  // Constructed on the first call; callers share and may change this one object.
  static DisplayPreferences preferences;
  return preferences;
}
