// Ours and its reference timed in turns, one of each per iteration, so that
// both meet the same load of a shared machine; the ratio reported is the
// median of the per-iteration ratios.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace bench {

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

template <class F>
double TimeMs(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The fastest of that many runs, in seconds: what a one-off figure printed
// after the benches reports.
template <class F>
double BestSeconds(F&& f, int runs) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) best = std::min(best, TimeMs(f) / 1e3);
  return best;
}

// Needs UseManualTime(): the iteration time is ours alone.
template <class Ours, class Reference>
void RunBeside(benchmark::State& state, const std::string& referenceName, Ours&& ours, Reference&& reference) {
  std::vector<double> a, b, r;
  for (auto _ : state) {
    const double x = TimeMs(ours), y = TimeMs(reference);
    state.SetIterationTime(x / 1000);
    a.push_back(x);
    b.push_back(y);
    r.push_back(y > 0 ? x / y : 0);
  }
  state.counters["ours_ms"] = Median(a);
  state.counters[referenceName + "_ms"] = Median(b);
  state.counters["ratio"] = Median(r);
}

// As RunBeside, on several threads, and ours once more on one thread after
// each pair, so that the threads' speed-up is measured under the same load:
// adds "ours_1_thread_ms" and "speedup_over_1". prepare runs untimed before
// each run of ours (a picture converted in place starts again from its input).
template <class Prepare, class Ours, class Reference, class OneThread>
void RunBesideWithOneThread(benchmark::State& state, const std::string& referenceName, int threads, Prepare&& prepare,
                            Ours&& ours, Reference&& reference, OneThread&& oneThread) {
  std::vector<double> a, b, one, r, speedup;
  for (auto _ : state) {
    prepare();
    const double x = TimeMs(ours), y = TimeMs(reference);
    double z = x;
    if (threads > 1) {
      prepare();
      z = TimeMs(oneThread);
    }
    state.SetIterationTime(x / 1000);
    a.push_back(x);
    b.push_back(y);
    one.push_back(z);
    r.push_back(y > 0 ? x / y : 0);
    speedup.push_back(x > 0 ? z / x : 0);
  }
  state.counters["threads"] = threads;
  state.counters["ours_ms"] = Median(a);
  state.counters[referenceName + "_ms"] = Median(b);
  state.counters["ratio"] = Median(r);
  state.counters["ours_1_thread_ms"] = Median(one);
  state.counters["speedup_over_1"] = Median(speedup);
}

}  // namespace bench
