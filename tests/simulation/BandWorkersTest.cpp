#include "simulation/BandWorkers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "imaging/DibImage.h"
#include "simulation/SimulationBuffers.h"

TEST(BandWorkers, SlicesGiveTheLastSliceTheRest) {
  struct {
    int rows, n;
    std::vector<TRowSlice> slices;
  } cases[] = {
      {10, 4, {{0, 1}, {2, 3}, {4, 5}, {6, 9}}},
      {3, 4, {{0, -1}, {0, -1}, {0, -1}, {0, 2}}},
      {7, 1, {{0, 6}}},
  };
  for (const auto& c : cases)
    for (int i = 0; i < c.n; ++i) EXPECT_EQ(BandSlice(c.rows, c.n, i), c.slices[std::size_t(i)]) << c.rows << " " << i;
}

TEST(BandWorkers, OneThreadCreatesNoThreadAndCountIsCapped) {
  TBandWorkerPool one(1);
  EXPECT_EQ(one.ThreadsCreated(), 0);
  int calls = 0;
  one.Run(5, [&](int f, int l) {
    ++calls;
    EXPECT_EQ(f, 0);
    EXPECT_EQ(l, 4);
  });
  EXPECT_EQ(calls, 1);
  EXPECT_LE(SimulationThreadCount(128), MaxSimulationThreads);
  EXPECT_LE(SimulationThreadCount(128), int(std::max(1u, std::thread::hardware_concurrency())));
  EXPECT_EQ(SimulationThreadCount(0), 1);
  EXPECT_EQ(SimulationThreadCount(-3), 1);
}

TEST(BandWorkers, PoolCoversEveryRowOnceAndRethrows) {
  TBandWorkerPool pool(4);
  for (int rows : {1, 3, 10, 1001}) {
    std::vector<std::atomic<int>> hits(static_cast<std::size_t>(rows));
    pool.Run(rows, [&](int f, int l) {
      for (int r = f; r <= l; ++r) hits[std::size_t(r)]++;
    });
    for (auto& h : hits) EXPECT_EQ(h.load(), 1);
  }
  EXPECT_THROW(pool.Run(8, [](int f, int) {
    if (f == 0) throw std::runtime_error("band");
  }),
               std::runtime_error);
  int after = 0;
  std::mutex m;
  pool.Run(8, [&](int f, int l) {
    std::lock_guard lock(m);
    after += l - f + 1;
  });
  EXPECT_EQ(after, 8);
}
