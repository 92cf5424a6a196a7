/*
 * Keeps written bytes in a list of equal blocks, with one position shared by reading and writing.
 * Division maps a position to its block and the remainder to the place inside it. Since seek()
 * refuses to leave the range 0 to size, writes overwrite or extend the data but leave no gap.
 */
#include "io/FastMemByteStream.h"

#include "core/GLimits.h"

#include <algorithm>
#include <cstring>
#include <new>

int FastMemByteStream::read(void* buffer, int n) {
  char* out = static_cast<char*>(buffer);
  int total = 0;
  while (total < n && where < size) {
    int offset = where % blocksize;
    int count = std::min({n - total, size - where, blocksize - offset});
    std::memcpy(out + total, blocks[static_cast<size_t>(where / blocksize)].get() + offset,
                static_cast<size_t>(count));
    where += count;
    total += count;
  }
  return total;
}

int FastMemByteStream::write(const void* buffer, int n) {
  if (n <= 0) return 0;
  // The end position is formed in 64 bits because where + n could overflow an int.
  g_check_allocation(static_cast<long long>(where) + n);
  const char* in = static_cast<const char*>(buffer);
  int total = 0;
  while (total < n) {
    size_t index = static_cast<size_t>(where / blocksize);
    while (index >= blocks.size()) {
      try {
        blocks.emplace_back(new char[blocksize]);
      } catch (const std::bad_alloc&) {
        G_THROW("Not enough memory to copy data\n");
      }
    }
    int offset = where % blocksize;
    int count = std::min(n - total, blocksize - offset);
    std::memcpy(blocks[index].get() + offset, in + total, static_cast<size_t>(count));
    where += count;
    total += count;
    // Updated on each pass, so size also covers the bytes copied before a later block allocation
    // fails.
    size = std::max(size, where);
  }
  return total;
}

int FastMemByteStream::seek(int offset, int whence) {
  long long target = where;
  if (whence == 0)
    target = offset;
  else if (whence == 1)
    target = static_cast<long long>(where) + offset;
  else if (whence == 2)
    target = static_cast<long long>(size) - offset;
  // A target equal to size is allowed, as appending starts there. With size 100, whence 2 and
  // offset 10 lead to 90.
  if (target < 0 || target > size) G_THROW("Seek out of bound in FastMemByteStream");
  where = static_cast<int>(target);
  return where;
}

GP<GCArray> FastMemByteStream::get_data() const {
  GP<GCArray> array = new GCArray(size);
  for (int p = 0; p < size; p += blocksize) {
    int count = std::min(blocksize, size - p);
    std::memcpy(array->data() + p, blocks[static_cast<size_t>(p / blocksize)].get(),
                static_cast<size_t>(count));
  }
  return array;
}
