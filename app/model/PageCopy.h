// Copy: the whole current page at its full resolution, in the view's display
// mode, as one packed bitmap for the clipboard. A colour result is 24 bits
// (blue, green, red) with the page's resolution; a black-and-white one is 8
// bits with a grey table running from white (0) to black. The page is fetched
// in bands of about 500000 pixels.
#pragma once

#include "model/PackedBitmap.h"

#include <vector>

class NefoImage;

namespace page_copy {

enum Mode { Color = 0, BlackAndWhite = 1, Background = 2, Foreground = 3 };

inline constexpr int kBandPixels = 500000;

// Raises GException: "Could not open the clipboard" for a page without a
// size, "No data to copy in to Clipboard" when no band gives pixels,
// "Insufficient memory " for a block beyond the limit.
std::vector<uint8_t> copy_page(const NefoImage& page, int mode, double gamma);

// Grey of entry i of a table for `grays` levels: 255 for 0 down to 0.
int table_grey(int i, int grays);

} // namespace page_copy
