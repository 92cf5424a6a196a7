// The colour document type: from a separated page to a complete single-page
// document ("ZANT" + FORM:NEFO): INFO, the mask (Sjbz), the foreground
// colours (FG44) and the background in progressive chunks (BG44).
#pragma once

#include "driver/ConversionSettings.h"
#include "pixel/DocumentImage.h"

class ByteStream;

// `page` comes from separate_colors; `input` is the page's picture, from
// which the background is taken (the page's own background layer when
// null). Settings: gamma into INFO (below 0.3 read as 2.2), background
// quality, the mask flags (lossless, aggressive, no thickening), and the
// text colour and background resolutions, each giving the reduction of its
// layer (1..12) nearest to the page's resolution. The background pixels
// under the mask and its one-pixel edge are never coded: the coder fills
// them from the visible pixels around, so text colour never spreads into
// the background. With a byte budget (target_bytes, or target_bpp of the
// page's pixels) the page never exceeds it: the background is coded as
// finely as the rest of the page leaves room for, and "The size budget is
// too small for this page" is raised when not even its first slice fits.
void encode_color(const DocumentImage& page, const DocumentSettings& settings,
                  const PixelImage* input, ByteStream& out);
