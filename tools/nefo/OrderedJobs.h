// Runs numbered jobs on several threads, taken in order, so that the outcome
// is the one a single thread running them one after the other would reach.
#pragma once

#include <functional>

// Runs job(0) .. job(count - 1) on up to `threads` threads (the calling
// thread alone when 1). A job that returns false fails: jobs after it are
// not started, while those before it all run, so the first failure is always
// the same one. Returns the index of the first failed job, or -1.
int run_ordered_jobs(int count, int threads, const std::function<bool(int)>& job);

// The threads worth running: the processor cores, at least 1.
int available_cores();
