/*
 * Builds the common stream operations on read(), write() and tell(). readall() and writall()
 * repeat partial transfers, and the fixed-width integer methods use them to move big-endian bytes.
 * The default seek() can only go forward, by reading and discarding.
 */
#include "io/ByteStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

int ByteStream::seek(int offset, int whence) {
  int pos = tell();
  long long target;
  if (whence == 0)
    target = offset;
  else if (whence == 1)
    target = static_cast<long long>(pos) + offset;
  else if (whence == 2)
    G_THROW_KIND(Unsupported, "Seek mode SEEK_END is not supported by this ByteStream");
  else
    G_THROW("Illegal argument in ByteStream::seek");
  if (target < pos)
    G_THROW_KIND(Unsupported, "Seeking backwards is not supported by this ByteStream");
  char scratch[512];
  long long p = pos;
  while (p < target) {
    int want = static_cast<int>(std::min<long long>(sizeof(scratch), target - p));
    int got = read(scratch, want);
    p += got;
    // Every step must move tell() by exactly the bytes read, otherwise the target could not be
    // located.
    if (tell() != p)
      G_THROW_KIND(Unsupported,
                   "Seeking is not supported by this ByteStream (tell returns strange results)");
    // The bytes before the end are consumed by then: seeking to 700 in a 100-byte stream throws
    // with the position at 100.
    if (got == 0) G_THROW_KIND(EndOfData, "EOF");
  }
  return static_cast<int>(p);
}

int ByteStream::readall(void* buffer, int n) {
  char* p = static_cast<char*>(buffer);
  int total = 0;
  while (total < n) {
    int got = read(p + total, n - total);
    // A short total is the only sign of an early end; read_be() turns it into an exception.
    if (got <= 0) break;
    total += got;
  }
  return total;
}

int ByteStream::writall(const void* buffer, int n) {
  const char* p = static_cast<const char*>(buffer);
  int total = 0;
  while (total < n) {
    int put = write(p + total, n - total);
    if (put <= 0) G_THROW("Unknown error in ByteStream::write");
    total += put;
  }
  return n;
}

namespace {

// Sends the highest byte first, so 0x123456 in 3 bytes becomes 12 34 56. Higher bits are dropped,
// and nbytes may not exceed 4.
void write_be(ByteStream& s, unsigned v, int nbytes) {
  unsigned char bytes[4];
  for (int i = 0; i < nbytes; ++i)
    bytes[i] = static_cast<unsigned char>(v >> (8 * (nbytes - 1 - i)));
  if (s.writall(bytes, nbytes) != nbytes) G_THROW_KIND(InputOutput, std::strerror(errno));
}

unsigned read_be(ByteStream& s, int nbytes) {
  unsigned char bytes[4];
  if (s.readall(bytes, nbytes) != nbytes) G_THROW_KIND(EndOfData, "EOF");
  unsigned v = 0;
  // Bytes 12 34 build up as 0x12, then 0x1234.
  for (int i = 0; i < nbytes; ++i) v = (v << 8) | bytes[i];
  return v;
}

} // namespace

void ByteStream::write8(unsigned v) {
  write_be(*this, v, 1);
}
void ByteStream::write16(unsigned v) {
  write_be(*this, v, 2);
}
void ByteStream::write24(unsigned v) {
  write_be(*this, v, 3);
}
void ByteStream::write32(unsigned v) {
  write_be(*this, v, 4);
}
unsigned ByteStream::read8() {
  return read_be(*this, 1);
}
unsigned ByteStream::read16() {
  return read_be(*this, 2);
}
unsigned ByteStream::read24() {
  return read_be(*this, 3);
}
unsigned ByteStream::read32() {
  return read_be(*this, 4);
}
