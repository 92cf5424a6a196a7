// Separation of a colour or grey page into a bilevel mask of its text and
// line art, the colour of each mark, and (left to the encoder) the
// background: the picture with the marks taken out.
//
// A pixel is ink when it stands out from its neighbourhood: darker than the
// midpoint between the local ink and paper levels (see PageLevels), or, in
// a neighbourhood that is mostly dark and unless the inversion filter is
// off, lighter than it (light text on a dark ground). The settings act so:
// - filter level (-200..200): moves the decision; above 0 a pixel must be
//   darker (and a neighbourhood more contrasted) to count as ink, below 0
//   paler marks join the mask;
// - mask split level (0..255): above 0, neighbouring ink pixels belong to
//   one mark only while no colour channel differs by more than 256 - level,
//   so touching marks of different colours become marks of their own (each
//   with its own colour, each judged by the filters on its own);
// - "No Color Filter" keeps marks whose colour is uneven or whose
//   surroundings are not plain (the filter leaves such marks, typically
//   details of photographs, in the background);
// - "No size filter" keeps marks larger than the largest shape and specks
//   (with it on, specks beside letters stay: see SpeckRescue);
// - "No inversion filter" takes dark marks only: light-on-dark text stays
//   in the background, and the dark ground is judged like any dark mark.
#pragma once

#include "driver/ConversionSettings.h"
#include "pixel/DocumentImage.h"

struct SeparationCounts {
  int candidates = 0; // marks before the filters
  int size_dropped = 0;
  int specks_kept = 0; // kept back for lying beside letters (not in size_dropped)
  int color_dropped = 0;
  int kept = 0;
  int light_kept = 0; // of them light on dark
  // Of the marks kept, those of letter size that stand out strongly from a
  // plain ground.
  int letters = 0;
};

// The document image of a page: `mask` (0 is ink) and `foreground` (at
// every ink pixel the colour of its mark; white elsewhere), both at the
// image's size, the mark count and the image's resolution (or the
// settings' document resolution when the image has none). `counts`, when
// given, receives what the filters did.
GP<DocumentImage> separate_colors(const PixelImage& image, const ColorMaskSettings& settings,
                                  SeparationCounts* counts = nullptr);

// The check made before a colour conversion: splitting the mask by colour
// with every filter off would turn every speck into a mark. Raises
// "Atleast one filter need to be specified if Mask Split level is greater
// than 0".
void check_color_mask_settings(const ColorMaskSettings& settings);
