// The page settings a browser applies when it opens the page, as the
// document keeps them, their conversions to and from the key values of the
// annotation text, and what an undo or redo must refresh.
#pragma once

#include "AnnotationText.h"

// Start-up zoom codes; Default is "not set".
enum class ZoomCode {
  Z300 = 40030,
  Z150 = 40031,
  Z100 = 40032,
  Z75 = 40033,
  Z50 = 40034,
  Z25 = 40035,
  FitWidth = 40036,
  FitPage = 40037,
  Default = 40040
};

// Start-up display mode codes; Default is "not set".
enum class StartupMode {
  Color = 0,
  BlackAndWhite = 1,
  Background = 2,
  Foreground = 3,
  Default = 4
};

// What an undone or redone step must refresh on screen. Combining steps
// with | keeps the strongest: Relayout includes Repaint.
enum class UndoKind { Nothing = 0, Repaint = 1, Relayout = 3 };
inline UndoKind operator|(UndoKind a, UndoKind b) {
  return static_cast<UndoKind>(static_cast<int>(a) | static_cast<int>(b));
}

// Page alignment codes: horizontal Left, Center, Right; vertical Top,
// Center, Bottom.
enum class Alignment { Left = 1, Right = 2, Top = 3, Bottom = 4, Center = 5 };

// A page's settings. The initial values are the "not set" ones, which no
// annotation key is written for.
struct PageSettings {
  int background = 0xffffff; // 0x00BBGGRR, the byte order of the view's margin colour
  ZoomCode zoom = ZoomCode::Default;
  StartupMode mode = StartupMode::Default;
  Alignment align_h = Alignment::Center;
  Alignment align_v = Alignment::Center;

  bool operator==(const PageSettings&) const = default;
};

// The annotation text's key values for the settings.
AnnotationSettings to_annotation(const PageSettings& settings);
// Settings from key values read from a text: a zoom or mode value that no
// code stands for reads as Default, an unknown half of the alignment keeps
// `current`'s.
PageSettings from_annotation(const AnnotationSettings& read, const PageSettings& current);

// The single conversions behind the two above. A value that no code stands
// for gives `current`.
namespace page_codes {
int zoom_to_annotation(ZoomCode code);
ZoomCode zoom_from_annotation(int value, ZoomCode current);
int mode_to_annotation(StartupMode code);
StartupMode mode_from_annotation(int value, StartupMode current);
int align_h_to_annotation(Alignment code);
int align_v_to_annotation(Alignment code);
Alignment align_h_from_annotation(int value, Alignment current);
Alignment align_v_from_annotation(int value, Alignment current);
// Swaps the low and the third byte (0x00BBGGRR and 0xRRGGBB); the top byte
// is dropped.
int swap_colour(int colour);
} // namespace page_codes
