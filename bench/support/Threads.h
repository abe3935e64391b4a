// The thread counts a benchmark runs at: what the process may run on (its
// affinity under taskset), not the machine's whole count.
#pragma once

#include <sched.h>

#include <algorithm>
#include <thread>

namespace bench {

inline int AllowedThreads() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// 0 means all the process may run on.
inline int ThreadsOf(long long arg) { return arg <= 0 ? AllowedThreads() : static_cast<int>(arg); }

}  // namespace bench
