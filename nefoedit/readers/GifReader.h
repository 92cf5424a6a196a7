// GIF input through giflib: the first image of the file, on a canvas the
// size of the logical screen.
#pragma once

#include "pixel/PixelImage.h"

class ByteStream;

// Reads the first image of a GIF stream. A colour map of greys only gives a
// grey image, any other a colour image; canvas pixels outside the image take
// the screen's background colour. Raises a GException with giflib's message
// for its errors, "Error opening GIF file handle\n" when the stream does not
// open as GIF.
GP<PixelImage> giftopixel(ByteStream& in);
