/*
 * Checks that a built crossing matrix repeats its weave from any first end and pick, and that
 * asking outside the built range computes the answer from the weave. A second group covers
 * selvedge ends, which take their columns from drafting lists.
 */
#include "simulation/CrossingMatrix.h"

#include <gtest/gtest.h>

namespace {

TCrossingSource Twill() {
  TCrossingSource s;
  s.WeaveMatrix = {{0, 0, 1, 1}, {1, 0, 0, 1}, {1, 1, 0, 0}, {0, 1, 1, 0}};
  s.PegPlan = s.WeaveMatrix;
  s.PegPlanPicks = s.DraftingRepeat = s.ShaftCount = 4;
  // 255 marks a pick without weft, here every third one.
  s.WeftRepeatColours = {0, 0, 255};
  return s;
}

}  // namespace

TEST(CrossingMatrix, FollowsTheWeaveFromTheStartAndZeroesPicksWithoutWeft) {
  TCrossingMatrix m;
  m.Build(Twill(), 49998, 7, 5, 6);
  EXPECT_EQ(m.Ends(), 5);
  EXPECT_EQ(m.Picks(), 6);
  const TCrossingSource s = Twill();
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 5; ++j) {
      const int pick = 7 + i, end = 49998 + j;
      // Pick 7 and end 49998 read weave row 3, column 2, which is 1; pick 8 gives 0 because 8 % 3
      // = 2.
      const int expected = pick % 3 == 2 ? 0 : s.WeaveMatrix[std::size_t(pick % 4)][std::size_t(end % 4)];
      EXPECT_EQ(m.At(i, j), expected) << i << " " << j;
      EXPECT_EQ(m.Row(i)[m.Column(j)], expected);
    }
  // Outside the built range the answer comes from the weave, not from past the end.
  EXPECT_EQ(m.At(6, 0), m.Compute(13, 49998));
  EXPECT_EQ(m.At(0, 1000), m.Compute(7, 50998));
  EXPECT_EQ(m.At(-1, 0), m.Compute(6, 49998));
}

TEST(CrossingMatrix, FullWidthTakesTheSelvedgesAndWraps) {
  TCrossingSource s = Twill();
  s.WeftRepeatColours = {0};
  s.FullWidthSimulation = true;
  s.TotalEnds = 10;
  s.LeftSelvedgeEnds = 2;
  s.RightSelvedgeEnds = 2;
  s.LeftSelvedgeDrafting = {3, 3};
  s.RightSelvedgeDrafting = {0, -1};
  TCrossingMatrix m;
  m.Build(s, 0, 0, 12, 4);
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(m.At(p, 0), s.PegPlan[std::size_t(p)][3]);
    EXPECT_EQ(m.At(p, 2), s.WeaveMatrix[std::size_t(p)][0]);  // first body end
    EXPECT_EQ(m.At(p, 8), s.PegPlan[std::size_t(p)][0]);
    EXPECT_EQ(m.At(p, 9), 1);  // on no shaft: never raised
    EXPECT_EQ(m.At(p, 10), m.At(p, 0));  // end TotalEnds wraps to the first selvedge end
  }
  s.JacquardMode = true;
  m.Build(s, 0, 0, 12, 4);
  // The drafting would give PegPlan[1][3] = 1 here; in this mode the selvedge end reads weave
  // column 1, which is 0.
  EXPECT_EQ(m.At(1, 1), s.WeaveMatrix[1][1]);
  EXPECT_EQ(m.At(1, 2), s.WeaveMatrix[1][0]);
}
