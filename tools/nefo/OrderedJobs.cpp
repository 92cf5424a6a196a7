/*
 * Threads draw job numbers from one shared counter and keep the lowest failed number in another,
 * which starts at count to mean that none failed.
 */
#include "OrderedJobs.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

int run_ordered_jobs(int count, int threads, const std::function<bool(int)>& job) {
  std::atomic<int> next{0};
  std::atomic<int> first_failed{count};
  auto work = [&] {
    for (;;) {
      const int i = next.fetch_add(1);
      // Jobs past a failure are not needed; those before it still are.
      if (i >= count || i > first_failed.load()) return;
      if (job(i)) continue;
      // A failed exchange reloads seen, so 2 replaces 4 but 8 never replaces 2.
      int seen = first_failed.load();
      while (i < seen && !first_failed.compare_exchange_weak(seen, i)) {
      }
    }
  };
  // The calling thread works too: 16 threads for 9 jobs start 8 helpers.
  const int helpers = std::clamp(threads, 1, std::max(count, 1)) - 1;
  std::vector<std::thread> pool;
  pool.reserve(static_cast<size_t>(helpers));
  for (int t = 0; t < helpers; ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  return first_failed.load() < count ? first_failed.load() : -1;
}

int available_cores() {
  return std::max(1u, std::thread::hardware_concurrency());
}
