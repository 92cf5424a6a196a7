/*
 * Reads and writes a shared, growable byte array at one common position, `where`. Each transfer
 * advances it, and seek() keeps it between 0 and the size, so a write starts inside the data or
 * right at its end.
 */
#include "io/MemoryByteStream.h"

#include "core/GLimits.h"

#include <cstring>

MemoryByteStream::MemoryByteStream() : data(new GCArray()) {}

MemoryByteStream::MemoryByteStream(const void* bytes, int n) : data(new GCArray(bytes, n)) {}

MemoryByteStream::MemoryByteStream(const GP<GCArray>& array)
    : data(array ? array : GP<GCArray>(new GCArray())) {}

int MemoryByteStream::read(void* buffer, int n) {
  int left = size() - where;
  // The size can fall below `where` when another holder shrinks the shared array.
  if (left < 0) G_THROW("Attempt to read past end of MemoryByteStream");
  if (n <= 0) return 0;
  int count = n < left ? n : left;
  if (count > 0) std::memcpy(buffer, data->data() + where, static_cast<size_t>(count));
  where += count;
  return count;
}

int MemoryByteStream::write(const void* buffer, int n) {
  if (n <= 0) return 0;
  // Summed in 64 bits so that a large `n` cannot overflow before the allocation check.
  long long end = static_cast<long long>(where) + n;
  g_check_allocation(end);
  GCArray::make_unique(data);
  if (end > data->size()) data->resize(static_cast<int>(end - 1));
  std::memcpy(data->data() + where, buffer, static_cast<size_t>(n));
  where = static_cast<int>(end);
  return n;
}

int MemoryByteStream::seek(int offset, int whence) {
  long long target;
  if (whence == 0)
    target = offset;
  else if (whence == 1)
    target = static_cast<long long>(where) + offset;
  else if (whence == 2)
    target = static_cast<long long>(size()) + offset;
  else
    G_THROW("Illegal argument in MemoryByteStream::seek()");
  // The end itself is allowed, for appending: with 10 bytes, seek(-3, 2) gives 7 and seek(0, 2)
  // gives 10.
  if (target < 0 || target > size()) G_THROW("Seek out of bound in MemoryByteStream");
  where = static_cast<int>(target);
  return where;
}
