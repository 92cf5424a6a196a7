// Allocation limits that protect the library against hostile sizes.
#pragma once

#include "core/GException.h"

// No single buffer is larger than this (1 GiB).
constexpr long long G_MAX_BUFFER = 1LL << 30;

// Raises "Out of memory" for a request above the limit or below zero.
inline void g_check_allocation(long long bytes) {
  if (bytes < 0 || bytes > G_MAX_BUFFER) throw GOutOfMemory(G_FILE, __LINE__);
}

// The largest picture, in pixels, that the image readers and the page decoder
// accept: 2^27 by default (an A3 page at 600 dpi, twice over). A file's
// declared size is checked against it before anything is allocated for it.
constexpr long long G_DEFAULT_PIXEL_BUDGET = 1LL << 27;
long long g_pixel_budget();
// Sets the budget for the whole process (values below 1 are taken as 1).
void g_set_pixel_budget(long long pixels);
// True when a picture of width x height pixels fits the budget.
bool g_fits_pixel_budget(long long width, long long height);
// Raises "<what> too large (W x H pixels, more than the budget of N pixels)"
// when the picture does not fit the budget.
void g_check_pixel_budget(long long width, long long height, const char* what);
