/*
 * Manages a byte buffer through resize, which the sizing constructors and touch both call, and
 * lets a holder swap a shared array for its own copy before writing.
 */
#include "core/GCArray.h"

#include "core/GException.h"
#include "core/GLimits.h"

#include <cstdlib>
#include <cstring>

GCArray::GCArray(const void* src, int n) {
  if (n > 0) {
    resize(n - 1);
    std::memcpy(bytes, src, static_cast<size_t>(n));
  }
}

GCArray::GCArray(int n) {
  if (n > 0) resize(n - 1);
}

GCArray::~GCArray() {
  std::free(bytes);
}

void GCArray::resize(int hi) {
  long long want = static_cast<long long>(hi) + 1;
  if (want < 0) want = 0;
  if (want > nalloc) {
    long long grow = static_cast<long long>(nalloc) * 2;
    long long alloc = want > grow ? want : grow;
    // When doubling would pass G_MAX_BUFFER, asks for just the wanted size.
    if (alloc > G_MAX_BUFFER) alloc = want;
    g_check_allocation(alloc);
    char* fresh = static_cast<char*>(std::realloc(bytes, static_cast<size_t>(alloc)));
    if (!fresh) G_THROW("Not enough memory to resize byte array");
    std::memset(fresh + nalloc, 0, static_cast<size_t>(alloc - nalloc));
    bytes = fresh;
    nalloc = static_cast<int>(alloc);
  } else if (want < nbytes) {
    // Clears the dropped tail, because a later growth within the allocation exposes those bytes
    // again without clearing them.
    std::memset(bytes + want, 0, static_cast<size_t>(nbytes - want));
  }
  nbytes = static_cast<int>(want);
}

void GCArray::touch(int i) {
  if (i < 0) G_THROW("Index may not be negative.");
  if (i >= nbytes) resize(i);
}

void GCArray::make_unique(GP<GCArray>& array) {
  if (!array) {
    array = new GCArray();
  } else if (array->get_count() > 1) {
    array = new GCArray(array->bytes, array->nbytes);
  }
}
