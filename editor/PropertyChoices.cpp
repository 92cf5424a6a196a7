/*
 * Maps between the choices of a properties form and the values stored for hyperlinks and pages. On
 * opening, stored values become items or styles the form can show; on accepting, items and typed
 * numbers become values again. Unknown input falls back to a fixed choice, except for targets,
 * whose original text is kept, and widths, which can be refused.
 */
#include "PropertyChoices.h"

#include "MapArea.h"
#include "PageSettings.h"

namespace choices {

Target target_item(const std::string& target) {
  if (target == "_self") return Target::SameFrame;
  if (target == "_top") return Target::SameWindow;
  if (target == "_blank") return Target::NewWindow;
  return Target::Other;
}

std::string target_text(Target item, const std::string& opened_with) {
  switch (item) {
  case Target::SameFrame:
    return "_self";
  case Target::SameWindow:
    return "_top";
  case Target::NewWindow:
    return "_blank";
  case Target::Other:
    break;
  }
  // A named frame survives this way: "main" opens as Other and comes back as "main".
  return opened_with;
}

StyleControls controls_for(int style) {
  if (style == MapArea::BORDER) return {true, false};
  // Relies on the shadow styles being numbered without a gap from SHADOW_IN to SHADOW_ETCHED_OUT.
  if (style >= MapArea::SHADOW_IN && style <= MapArea::SHADOW_ETCHED_OUT) return {false, true};
  return {};
}

int opening_style(int style, bool rectangle) {
  if (style < MapArea::NONE || style > MapArea::SHADOW_ETCHED_OUT) return MapArea::XOR;
  // Ovals and polygons do not support shadow styles, so they open as XOR, which is also how
  // shown_style presents them.
  if (!rectangle && style > MapArea::BORDER) return MapArea::XOR;
  return style;
}

bool result_width(int style, int edited, int own, int& width) {
  // When the style uses no width, the edited number is ignored, even one out of range, and the
  // link's own width is kept.
  if (!controls_for(style).width) {
    width = own;
    return true;
  }
  // `width` stays untouched on refusal.
  if (edited < kMinWidth || edited > kMaxWidth) return false;
  width = edited;
  return true;
}

namespace {
// The position in the array is the item number, so the order matters, and Default must stay last
// because both lookups fall back to the last entry. Foreground precedes Background here, unlike in
// the enum.
constexpr StartupMode kModeItems[] = {StartupMode::Color, StartupMode::BlackAndWhite,
                                      StartupMode::Foreground, StartupMode::Background,
                                      StartupMode::Default};
constexpr ZoomCode kZoomItems[] = {ZoomCode::Z300,     ZoomCode::Z150,    ZoomCode::Z100,
                                   ZoomCode::Z75,      ZoomCode::Z50,     ZoomCode::Z25,
                                   ZoomCode::FitWidth, ZoomCode::FitPage, ZoomCode::Default};

template <class T, size_t N> int item_of(const T (&items)[N], T code) {
  for (size_t i = 0; i < N; ++i)
    if (items[i] == code) return static_cast<int>(i);
  return static_cast<int>(N) - 1; // anything unknown reads as "Default"
}
template <class T, size_t N> T code_of(const T (&items)[N], int item) {
  // An item of -1 or one past the end gives Default instead of reading outside the array.
  if (item < 0 || item >= static_cast<int>(N)) item = static_cast<int>(N) - 1;
  return items[item];
}
} // namespace

StartupMode mode_for_item(int item) {
  return code_of(kModeItems, item);
}
int item_for_mode(StartupMode mode) {
  return item_of(kModeItems, mode);
}
ZoomCode zoom_for_item(int item) {
  return code_of(kZoomItems, item);
}
int item_for_zoom(ZoomCode zoom) {
  return item_of(kZoomItems, zoom);
}

} // namespace choices
