/*
 * Supplies input bytes from memory, a C file or a callback through one reading interface, and
 * gathers the rest of a stream into memory. Each read returns how many bytes it delivered and 0
 * once nothing is left, which is what ends the loop in read_to_end. remaining_bytes moves the
 * position to the end to measure and then puts it back, so read_to_end can call it before reading.
 */
#include "readers/InputStreams.h"

#include "core/GLimits.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

MemoryInput::MemoryInput(const void* data, size_t size)
    : bytes(static_cast<const uint8_t*>(data)), length(size) {}

int MemoryInput::read(void* buffer, int n) {
  if (n <= 0 || pos >= length) return 0;
  size_t count = std::min<size_t>((size_t)n, length - pos);
  std::memcpy(buffer, bytes + pos, count);
  pos += count;
  return (int)count;
}

int MemoryInput::seek(int offset, int whence) {
  long long base = whence == 0 ? 0 : whence == 1 ? (long long)pos : (long long)length;
  if (whence < 0 || whence > 2) G_THROW("Illegal argument in ByteStream::seek");
  long long target = base + offset;
  if (target < 0) G_THROW("Seek before the start of the data");
  // A target past the end is clamped, so pos never exceeds length: with 10 bytes, seeking to 15
  // leaves pos at 10.
  pos = (size_t)std::min<long long>(target, (long long)length);
  return (int)pos;
}

FileInput::FileInput(std::FILE* file, bool owns) : file(file), owns(owns) {
  // Both a position query and a seek that moves nothing must succeed; a null file counts as not
  // seekable.
  seekable = file && std::ftell(file) >= 0 && std::fseek(file, 0, SEEK_CUR) == 0;
}

FileInput::~FileInput() {
  if (owns && file) std::fclose(file);
}

int FileInput::read(void* buffer, int n) {
  if (!file || n <= 0) return 0;
  size_t got = std::fread(buffer, 1, (size_t)n, file);
  // Bytes that did arrive are returned even after an error; only a read that yields nothing
  // raises.
  if (got == 0 && std::ferror(file)) G_THROW(std::strerror(errno));
  return (int)got;
}

int FileInput::tell() {
  long where = file ? std::ftell(file) : -1;
  return where < 0 || where > 0x7fffffff ? -1 : (int)where;
}

int FileInput::seek(int offset, int whence) {
  if (!seekable) return ByteStream::seek(offset, whence);
  if (std::fseek(file, offset, whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : SEEK_END) != 0)
    G_THROW(std::strerror(errno));
  return tell();
}

int CallbackInput::read(void* buffer, int n) {
  if (n <= 0) return 0;
  int got = function(context, buffer, n);
  if (got <= 0) return 0;
  got = std::min(got, n);
  pos += got;
  return got;
}

long long remaining_bytes(ByteStream& in) {
  if (!in.is_seekable()) return -1;
  int here = in.tell();
  if (here < 0) return -1;
  int end = in.seek(0, 2);
  in.seek(here, 0);
  return end < here ? 0 : (long long)end - here;
}

std::vector<uint8_t> read_to_end(ByteStream& in, long long limit) {
  std::vector<uint8_t> data;
  long long known = remaining_bytes(in);
  // A known excess is refused before anything is read; for an unknown length (-1) the check in the
  // loop applies the limit.
  if (known > limit) throw GOutOfMemory(G_FILE, __LINE__);
  if (known > 0) data.reserve((size_t)known);
  uint8_t chunk[65536];
  for (;;) {
    int got = in.read(chunk, sizeof(chunk));
    if (got <= 0) break;
    if ((long long)data.size() + got > limit) throw GOutOfMemory(G_FILE, __LINE__);
    data.insert(data.end(), chunk, chunk + got);
  }
  return data;
}
