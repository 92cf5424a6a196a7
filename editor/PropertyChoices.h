// How the hyperlink properties and page-setting dialogs show their values
// and map the choices back: by meaning, never by list position alone.
#pragma once

#include "PageSettings.h"

#include <string>

namespace choices {
// Target list: "Same Frame", "Same Window", "New Window", "Other".
enum class Target { SameFrame = 0, SameWindow = 1, NewWindow = 2, Other = 3 };
Target target_item(const std::string& target);
// The text the target edit shows for an item; Other gives back `opened_with`.
std::string target_text(Target item, const std::string& opened_with);

// Which controls the display choice shows.
struct StyleControls {
  bool colour = false; // colour label, button and preview
  bool width = false;  // width label, edit and up-down control
};
StyleControls controls_for(int style);
// The display list's selection on opening: the style, except that a shadow
// style is shown as XOR where the list has no shadow items.
int opening_style(int style, bool rectangle);
// The width the dialog returns: for a shadow style the edited one, which
// must lie in 3..32 (false otherwise); for any other style the hyperlink's
// own width unchanged.
bool result_width(int style, int edited, int own, int& width);
inline constexpr int kMinWidth = 3;
inline constexpr int kMaxWidth = 32;

// Start-up mode list: "Color", "Black & white", "Foreground", "Background",
// "Default", and the mode codes they stand for.
StartupMode mode_for_item(int item);
int item_for_mode(StartupMode mode);
// Start-up zoom list: "300%" .. "Fit Page", "Default".
ZoomCode zoom_for_item(int item);
int item_for_zoom(ZoomCode zoom);
} // namespace choices
