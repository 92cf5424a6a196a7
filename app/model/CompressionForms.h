// What the compression settings dialogs do, without widgets: the values
// their controls start from, the coupling of each slider with its edit, the
// check boxes that exclude each other, the ranges OK checks, what "Defaults"
// loads and what OK stores. The edits are held as their texts, the sliders
// and buttons as numbers; OK reads the edits and the sliders only mirror them.
#pragma once

#include "driver/ConversionSettings.h"

#include <optional>
#include <string>

namespace compression_forms {

// An edit whose text OK checks: the dialog's control id and its range.
struct IntegerRange {
  int control;
  int min;
  int max;
};

// The first edit whose text OK refuses, and the message that says why; the
// dialog stays open with that edit selected.
struct FieldError {
  int control;
  std::string message;
};

// A whole decimal number (sign allowed, blanks around it ignored).
std::optional<int> parse_integer(const std::string& text);
// "Please enter an integer." or the range message for `text` in `range`;
// nothing when it is a whole number within the range.
std::optional<FieldError> check_integer(const std::string& text, const IntegerRange& range);

// The slider position an edit's text gives when the edit loses focus: the
// number clamped to the slider's range, or `current` for text that is no
// number.
int slider_position(const std::string& text, int min, int max, int current);

// Gamma controls hold whole tenths 0..50 and show them with one decimal.
inline constexpr int kMinGammaTenths = 0;
inline constexpr int kMaxGammaTenths = 50;
int gamma_tenths(float gamma);
std::string gamma_text(int tenths);
// A typed gamma ("2.2", "3"): its tenths when it is a number in 0.0..5.0.
std::optional<int> parse_gamma_tenths(const std::string& text);

// Dialog 148, colour documents: the separation and the encoding records and
// the automatic resolution.
struct ColorDocumentForm {
  std::string filter_level;         // edit 1038, slider 1036
  std::string mask_split_level;     // edit 1039, slider 1037
  bool no_color_filter = false;     // 1033
  bool no_size_filter = false;      // 1034
  bool no_inversion_filter = false; // 1035
  std::string document_dpi;         // edit 1041
  bool automatic_resolution = true; // 1040
  int gamma_tenths = 22;            // spin 1052, shown in 1048
  std::string background_quality;   // edit 1046, slider 1045
  bool lossless_mask = false;       // 1042
  bool no_thickening = false;       // 1043
  bool aggressive_mask = false;     // 1051
  std::string text_color_dpi;       // edit 1047
  std::string background_dpi;       // edit 1049

  bool operator==(const ColorDocumentForm&) const = default;
};

namespace color {
inline constexpr IntegerRange kFilterLevel{1038, -200, 200};
inline constexpr IntegerRange kMaskSplitLevel{1039, 0, 255};
inline constexpr IntegerRange kDocumentDpi{1041, 20, 9999};
inline constexpr IntegerRange kBackgroundQuality{1046, 20, 100};
inline constexpr IntegerRange kTextColorDpi{1047, 10, 9999};
inline constexpr IntegerRange kBackgroundDpi{1049, 20, 9999};
} // namespace color

ColorDocumentForm load_color_form(const ConversionSettings& settings);
// "Defaults": both records' defaults; the automatic box stays as it is.
ColorDocumentForm color_defaults(const ColorDocumentForm& shown);
// Checking one of "Lossless mask" and "Aggressive mask" clears the other.
void set_lossless_mask(ColorDocumentForm& form, bool on);
void set_aggressive_mask(ColorDocumentForm& form, bool on);
std::optional<FieldError> check_color_form(const ColorDocumentForm& form);
// OK, after check_color_form found nothing.
void store_color_form(const ColorDocumentForm& form, ConversionSettings& settings);

// Dialog 149, photos.
struct PhotoForm {
  enum Colors { Default, FullColor, HalfColor, EliminateColors };
  std::string quality;      // edit 1058, slider 1056
  std::string target_gamma; // edit 1048, slider 1057 (tenths)
  Colors colors = Default;  // 1059, 1054, 1053, 1055

  bool operator==(const PhotoForm&) const = default;
};

namespace photo {
inline constexpr IntegerRange kQuality{1058, 20, 100};
inline constexpr int kTargetGammaEdit = 1048;
inline constexpr int kQualityTicks = 10;
inline constexpr int kGammaTicks = 5;
} // namespace photo

PhotoForm load_photo_form(const PhotoSettings& settings);
PhotoForm photo_defaults();
std::optional<FieldError> check_photo_form(const PhotoForm& form);
void store_photo_form(const PhotoForm& form, PhotoSettings& settings);
// The record's colour flags of a radio button, and back.
int photo_color_flags(PhotoForm::Colors colors);
PhotoForm::Colors photo_colors(int flags);

// Dialog 159, black-and-white documents.
struct BlackAndWhiteForm {
  enum Encoding { Lossless, Lossy, Aggressive }; // 1080, 1081, 1082
  Encoding encoding = Lossy;
  std::string resolution; // edit 1079

  bool operator==(const BlackAndWhiteForm&) const = default;
};

namespace black_and_white {
// A page records its resolution in 16 bits, and values from 65280 on mean
// "not given" there.
inline constexpr IntegerRange kResolution{1079, 20, 65279};
} // namespace black_and_white

BlackAndWhiteForm load_black_and_white_form(const ConversionSettings& settings);
BlackAndWhiteForm black_and_white_defaults();
std::optional<FieldError> check_black_and_white_form(const BlackAndWhiteForm& form);
void store_black_and_white_form(const BlackAndWhiteForm& form, ConversionSettings& settings);

} // namespace compression_forms
