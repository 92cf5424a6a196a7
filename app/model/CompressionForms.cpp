/*
 * Converts settings records into dialog forms and back for three dialogs. A load function turns
 * the record into texts and choices, the matching check function returns the first edit it
 * refuses, and the store function parses the same texts again into the record. The store functions
 * do not test the edits' ranges, so they rely on the check having returned nothing first. No state
 * is kept between calls: everything lives in the form and the record the caller passes. Defaults
 * are made by loading a freshly constructed record the same way.
 */
#include "model/CompressionForms.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace compression_forms {

namespace {

// Text made of blanks alone gives an empty string, because the second loop stops at begin. The
// casts to unsigned char are needed where char is signed: isspace is undefined for negative values
// other than EOF.
std::string trimmed(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

std::string number(int value) {
  return std::to_string(value);
}

std::string range_message(int min, int max) {
  return "Please enter an integer between " + number(min) + " and " + number(max) + ".";
}

// The first error of several checks, in the dialog's order.
template <typename... Checks> std::optional<FieldError> first_error(const Checks&... checks) {
  // The checks have all run by now, as arguments; the fold keeps the first error it meets, so
  // argument order decides which one is reported.
  std::optional<FieldError> error;
  ((error = error ? error : checks), ...);
  return error;
}

} // namespace

// Refuses the whole text at the first character that is not a digit after the optional sign, so
// "12a" and "1 2" give nothing rather than 12 or 1.
std::optional<int> parse_integer(const std::string& given) {
  const std::string text = trimmed(given);
  size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  // Catches both empty text and a lone sign, which also makes text[0] below valid.
  if (i == text.size()) return std::nullopt;
  long long value = 0;
  for (; i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    value = value * 10 + (text[i] - '0');
    // Tested after every digit, so the long long cannot overflow however long the text is. The
    // limit is on the magnitude, which makes -2147483647 the lowest number accepted.
    if (value > 2147483647LL) return std::nullopt;
  }
  return text[0] == '-' ? -static_cast<int>(value) : static_cast<int>(value);
}

// For the range -200..200, "abc" gets the first message, "201" the range message, and " 200 "
// passes because parsing trims it.
std::optional<FieldError> check_integer(const std::string& text, const IntegerRange& range) {
  const std::optional<int> value = parse_integer(text);
  if (!value) return FieldError{range.control, "Please enter an integer."};
  if (*value < range.min || *value > range.max)
    return FieldError{range.control, range_message(range.min, range.max)};
  return std::nullopt;
}

// With 0..255 and current 40, "300" gives 255, "-4" gives 0 and "abc" leaves 40.
int slider_position(const std::string& text, int min, int max, int current) {
  const std::optional<int> value = parse_integer(text);
  return value ? std::clamp(*value, min, max) : current;
}

int gamma_tenths(float gamma) {
  // NaN and infinity have no nearest integer, so they take 22, the form's own initial value.
  if (!std::isfinite(gamma)) return 22;
  return std::clamp(static_cast<int>(std::lround(gamma * 10.0)), kMinGammaTenths, kMaxGammaTenths);
}

std::string gamma_text(int tenths) {
  // Always with a point, whatever the user's locale.
  const int t = std::clamp(tenths, kMinGammaTenths, kMaxGammaTenths);
  // The clamp above keeps t from being negative, so the remainder is a single digit: 22 gives
  // "2.2" and 5 gives "0.5".
  return number(t / 10) + "." + number(t % 10);
}

// Works in integers and rounds on the second decimal alone: "2.25" gives 20 + 2 + 1 = 23, while
// "2.249" gives 22 because later decimals are only checked to be digits.
std::optional<int> parse_gamma_tenths(const std::string& given) {
  const std::string text = trimmed(given);
  // Digits, at most one point, no sign: "2", "2.", "2.2", ".5".
  int whole = 0, tenths = 0, digits = 0, decimals = 0;
  bool point = false, round_up = false;
  for (char c : text) {
    if (c == '.' && !point) {
      point = true;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      ++digits;
      if (!point) {
        whole = whole * 10 + (c - '0');
        // Stops long before whole could overflow; such a number is far above the maximum anyway.
        if (whole > 100) return std::nullopt;
      } else if (++decimals == 1) {
        tenths = c - '0';
      } else if (decimals == 2) {
        round_up = c >= '5';
      }
    } else {
      return std::nullopt;
    }
  }
  // Refuses empty text and a lone point, which the loop lets through.
  if (digits == 0) return std::nullopt;
  const int value = whole * 10 + tenths + (round_up ? 1 : 0);
  // Compared after rounding: "4.96" becomes 40 + 9 + 1 = 50 and passes, "5.1" becomes 51 and is
  // refused.
  if (value > kMaxGammaTenths) return std::nullopt;
  return value;
}

// Dialog 148.

ColorDocumentForm load_color_form(const ConversionSettings& s) {
  ColorDocumentForm f;
  f.filter_level = number(s.color_mask.filter_level);
  f.mask_split_level = number(s.color_mask.mask_split_level);
  // Each flag test narrows to bool, so any nonzero result checks the box.
  f.no_color_filter = s.color_mask.filter_flags & ColorMaskSettings::NO_COLOR_FILTER;
  f.no_size_filter = s.color_mask.filter_flags & ColorMaskSettings::NO_SIZE_FILTER;
  f.no_inversion_filter = s.color_mask.filter_flags & ColorMaskSettings::NO_INVERSION_FILTER;
  f.document_dpi = number(s.color_mask.document_dpi);
  f.automatic_resolution = s.automatic_resolution;
  f.gamma_tenths = gamma_tenths(s.document.gamma);
  f.background_quality = number(s.document.background_quality);
  f.lossless_mask = s.document.flags & DocumentSettings::LOSSLESS_MASK;
  f.no_thickening = s.document.flags & DocumentSettings::NO_CHARACTER_THICKENING;
  f.aggressive_mask = s.document.flags & DocumentSettings::AGGRESSIVE_MASK;
  f.text_color_dpi = number(s.document.text_color_dpi);
  f.background_dpi = number(s.document.background_dpi);
  return f;
}

// Only the automatic resolution is taken from the shown form; the other fields come from a
// default-constructed record.
ColorDocumentForm color_defaults(const ColorDocumentForm& shown) {
  ConversionSettings defaults;
  defaults.automatic_resolution = shown.automatic_resolution;
  return load_color_form(defaults);
}

// Switching a box off leaves the other alone, so both can be off; only switching on clears the
// partner.
void set_lossless_mask(ColorDocumentForm& form, bool on) {
  form.lossless_mask = on;
  if (on) form.aggressive_mask = false;
}

void set_aggressive_mask(ColorDocumentForm& form, bool on) {
  form.aggressive_mask = on;
  if (on) form.lossless_mask = false;
}

std::optional<FieldError> check_color_form(const ColorDocumentForm& f) {
  using namespace color;
  // The order here decides which edit is reported when several are wrong.
  return first_error(check_integer(f.filter_level, kFilterLevel),
                     check_integer(f.mask_split_level, kMaskSplitLevel),
                     check_integer(f.document_dpi, kDocumentDpi),
                     check_integer(f.background_quality, kBackgroundQuality),
                     check_integer(f.text_color_dpi, kTextColorDpi),
                     check_integer(f.background_dpi, kBackgroundDpi));
}

void store_color_form(const ColorDocumentForm& f, ConversionSettings& s) {
  // The 0 is reached only for text that is no integer, which check_color_form would have refused.
  auto value = [](const std::string& text) { return parse_integer(text).value_or(0); };
  s.color_mask.filter_level = value(f.filter_level);
  s.color_mask.mask_split_level = value(f.mask_split_level);
  // The flags are built anew from the three boxes, so a cleared box also clears its bit in the
  // record.
  s.color_mask.filter_flags = (f.no_color_filter ? ColorMaskSettings::NO_COLOR_FILTER : 0) |
                              (f.no_size_filter ? ColorMaskSettings::NO_SIZE_FILTER : 0) |
                              (f.no_inversion_filter ? ColorMaskSettings::NO_INVERSION_FILTER : 0);
  s.color_mask.document_dpi = value(f.document_dpi);
  s.automatic_resolution = f.automatic_resolution;
  // Dividing by 10.0 keeps the fraction: 22 is stored as 2.2.
  s.document.gamma = static_cast<float>(std::clamp(f.gamma_tenths, 0, 50) / 10.0);
  s.document.background_quality = value(f.background_quality);
  s.document.flags = (f.lossless_mask ? DocumentSettings::LOSSLESS_MASK : 0) |
                     (f.no_thickening ? DocumentSettings::NO_CHARACTER_THICKENING : 0) |
                     (f.aggressive_mask ? DocumentSettings::AGGRESSIVE_MASK : 0);
  s.document.text_color_dpi = value(f.text_color_dpi);
  s.document.background_dpi = value(f.background_dpi);
}

// Dialog 149.

int photo_color_flags(PhotoForm::Colors colors) {
  switch (colors) {
  case PhotoForm::FullColor:
    return PhotoSettings::FULL_COLOR;
  case PhotoForm::HalfColor:
    return PhotoSettings::HALF_COLOR;
  case PhotoForm::EliminateColors:
    return PhotoSettings::ELIMINATE_COLORS;
  case PhotoForm::Default:
    break;
  }
  // Reached for Default, and for a value outside the enumeration.
  return PhotoSettings::DEFAULT_COLOR;
}

PhotoForm::Colors photo_colors(int flags) {
  // Bit 1 is tested first and bit 2 then refines it: 3 gives HalfColor, 1 FullColor, 2
  // EliminateColors and 0 Default. Higher bits are ignored.
  if (flags & 1) return (flags & 2) ? PhotoForm::HalfColor : PhotoForm::FullColor;
  if (flags & 2) return PhotoForm::EliminateColors;
  return PhotoForm::Default;
}

PhotoForm load_photo_form(const PhotoSettings& s) {
  // The gamma is rounded to tenths before it becomes text, so a record holding 2.24 shows "2.2".
  return {number(s.quality), gamma_text(gamma_tenths(s.target_gamma)), photo_colors(s.color_flags)};
}

PhotoForm photo_defaults() {
  return load_photo_form(PhotoSettings{});
}

std::optional<FieldError> check_photo_form(const PhotoForm& f) {
  // Quality comes first, so its error hides one in the gamma.
  if (auto error = check_integer(f.quality, photo::kQuality)) return error;
  if (!parse_gamma_tenths(f.target_gamma))
    return FieldError{photo::kTargetGammaEdit, "Please enter a number between 0.0 and 5.0."};
  return std::nullopt;
}

void store_photo_form(const PhotoForm& f, PhotoSettings& s) {
  // Text that does not parse keeps the record's quality, whereas the gamma below falls back to
  // 2.2.
  s.quality = parse_integer(f.quality).value_or(s.quality);
  s.target_gamma = static_cast<float>(parse_gamma_tenths(f.target_gamma).value_or(22) / 10.0);
  s.color_flags = photo_color_flags(f.colors);
}

// Dialog 159.

BlackAndWhiteForm load_black_and_white_form(const ConversionSettings& s) {
  BlackAndWhiteForm f;
  // Bit 1 wins over bit 4, so flags of 5 load as Lossless; with neither bit set the form shows
  // Lossy.
  f.encoding = (s.bw_flags & 1)   ? BlackAndWhiteForm::Lossless
               : (s.bw_flags & 4) ? BlackAndWhiteForm::Aggressive
                                  : BlackAndWhiteForm::Lossy;
  f.resolution = number(s.bw_dpi);
  return f;
}

BlackAndWhiteForm black_and_white_defaults() {
  return load_black_and_white_form(ConversionSettings{});
}

std::optional<FieldError> check_black_and_white_form(const BlackAndWhiteForm& f) {
  return check_integer(f.resolution, black_and_white::kResolution);
}

void store_black_and_white_form(const BlackAndWhiteForm& f, ConversionSettings& s) {
  // Writes the same bits the load function tests, so each encoding survives a store and reload.
  s.bw_flags = f.encoding == BlackAndWhiteForm::Lossless     ? 1
               : f.encoding == BlackAndWhiteForm::Aggressive ? 4
                                                             : 0;
  // An unreadable resolution leaves the record's value as it was.
  s.bw_dpi = parse_integer(f.resolution).value_or(s.bw_dpi);
}

} // namespace compression_forms
