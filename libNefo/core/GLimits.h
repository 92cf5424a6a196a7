// Allocation limits that protect the library against hostile sizes.
#pragma once

#include "core/GException.h"

// No single buffer is larger than this (1 GiB).
constexpr long long G_MAX_BUFFER = 1LL << 30;

// Raises "Out of memory" for a request above the limit or below zero.
inline void g_check_allocation(long long bytes) {
  if (bytes < 0 || bytes > G_MAX_BUFFER) throw GOutOfMemory(G_FILE, __LINE__);
}
