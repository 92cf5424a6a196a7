/*
 * Recognises a file's format from its first four bytes, for a ByteStream in detect_format and for
 * a C file in nefomagic; both pass the bytes to classify. If that yields FORMAT_UNKNOWN and the
 * bytes open a "%%" line, both go back to the start, which needs a seekable input, and scan past
 * the comment lines for the "P" of a PNM. Afterwards detect_format returns a seekable stream to
 * its start and hands out the offset of the P, while nefomagic leaves the file standing at the P.
 */
#include "readers/FormatDetection.h"

#include "core/GException.h"
#include "io/ByteStream.h"
#include "pixel/Callbacks.h"

#include <cctype>
#include <cstring>
#include <initializer_list>

namespace {

// Reads four bytes from each side, so callers must have checked that n is at least 4.
bool same_ignoring_case(const uint8_t* bytes, const char* text) {
  for (int i = 0; i < 4; ++i)
    if (std::tolower(bytes[i]) != std::tolower((unsigned char)text[i])) return false;
  return true;
}

// The four-byte test of one format (n bytes are available).
bool four_byte_test(int format, const uint8_t* b, int n) {
  // Compares with memcmp rather than as strings, because the TIFF signatures contain a zero byte.
  auto starts = [&](const char* text, int len) {
    return n >= len && std::memcmp(b, text, len) == 0;
  };
  switch (format) {
  case FORMAT_NEFO:
    return starts("ZANT", 4);
  case FORMAT_PNM:
    return n >= 1 && b[0] == 'P';
  case FORMAT_BMP:
    return n >= 1 && b[0] == 'B';
  case FORMAT_JPEG:
    // A start-of-image marker followed by any other marker: JFIF (APP0),
    // Exif (APP1), Adobe (APP14) and bare files that begin with their tables.
    return (starts("\xff\xd8\xff", 3) && n >= 4 && b[3] >= 0xc0 && b[3] != 0xff) ||
           starts("\xd8\xff\xe0\xff", 4);
  case FORMAT_TIFF:
    return starts("II\x2a\x00", 4) || starts("MM\x00\x2a", 4);
  case FORMAT_POSTSCRIPT:
    return n >= 4 && same_ignoring_case(b, "%!PS");
  case FORMAT_PDF:
    return n >= 4 && same_ignoring_case(b, "%PDF");
  case FORMAT_GIF:
    return starts("GIF", 3);
  default:
    return false;
  }
}

// The code from the first bytes alone (no comment scan).
int classify(const uint8_t* b, int n, int requested) {
  if (n <= 0) return FORMAT_EMPTY;
  // A requested format is tested alone: data of another known format still give FORMAT_UNKNOWN.
  if (requested) return four_byte_test(requested, b, n) ? requested : FORMAT_UNKNOWN;
  switch (b[0]) {
  case 'Z':
    return four_byte_test(FORMAT_NEFO, b, n) ? FORMAT_NEFO : FORMAT_UNKNOWN;
  case 'P':
    return FORMAT_PNM;
  case 'B':
    return FORMAT_BMP;
  case 'G':
    return four_byte_test(FORMAT_GIF, b, n) ? FORMAT_GIF : FORMAT_UNKNOWN;
  default:
    break;
  }
  for (int f : {FORMAT_JPEG, FORMAT_TIFF, FORMAT_POSTSCRIPT, FORMAT_PDF})
    if (four_byte_test(f, b, n)) return f;
  return FORMAT_UNKNOWN;
}

bool comment_candidate(const uint8_t* b, int n) {
  return n >= 3 && b[0] == '%' && b[1] == '%' && b[2] != '\n';
}

// Skips the comment lines from the start; returns the offset of a "P" that
// follows them, or -1. `get` returns the next byte or -1.
template <class Get> long long skip_comment_lines(Get get) {
  // For a line of 4 bytes, newline included, followed by P5, offset ends at 4, the index of the P.
  // The first byte of a following line is counted only when it is a '%', so the P itself is not.
  long long offset = 0;
  int c;
  for (;;) { // the rest of a "%" line
    do {
      c = get();
      ++offset;
    } while (c >= 0 && c != '\n');
    if (c < 0) return -1;
    c = get();
    if (c != '%') break;
    ++offset;
  }
  return c == 'P' ? offset : -1;
}

} // namespace

int detect_format(ByteStream& in, int requested, long long* data_offset) {
  if (data_offset) *data_offset = 0;
  const int start = in.tell();
  uint8_t head[4];
  const int n = in.readall(head, 4);
  int format = classify(head, n, requested);
  if (format == FORMAT_UNKNOWN && (requested == 0 || requested == FORMAT_PNM) &&
      comment_candidate(head, n) && in.is_seekable()) {
    in.seek(start, 0);
    long long offset = skip_comment_lines([&in]() {
      uint8_t c;
      return in.read(&c, 1) == 1 ? (int)c : -1;
    });
    if (offset >= 0) {
      format = FORMAT_PNM;
      if (data_offset) *data_offset = offset;
    }
  }
  // A stream that cannot seek stays past the bytes just read.
  if (in.is_seekable()) in.seek(start, 0);
  return format;
}

int nefomagic(std::FILE* file, int requested, bool seekable) {
  if (!file) return FORMAT_UNKNOWN;
  const long start = seekable ? std::ftell(file) : 0;
  uint8_t head[4];
  int n = 0;
  for (int c; n < 4 && (c = std::getc(file)) != EOF;) head[n++] = (uint8_t)c;
  int format = classify(head, n, requested);
  if (format == FORMAT_UNKNOWN && (requested == 0 || requested == FORMAT_PNM) &&
      comment_candidate(head, n) && seekable && std::fseek(file, start, SEEK_SET) == 0) {
    long long offset = skip_comment_lines([file]() { return std::getc(file); });
    if (offset >= 0) {
      std::fseek(file, start + offset, SEEK_SET);
      return FORMAT_PNM;
    }
  }
  if (seekable) {
    if (std::fseek(file, start, SEEK_SET) == 0) return format;
  } else {
    bool ok = true;
    // Pushed back last byte first, so the next reads return them in their original order. C
    // promises room for only one such byte, hence the check of each result.
    for (int i = n - 1; i >= 0 && ok; --i) ok = std::ungetc(head[i], file) != EOF;
    if (ok) return format;
  }
  report("Failed to rewind standard input", G_FILE, __LINE__);
  return FORMAT_UNKNOWN;
}
