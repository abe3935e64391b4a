#include <gtest/gtest.h>

#include <stdexcept>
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

TEST(BandRunner, ABandsErrorReachesTheCallerAfterAllBandsEnd) {
  EXPECT_THROW(RunBands(10, 4, [](int first, int) {
                 if (first == 0) throw std::runtime_error("band");
               }),
               std::runtime_error);
}

}  // namespace
