/*
 * Converts page settings between the editor's codes and the numbers of the annotation text.
 * to_annotation and from_annotation handle a whole set by calling the single conversions in
 * page_codes, which come in pairs that must stay each other's inverse for the known codes. Unknown
 * codes become "not set" or centred on the way out, while unknown numbers fall back to the value
 * the caller passes in.
 */
#include "PageSettings.h"

namespace page_codes {
namespace {
// Annotation zoom values 0..7 in code order Z300..FitPage.
constexpr int kZoomValues[8] = {5, 4, 3, 2, 1, 0, 6, 7};
constexpr int kFirstZoom = static_cast<int>(ZoomCode::Z300);
} // namespace

// The code's distance from Z300 is the table index: Z300 gives index 0 and value 5, FitWidth index
// 6 and value 6. Default lies at index 10, outside the table, and so becomes "not set".
int zoom_to_annotation(ZoomCode code) {
  const int index = static_cast<int>(code) - kFirstZoom;
  if (index < 0 || index > 7) return NefoAnt::zoom_not_set;
  return kZoomValues[index];
}

// Searches the same table backwards, so a change to kZoomValues serves both directions: value 5 is
// found at index 0 and gives Z300.
ZoomCode zoom_from_annotation(int value, ZoomCode current) {
  for (int i = 0; i < 8; ++i)
    if (kZoomValues[i] == value) return static_cast<ZoomCode>(kFirstZoom + i);
  return current;
}

// The numbers are not the enum's own: Background is 2 in the enum but 3 in the text, and
// Foreground the reverse, so a plain cast would swap them.
int mode_to_annotation(StartupMode code) {
  switch (code) {
  case StartupMode::Color:
    return 0;
  case StartupMode::BlackAndWhite:
    return 1;
  case StartupMode::Background:
    return 3;
  case StartupMode::Foreground:
    return 2;
  default:
    return NefoAnt::mode_not_set;
  }
}

StartupMode mode_from_annotation(int value, StartupMode current) {
  switch (value) {
  case 0:
    return StartupMode::Color;
  case 1:
    return StartupMode::BlackAndWhite;
  case 2:
    return StartupMode::Foreground;
  case 3:
    return StartupMode::Background;
  default:
    return current;
  }
}

int align_h_to_annotation(Alignment code) {
  return code == Alignment::Left ? 0 : code == Alignment::Right ? 2 : 1;
}

// Vertical values are 3, 1 and 4, not 0 to 2 as for the horizontal half; only the centre shares
// its number. A horizontal code passed here counts as Center.
int align_v_to_annotation(Alignment code) {
  return code == Alignment::Top ? 3 : code == Alignment::Bottom ? 4 : 1;
}

Alignment align_h_from_annotation(int value, Alignment current) {
  switch (value) {
  case 0:
    return Alignment::Left;
  case 1:
    return Alignment::Center;
  case 2:
    return Alignment::Right;
  default:
    return current;
  }
}

Alignment align_v_from_annotation(int value, Alignment current) {
  switch (value) {
  case 1:
    return Alignment::Center;
  case 3:
    return Alignment::Top;
  case 4:
    return Alignment::Bottom;
  default:
    return current;
  }
}

// Applying it twice restores the low 24 bits, so one function serves both directions: 0x112233
// becomes 0x332211.
int swap_colour(int colour) {
  const unsigned c = static_cast<unsigned>(colour);
  return static_cast<int>(((c & 0xff) << 16) | (c & 0xff00) | ((c >> 16) & 0xff));
}
} // namespace page_codes

AnnotationSettings to_annotation(const PageSettings& settings) {
  using namespace page_codes;
  AnnotationSettings out;
  out.background = swap_colour(settings.background);
  out.zoom = zoom_to_annotation(settings.zoom);
  out.mode = mode_to_annotation(settings.mode);
  out.align_h = align_h_to_annotation(settings.align_h);
  out.align_v = align_v_to_annotation(settings.align_v);
  return out;
}

PageSettings from_annotation(const AnnotationSettings& read, const PageSettings& current) {
  using namespace page_codes;
  PageSettings out;
  out.background = swap_colour(read.background);
  // Passing Default rather than the current zoom lets a text without the key clear an earlier
  // setting; alignment instead falls back to its current half.
  out.zoom = zoom_from_annotation(read.zoom, ZoomCode::Default);
  out.mode = mode_from_annotation(read.mode, StartupMode::Default);
  out.align_h = align_h_from_annotation(read.align_h, current.align_h);
  out.align_v = align_v_from_annotation(read.align_v, current.align_v);
  return out;
}
