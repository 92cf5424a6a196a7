// Conversions between the document's page settings (zoom and mode codes,
// alignment codes, 0x00BBGGRR colour) and the values kept in a page's
// annotation text (key indices, 0xRRGGBB colour).
#pragma once

namespace page_codes {
// Start-up zoom and mode that no annotation key sets.
inline constexpr int kZoomDefault = 40040;
inline constexpr int kModeDefault = 4;

int zoom_to_annotation(int code);
// `current` is kept for a value outside 0..7.
int zoom_from_annotation(int value, int current);
int mode_to_annotation(int code);
int mode_from_annotation(int value, int current);
int align_h_to_annotation(int code);
int align_v_to_annotation(int code);
int align_h_from_annotation(int value, int current);
int align_v_from_annotation(int value, int current);
// Swaps the low and the third byte; the top byte is dropped.
int swap_colour(int colour);
} // namespace page_codes
