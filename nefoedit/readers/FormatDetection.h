// Recognising an input file's format from its first bytes.
#pragma once

#include <cstdint>
#include <cstdio>

class ByteStream;

// The format codes, as the conversion driver and the callers use them.
enum InputFormat : int {
  FORMAT_EMPTY = -1,
  FORMAT_UNKNOWN = 0,
  FORMAT_NEFO = 1, // a Nefo document or IW44 image
  FORMAT_PNM = 2,
  FORMAT_BMP = 3,
  FORMAT_JPEG = 4,
  FORMAT_TIFF = 5,
  FORMAT_POSTSCRIPT = 6,
  FORMAT_PDF = 7,
  FORMAT_GIF = 8,
};

// The format of the stream's data from its position; the position is
// restored. `requested` other than 0 makes only that format's test, and
// gives 0 when it fails. A file of comment lines ("%%...", then lines that
// begin with "%") followed by "P" is PNM; `data_offset`, when given, receives
// where the image data start (0 except in that case). Needs a seekable
// stream, except for the first-byte tests.
int detect_format(ByteStream& in, int requested = 0, long long* data_offset = nullptr);

// The same on an open file: the file position is restored (or, after the
// comment lines, left on the "P"). On a file that cannot be repositioned the
// bytes read are pushed back; when that fails the result is 0 (the reason
// goes to the reporter). A null file gives 0.
int nefomagic(std::FILE* file, int requested, bool seekable);
