/*
 * Serves bytes in sequence from a fixed buffer that is refilled from the stream when it runs dry.
 * The unread bytes lie from `start` up to `end`; taking bytes advances `start` and `consumed`
 * together, so position() counts what was handed out, not what was fetched ahead.
 */
#include "readers/StreamReader.h"

#include <algorithm>
#include <cstring>

bool StreamReader::fill() {
  if (start < end) return true;
  start = 0;
  end = in.read(buffer, sizeof(buffer));
  if (end < 0) end = 0;
  return end > 0;
}

int StreamReader::get() {
  if (!fill()) return -1;
  ++consumed;
  return buffer[start++];
}

int StreamReader::peek() {
  if (!fill()) return -1;
  return buffer[start];
}

void StreamReader::fail_truncated() const {
  G_THROW(truncated);
}

void StreamReader::read(void* out, long long n) {
  uint8_t* p = static_cast<uint8_t*>(out);
  while (n > 0) {
    if (!fill()) fail_truncated();
    int count = (int)std::min<long long>(n, end - start);
    std::memcpy(p, buffer + start, count);
    start += count;
    consumed += count;
    p += count;
    n -= count;
  }
}

uint8_t StreamReader::read8() {
  int c = get();
  if (c < 0) fail_truncated();
  return (uint8_t)c;
}

// The first byte is the low one: 0x34 then 0x12 gives 0x1234.
uint16_t StreamReader::read16le() {
  uint8_t b[2];
  read(b, 2);
  return (uint16_t)(b[0] | b[1] << 8);
}

uint32_t StreamReader::read32le() {
  uint8_t b[4];
  read(b, 4);
  // Each byte is widened to unsigned before shifting, so a high byte of 0x80 or more never reaches
  // the sign bit of an int.
  return (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
}

void StreamReader::skip(long long n) {
  while (n > 0) {
    if (!fill()) fail_truncated();
    int count = (int)std::min<long long>(n, end - start);
    start += count;
    consumed += count;
    n -= count;
  }
}
