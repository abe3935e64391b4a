// The thread counts a benchmark runs at: what the process may run on (its
// affinity under taskset), not the machine's whole count.
#pragma once

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/BandRunner.h"

namespace bench {

inline int AllowedThreads() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// 0 means all the process may run on.
inline int ThreadsOf(long long arg) { return arg <= 0 ? AllowedThreads() : static_cast<int>(arg); }

// The most any work can gain from n threads on this machine now: n times
// the time of one chain of arithmetic alone over the time of n such chains
// at once, through the same band runner as ours. Nothing but registers, so
// it measures only how many cores the threads really get (a host that
// shares its cores, lower clocks when many run); call it in the same loop
// as ours so that both meet the same load.
inline double ComputeSpeedup(int threads) {
  auto chains = [](int n) {
    const auto start = std::chrono::steady_clock::now();
    RunBands(n, n, [](int first, int end) {
      for (int band = first; band < end; ++band) {
        std::uint64_t x = std::uint64_t(band) + 1;
        for (int i = 0; i < 10'000'000; ++i) x = x * 6364136223846793005ull + 1442695040888963407ull;
        asm volatile("" : : "r"(x));
      }
    });
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  if (threads <= 1) return 1;
  const double one = chains(1), many = chains(threads);
  return many > 0 ? threads * one / many : 0;
}

}  // namespace bench
