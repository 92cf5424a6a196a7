// Draws a page's hyperlinks over a picture of the page, as the view shows
// them: for pictures made outside a window (the command-line renderer,
// documentation, benchmarks).
#pragma once

#include "HLinkObject.h"
#include "core/GContainer.h"
#include "core/GString.h"

#include <cstdint>

// The hyperlinks of a page's annotation text, in order (areas without a
// known shape are left out). A text that does not parse throws.
GList<GP<HLinkObject>> links_of_text(const GString& annotation_text);

// Draws `links` over `pixels` (width x height words 0xAARRGGBB, rows from the
// top) on which the whole page of page_width x page_height pixels occupies
// the rectangle `page_on_screen` (which may reach beyond the picture).
void draw_links(GList<GP<HLinkObject>>& links, uint32_t* pixels, int width, int height,
                const ScreenRect& page_on_screen, int page_width, int page_height);
