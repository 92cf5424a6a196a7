// Nefo documents and IW44 images as conversion input.
#pragma once

#include "pixel/PixelImage.h"

class ByteStream;

// The whole picture of the document's first page at 24 bits, decoded with
// our own library: the composed page where it has colour layers, black on
// white for a page that has only a mask. The image carries the page's
// resolution. Decoding errors are raised with the decoder's message.
GP<PixelImage> read_nefo_document(ByteStream& in);
