/*
 * Stores arriving bytes in fixed-size blocks and lets readers wait for offsets that have not come
 * yet. A producer appends and finally declares the end. A read copies what is there, or registers
 * a private event in the readers list and sleeps until an append, the end or a stop signals it.
 * The bytes and the block table are guarded by data_lock and the list by readers_lock; a reader
 * holds neither while it waits.
 */
#include "io/DataPool.h"

#include "core/GException.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
const char no_memory[] = "Not enough memory to copy data\n";
} // namespace

DataPool::DataPool() = default;

DataPool::~DataPool() {
  for (int i = 0; i < nblocks; ++i) delete[] blocks[i];
  std::free(blocks);
}

// Adds one 32768-byte block. The pointer array grows geometrically; the
// blocks themselves never move.
void DataPool::add_block() {
  if (nblocks == capacity) {
    int grown = capacity < 16 ? 16 : capacity * 2;
    // The result goes into a separate pointer because a failed realloc leaves the old array
    // allocated, and blocks must go on owning it.
    void* fresh = std::realloc(blocks, static_cast<size_t>(grown) * sizeof(char*));
    if (!fresh) G_THROW(no_memory);
    blocks = static_cast<char**>(fresh);
    capacity = grown;
  }
  char* block = new (std::nothrow) char[BLOCKSIZE];
  if (!block) G_THROW(no_memory);
  blocks[nblocks++] = block;
}

void DataPool::addData(const void* buffer, int n) {
  if (n <= 0) return;
  const char* src = static_cast<const char*>(buffer);
  GCriticalSectionLock lock(&data_lock);
  if (static_cast<long long>(size) + n > INT_MAX) G_THROW(no_memory);
  // Allocate everything first so that a failure appends nothing.
  long long needed = (static_cast<long long>(size) + n + BLOCKSIZE - 1) / BLOCKSIZE;
  while (nblocks < needed) add_block();
  int remaining = n;
  while (remaining > 0) {
    // With 32760 bytes held and n = 20, the first pass copies 8 bytes to the end of block 0 and
    // the second copies 12 to the start of block 1.
    int in_block = size % BLOCKSIZE;
    int count = std::min(remaining, BLOCKSIZE - in_block);
    std::memcpy(blocks[size / BLOCKSIZE] + in_block, src, static_cast<size_t>(count));
    src += count;
    size += count;
    remaining -= count;
  }
  // Taken while data_lock is still held, so code that holds readers_lock must not ask for
  // data_lock, or the two could deadlock.
  GCriticalSectionLock rlock(&readers_lock);
  for (GPosition pos = readers.firstpos(); pos; ++pos)
    if (readers[pos]->offset < size) readers[pos]->event.set();
}

void DataPool::setEof() {
  // Set before the events, so that a woken read finds the end declared when it checks again.
  eof.store(true);
  GCriticalSectionLock rlock(&readers_lock);
  for (GPosition pos = readers.firstpos(); pos; ++pos) readers[pos]->event.set();
}

int DataPool::get_size() {
  if (!eof.load()) return -1;
  GCriticalSectionLock lock(&data_lock);
  return size;
}

int DataPool::get_received() {
  GCriticalSectionLock lock(&data_lock);
  return size;
}

void DataPool::stop_reader(const void* owner) {
  GCriticalSectionLock rlock(&readers_lock);
  for (GPosition pos = readers.firstpos(); pos; ++pos) {
    Reader* reader = readers[pos];
    if (reader->owner == owner) {
      reader->stopped.store(true);
      reader->event.set();
    }
  }
}

int DataPool::waiting_readers() {
  GCriticalSectionLock rlock(&readers_lock);
  return readers.size();
}

bool DataPool::arrived(int offset) {
  GCriticalSectionLock lock(&data_lock);
  return offset < size;
}

void DataPool::remove_reader(const GP<Reader>& reader) {
  GCriticalSectionLock rlock(&readers_lock);
  GPosition pos = readers.contains(reader);
  if (pos) readers.del(pos);
}

int DataPool::get_data(void* buffer, int offset, int n, const void* owner,
                       const std::atomic<bool>* stop_flag) {
  if (offset < 0) G_THROW("Illegal offset in DataPool::get_data");
  if (n <= 0) return 0;
  for (;;) {
    {
      GCriticalSectionLock lock(&data_lock);
      if (offset < size) {
        int in_block = offset % BLOCKSIZE;
        // One call stays within one block: offset 32760 with n = 100 yields at most 8 bytes, and
        // the caller asks again for the rest.
        int count = std::min({n, size - offset, BLOCKSIZE - in_block});
        std::memcpy(buffer, blocks[offset / BLOCKSIZE] + in_block, static_cast<size_t>(count));
        return count;
      }
    }
    if (eof.load()) return 0;

    GP<Reader> reader = new Reader(offset, n, owner);
    {
      GCriticalSectionLock rlock(&readers_lock);
      readers.append(reader);
    }
    // Every wake-up re-checks under the locks; a signal sent between a check
    // and the wait leaves the auto-reset event set, so the wait returns at
    // once and nothing is lost.
    try {
      for (;;) {
        // Tested before the data, so a waiting read that is stopped raises even if its bytes came
        // in meanwhile.
        if (reader->stopped.load() || (stop_flag && stop_flag->load()))
          G_THROW_KIND(Stopped, "STOP");
        if (arrived(offset) || eof.load()) break;
        reader->event.wait();
      }
    } catch (...) {
      // The entry must leave the list on this path too, or waiting_readers() would go on counting
      // a read that has ended.
      remove_reader(reader);
      throw;
    }
    remove_reader(reader);
  }
}
