// Small marks that belong to text: the dot of an i or a j, a period, a
// comma, an apostrophe, a detached end of a thin stroke. The size filter
// drops every mark this small, and with it the noise of scans and pictures;
// taken alone a dot looks like noise, beside a letter it is part of the
// text.
#pragma once

#include "separation/InkComponents.h"

#include <vector>

// The height of a letter at `dpi`: 1/50 to 1/3 inch.
bool letter_sized(const InkComponent& mark, int dpi);

// Keeps back the marks flagged in `specks` that lie near a kept
// letter-sized mark of the same polarity: within that letter's height of
// its box, the speck's centre taken. Sets `keep` for each and returns how
// many it kept. Specks far from text stay out.
int rescue_specks(const std::vector<InkComponent>& marks, const std::vector<char>& specks,
                  std::vector<char>& keep, int dpi);
