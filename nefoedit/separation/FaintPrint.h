// Faint print on a raised page: a small image's letters blur into their
// ground (grey print on a grey box in a photograph of a newspaper), and
// the page's threshold, set by the lightest paper of the block, takes the
// blurred gaps between them for ink as well: the letters of a word run
// into one blot. Such a mark is cut again at a threshold of its own, about
// half way from its darkest pixel to the ground around it.
#pragma once

#include "separation/InkComponents.h"

#include <vector>

// Clears from `kind` the pixels of each mark flagged in `faint` that are
// lighter than `fraction` of the way from the mark's darkest pixel to the
// mean of its ring (dark marks only). `labels` numbers the pixels as
// find_ink_components did. Returns how many pixels it cleared.
long long recut_faint_marks(const PageRaster& page, const std::vector<InkComponent>& marks,
                            const std::vector<int>& labels, const std::vector<char>& faint,
                            double fraction, std::vector<uint8_t>& kind);
