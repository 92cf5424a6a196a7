// Memory that starts out zero, for the pixel buffers of bitmaps. Small
// buffers come from calloc. Large ones are mapped from the system directly:
// fresh mappings are zero already, so no pass clears them, and they are
// placed on large pages where the system has them, which makes touching a
// page-sized bitmap for the first time cost one fault every 2 MB instead of
// one every 4 KB.
#pragma once

#include <cstddef>

// Throws std::bad_alloc when no memory is left.
void* zeroed_allocate(std::size_t bytes);
// `bytes` must be the size the block was allocated with.
void zeroed_free(void* block, std::size_t bytes) noexcept;
