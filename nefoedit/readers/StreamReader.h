// Buffered sequential reading for the library's own readers: bytes,
// little-endian words and skips, raising the reader's own message when the
// data end early.
#pragma once

#include "io/ByteStream.h"

#include <cstdint>

class StreamReader {
public:
  // `truncated` is raised when a required byte is missing.
  StreamReader(ByteStream& in, const char* truncated) : in(in), truncated(truncated) {}

  // The next byte, or -1 at the end of the data.
  int get();
  // The next byte without consuming it, or -1.
  int peek();
  // Exactly n bytes, else the truncation message.
  void read(void* buffer, long long n);
  uint8_t read8();
  uint16_t read16le();
  uint32_t read32le();
  void skip(long long n);
  // Bytes consumed so far.
  long long position() const { return consumed; }
  [[noreturn]] void fail_truncated() const;

private:
  ByteStream& in;
  const char* truncated;
  uint8_t buffer[16384];
  int start = 0, end = 0;
  long long consumed = 0;
  bool fill();
};
