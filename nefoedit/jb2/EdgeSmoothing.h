// Clean-up of scanned edges before lossy coding: one-pixel bumps are shaved
// and one-pixel notches filled, which makes repeated shapes alike and their
// bitmaps cheaper, without changing any stroke, dot or hole.
#pragma once

#include "core/GSmartPointer.h"
#include "image/GBitmap.h"

// A smoothed copy of a bilevel bitmap (non-zero pixels are black). A pixel
// changes colour when at least three of its four direct neighbours have the
// other colour and its neighbours of its own colour form one connected arc
// around it (so no shape is split or joined, no hole opened or closed).
// Isolated pixels are kept.
GP<GBitmap> smooth_edges(const GBitmap& bits);
