// Jobs on several threads: every job before the first failure runs, once,
// and the failure reported is always the first one, whatever the threads.
#include "OrderedJobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

TEST(OrderedJobs, FirstFailureIsTheSameOnAnyNumberOfThreads) {
  struct Case {
    int count;
    std::set<int> failing;
    int first_failed;
  } cases[] = {
      {0, {}, -1}, {1, {}, -1}, {7, {}, -1}, {7, {0}, 0}, {9, {4, 2, 8}, 2}, {9, {8}, 8},
  };
  for (const Case& c : cases)
    for (int threads : {1, 2, 4, 16}) {
      SCOPED_TRACE("count " + std::to_string(c.count) + ", threads " + std::to_string(threads));
      std::vector<std::atomic<int>> runs(static_cast<size_t>(c.count));
      const int failed = run_ordered_jobs(c.count, threads, [&](int i) {
        // Later jobs finish first, so a failure comes in before earlier ones end.
        std::this_thread::sleep_for(std::chrono::milliseconds(c.count - i));
        runs[static_cast<size_t>(i)]++;
        return c.failing.count(i) == 0;
      });
      EXPECT_EQ(failed, c.first_failed);
      const int needed = failed < 0 ? c.count : failed + 1;
      for (int i = 0; i < c.count; ++i)
        if (i < needed)
          EXPECT_EQ(runs[static_cast<size_t>(i)], 1) << "job " << i;
        else
          EXPECT_LE(runs[static_cast<size_t>(i)], 1) << "job " << i;
    }
}
