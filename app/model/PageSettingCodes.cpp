/*
 * Translates zoom, mode, alignment and colour settings to annotation values and back. The pairs
 * are inverse for the codes they list. Unlisted codes become a fallback value on the way out,
 * while unlisted values leave `current` unchanged on the way in.
 */
#include "PageSettingCodes.h"

namespace page_codes {
namespace {
// Annotation zoom values 0..7 in code order 40030..40037.
constexpr int kZoomValues[8] = {5, 4, 3, 2, 1, 0, 6, 7};
} // namespace

int zoom_to_annotation(int code) {
  // 8 is not in kZoomValues, so zoom_from_annotation keeps the current zoom for it; kZoomDefault
  // takes this path.
  if (code < 40030 || code > 40037) return 8;
  return kZoomValues[code - 40030];
}

int zoom_from_annotation(int value, int current) {
  for (int i = 0; i < 8; ++i)
    if (kZoomValues[i] == value) return 40030 + i;
  return current;
}

// Codes 2 and 3 change places; 0 and 1 stay as they are.
int mode_to_annotation(int code) {
  switch (code) {
  case 0:
    return 0;
  case 1:
    return 1;
  case 2:
    return 3;
  case 3:
    return 2;
  default:
    return 4;
  }
}

int mode_from_annotation(int value, int current) {
  switch (value) {
  case 0:
    return 0;
  case 1:
    return 1;
  case 2:
    return 3;
  case 3:
    return 2;
  default:
    return current;
  }
}

// 1, 2 and 5 become 0, 2 and 1; codes other than 1 and 2 are written as centred.
int align_h_to_annotation(int code) {
  return code == 1 ? 0 : code == 2 ? 2 : 1;
}

int align_v_to_annotation(int code) {
  return code == 3 ? 3 : code == 4 ? 4 : 1;
}

int align_h_from_annotation(int value, int current) {
  switch (value) {
  case 0:
    return 1;
  case 1:
    return 5;
  case 2:
    return 2;
  default:
    return current;
  }
}

int align_v_from_annotation(int value, int current) {
  switch (value) {
  case 1:
    return 5;
  case 3:
    return 3;
  case 4:
    return 4;
  default:
    return current;
  }
}

// 0x00112233 becomes 0x00332211. The swap is its own inverse, so one function serves both
// directions.
int swap_colour(int colour) {
  const unsigned c = static_cast<unsigned>(colour);
  return static_cast<int>(((c & 0xff) << 16) | (c & 0xff00) | ((c >> 16) & 0xff));
}
} // namespace page_codes
