/*
 * Serves reads from a growing cache and turns to the source only when the position has reached the
 * cache's end. The position stays within 0..buffer->size(), and seek() moves forward past the
 * cache by calling read(), which does the caching.
 */
#include "io/BufferByteStream.h"

#include "core/GLimits.h"

#include <algorithm>
#include <cstring>

BufferByteStream::BufferByteStream(ByteStream* source) : source(source), buffer(new GCArray()) {
  if (!source) G_THROW("ZERO stream passed as input.");
}

int BufferByteStream::read(void* out, int n) {
  GCriticalSectionLock guard(&lock);
  if (n <= 0) return 0;
  int cached = buffer->size();
  // May return fewer bytes than asked: with 10 cached and the position at 8, a request for 5
  // yields 2, and the next call reads the source.
  if (where < cached) {
    int count = std::min(n, cached - where);
    std::memcpy(out, buffer->data() + where, static_cast<size_t>(count));
    where += count;
    return count;
  }
  // At the end of the cache: read from the source and keep a copy.
  g_check_allocation(static_cast<long long>(cached) + n);
  int got = source->read(out, n);
  if (got <= 0) return 0;
  GCArray::make_unique(buffer);
  // Passes the last index, not the count: 10 cached plus 4 read gives 13.
  buffer->resize(cached + got - 1);
  std::memcpy(buffer->data() + cached, out, static_cast<size_t>(got));
  where += got;
  return got;
}

int BufferByteStream::write(const void* in, int n) {
  GCriticalSectionLock guard(&lock);
  if (n <= 0) return 0;
  // Checked before copying, so a refused write changes nothing.
  if (static_cast<long long>(where) + n > buffer->size())
    G_THROW("Can't write data beyond the buffer.");
  GCArray::make_unique(buffer);
  std::memcpy(buffer->data() + where, in, static_cast<size_t>(n));
  where += n;
  return n;
}

int BufferByteStream::tell() {
  GCriticalSectionLock guard(&lock);
  return where;
}

int BufferByteStream::seek(int offset, int whence) {
  GCriticalSectionLock guard(&lock);
  long long target;
  if (whence == 0)
    target = offset;
  else if (whence == 1)
    target = static_cast<long long>(where) + offset;
  else if (whence == 2)
    G_THROW("Can't seek from the end.");
  else
    G_THROW("Illegal argument in BufferByteStream::seek");
  if (target < 0) target = 0;
  int cached = buffer->size();
  if (target <= cached) {
    where = static_cast<int>(target);
    return where;
  }
  where = cached;
  char scratch[1024];
  while (where < target) {
    int want = static_cast<int>(std::min<long long>(sizeof(scratch), target - where));
    // read() takes the lock again and advances the position itself, so the lock must allow
    // re-entry by its own thread.
    if (read(scratch, want) == 0) break;
  }
  return where;
}
