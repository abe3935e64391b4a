#include "imaging/IndexRange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Rows of every length up to three sixteen-pixel blocks and a tail, with the
// extremes placed inside a block and in the tail: the same range as taking
// each pixel in turn, widened from the range given.
TEST(IndexRange, WidensAsTakingEveryPixel) {
  std::uint32_t seed = 7;
  const auto next = [&] { return std::uint8_t((seed = seed * 1664525u + 1013904223u) >> 24); };
  for (std::size_t count = 0; count <= 53; ++count)
    for (int round = 0; round < 8; ++round) {
      std::vector<std::uint8_t> row(count + 1);
      for (auto& v : row) v = std::uint8_t(100 + next() % 50);
      if (count && round % 2) row[next() % count] = std::uint8_t(round == 1 ? 0 : 3);
      if (count && round % 4 >= 2) row[count - 1] = 255;
      row[count] = 1;  // past the row: not taken
      struct {
        std::uint8_t lo, hi;
      } const starts[] = {{255, 0}, {120, 130}, {2, 250}};
      for (const auto& s : starts) {
        std::uint8_t lo = s.lo, hi = s.hi;
        WidenIndexRange(row.data(), count, lo, hi);
        std::uint8_t wantLo = s.lo, wantHi = s.hi;
        for (std::size_t x = 0; x < count; ++x) wantLo = std::min(wantLo, row[x]), wantHi = std::max(wantHi, row[x]);
        EXPECT_EQ(lo, wantLo) << count << " pixels, round " << round;
        EXPECT_EQ(hi, wantHi) << count << " pixels, round " << round;
      }
    }
}

}  // namespace
