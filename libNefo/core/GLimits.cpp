/*
 * Holds the process-wide pixel budget in one atomic, so threads may read it while another changes
 * it.
 */
#include "core/GLimits.h"

#include "core/GString.h"

#include <atomic>

namespace {
std::atomic<long long> pixel_budget{G_DEFAULT_PIXEL_BUDGET};
}

long long g_pixel_budget() {
  return pixel_budget.load(std::memory_order_relaxed);
}

void g_set_pixel_budget(long long pixels) {
  pixel_budget.store(pixels < 1 ? 1 : pixels, std::memory_order_relaxed);
}

// Dividing the budget instead of multiplying the sides avoids overflow: with budget 100 and height
// 30, the widest picture is 3 pixels.
bool g_fits_pixel_budget(long long width, long long height) {
  return width >= 0 && height >= 0 && (height == 0 || width <= g_pixel_budget() / height);
}

void g_check_pixel_budget(long long width, long long height, const char* what) {
  if (g_fits_pixel_budget(width, height)) return;
  GString message;
  message.format("%s too large (%lld x %lld pixels, more than the budget of %lld pixels)", what,
                 width, height, g_pixel_budget());
  G_THROW(message);
}
