// Nefo documents and IW44 images as conversion input.
#pragma once

#include "pixel/PixelImage.h"

class ByteStream;

// The whole picture of the document's first page at 24 bits. Not available
// yet: the page decoder of libNefo does not exist, so this raises
// "Reading Nefo documents as input is not supported yet".
GP<PixelImage> read_nefo_document(ByteStream& in);
