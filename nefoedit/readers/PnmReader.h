// The library's own PNM reader: P1 to P6, comments in the header, maxval up
// to 65535. Only the first image of a file holding several is read.
#pragma once

#include "pixel/PixelImage.h"

class ByteStream;

// Reads one PNM image from the stream's position: P1 and P4 give a bilevel
// grey image (1 is black), P2 and P5 a grey image, P3 and P6 a colour image;
// samples are scaled from 0..maxval to 0..255. Raises a GException with a
// clear message for any defect.
GP<PixelImage> read_pnm(ByteStream& in);
