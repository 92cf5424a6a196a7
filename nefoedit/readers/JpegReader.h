// JPEG input through libjpeg: grey and colour (YCbCr or RGB) baseline,
// progressive and arithmetic-coded files.
#pragma once

#include "pixel/PixelImage.h"

class ByteStream;

// Decodes a JPEG stream into a grey or RGB image. Raises a GException with
// libjpeg's message for its errors (a file that ends early is an error),
// "this is not a RGB or GRAYSCALE bitmap" for other colour spaces.
GP<PixelImage> jpgtopixel(ByteStream& in);
