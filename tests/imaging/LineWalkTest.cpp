/*
 * Checks the points WalkLine hands to its callback, in order, for backward and steep lines and for
 * ends at the limits of int.
 */
#include "imaging/LineWalk.h"

#include <gtest/gtest.h>

#include <climits>
#include <utility>
#include <vector>

namespace {

using Points = std::vector<std::pair<int, int>>;

// Returning false ends the walk, which keeps lines of some four billion points short. The point is
// stored before the count is tested, so even most = 0 yields one.
Points FirstPoints(int x1, int y1, int x2, int y2, std::size_t most) {
  Points out;
  WalkLine(x1, y1, x2, y2, [&](int x, int y) {
    out.emplace_back(x, y);
    return out.size() < most;
  });
  return out;
}

}  // namespace

TEST(LineWalk, StepsBackwardsAndAlongTheSteepAxis) {
  // The limit of 9 is not reached: the walk ends by itself one step before the end point, which is
  // not reported.
  EXPECT_EQ(FirstPoints(4, 2, 0, 0, 9), (Points{{4, 2}, {3, 2}, {2, 1}, {1, 1}}));
  EXPECT_EQ(FirstPoints(0, 0, -1, 3, 9), (Points{{0, 0}, {0, 1}, {-1, 2}}));
}

TEST(LineWalk, EndPointsAtTheLimitsOfIntDoNotOverflow) {
  // The differences do not fit in an int: the walk still runs straight and in the right direction.
  EXPECT_EQ(FirstPoints(INT_MIN, 5, INT_MAX, 5, 3), (Points{{INT_MIN, 5}, {INT_MIN + 1, 5}, {INT_MIN + 2, 5}}));
  EXPECT_EQ(FirstPoints(7, INT_MAX, 7, INT_MIN, 2), (Points{{7, INT_MAX}, {7, INT_MAX - 1}}));
  EXPECT_EQ(FirstPoints(INT_MAX, INT_MAX, INT_MIN, INT_MIN, 2), (Points{{INT_MAX, INT_MAX}, {INT_MAX - 1, INT_MAX - 1}}));
}
