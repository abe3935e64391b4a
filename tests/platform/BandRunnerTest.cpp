#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/BandRunner.h"

namespace {

TEST(BandRunner, EveryRowOnceWhateverTheWorkerCount) {
  for (int workers : {1, 2, 3, 8, 100}) {
    std::vector<int> hits(37, 0);
    RunBands(37, workers, [&](int first, int last) {
      for (int r = first; r < last; ++r) ++hits[r];
    });
    for (int h : hits) EXPECT_EQ(h, 1) << workers;
  }
  EXPECT_EQ(EffectiveWorkerCount(1), 1);
  EXPECT_GE(EffectiveWorkerCount(0), 1);
  EXPECT_LE(EffectiveWorkerCount(100000), EffectiveWorkerCount(0));
}

// The threads are shared: callers on several threads at once, and bands that
// cut their own rows into bands again, all finish with every row done once.
TEST(BandRunner, BandsOfNestedAndSimultaneousCallsAllRunOnce) {
  constexpr int Callers = 4, Outer = 9, Inner = 13;
  std::vector<std::atomic<int>> hits(Callers * Outer * Inner);
  std::vector<std::thread> callers;
  for (int c = 0; c < Callers; ++c)
    callers.emplace_back([&, c] {
      for (int round = 0; round < 20; ++round)
        RunBands(Outer, 8, [&](int first, int last) {
          for (int o = first; o < last; ++o)
            RunBands(Inner, 3, [&](int f, int l) {
              for (int i = f; i < l; ++i) ++hits[static_cast<std::size_t>((c * Outer + o) * Inner + i)];
            });
        });
    });
  for (auto& t : callers) t.join();
  for (auto& h : hits) EXPECT_EQ(h.load(), 20);
}

TEST(BandRunner, ABandsErrorReachesTheCallerAfterAllBandsEnd) {
  EXPECT_THROW(RunBands(10, 4, [](int first, int) {
                 if (first == 0) throw std::runtime_error("band");
               }),
               std::runtime_error);
}

// Bands that wait for what the caller does beside them end, on one thread
// or several: the caller does it while the others start.
TEST(BandRunner, BandsMayWaitForWhatTheCallerDoesBeside) {
  for (int workers : {1, 2, 8}) {
    constexpr int Rows = 40;
    std::atomic<int> ready{0};
    std::vector<int> hits(Rows, 0);
    std::thread::id besideOn;
    RunBandsBeside(
        Rows, workers,
        [&] {
          besideOn = std::this_thread::get_id();
          for (int r = 1; r <= Rows; ++r) {
            ready.store(r);
            ready.notify_all();
          }
        },
        [&](int first, int last) {
          for (int r = first; r < last; ++r) {
            for (int seen; (seen = ready.load()) <= r;) ready.wait(seen);
            ++hits[static_cast<std::size_t>(r)];
          }
        });
    EXPECT_EQ(besideOn, std::this_thread::get_id()) << workers;
    for (int h : hits) EXPECT_EQ(h, 1) << workers;
  }
  EXPECT_THROW(RunBandsBeside(10, 4, [] { throw std::runtime_error("beside"); }, [](int, int) {}), std::runtime_error);
}

}  // namespace
