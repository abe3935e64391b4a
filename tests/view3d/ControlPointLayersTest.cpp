#include "view3d/ControlPoint.h"

#include <gtest/gtest.h>

#include "view3d/Tissu.h"

namespace {

constexpr int Contact = 0, Layer = 2;

TTissu Built(const TWeaveMatrix& weave, int warps, int wefts, int layerMode, float separation,
             const TPileSettings& pile = {}, int startEnd = 0) {
  TTissu t;
  TYarnRecords r;
  TYarnBuild b;
  b.WarpCount = warps;
  b.WeftCount = wefts;
  b.StartEnd = startEnd;
  b.ViewXMin = b.ViewYMin = -1000;
  b.ViewXMax = b.ViewYMax = 1000;
  b.Layout.WeaveHeight = static_cast<int>(weave.size());
  b.Layout.WeaveWidth = static_cast<int>(weave[0].size());
  EXPECT_TRUE(t.BuildYarns(r, r, b));
  t.ComputePaths(layerMode, separation, pile, weave, startEnd, 0);
  return t;
}

double MeanHeight(const TFil& y) {
  double s = 0;
  for (int i = 2; i < y.ControlPointCount - 2; ++i) s += y.ControlPoints[i].y;
  return s / (y.ControlPointCount - 4);
}

}  // namespace

// Warp 0 floats over every pick and warp 1 under every pick: warp 0 is lifted
// away from the wefts, which follow warp 1 down, so it touches nothing and is
// laid flat; warp 1 lies wholly in the bottom layer, lead points included.
TEST(SeparateLayers, YarnsWhollyInOneLayerAndAYarnThatTouchesNothing) {
  TTissu t = Built({{1, 0}, {1, 0}, {1, 0}, {1, 0}}, 2, 4, 1, 3.0f);
  const TFil& top = *t.WarpYarns[0];
  const TFil& bottom = *t.WarpYarns[1];
  for (int i = 0; i < top.ControlPointCount; ++i) {
    EXPECT_EQ(top.PointMarks[i][Layer], 1) << i;
    EXPECT_EQ(bottom.PointMarks[i][Layer], 3) << i;
    EXPECT_EQ(top.ControlPoints[i].y, 0.0) << i;
  }
  for (int i : {0, 1, 6, 7}) EXPECT_EQ(bottom.ControlPoints[i].y, -3.0) << i;
  for (int i = 2; i < 6; ++i) {
    EXPECT_EQ(bottom.ControlPoints[i].y, -4.0) << i;
    EXPECT_EQ(bottom.PointMarks[i][Contact], 1) << i;
  }
}

// A double cloth on 4 x 4: ends and picks 0, 2 weave a plain face, 1, 3 a
// plain back; face ends rise over back picks, back ends stay under face picks.
TEST(SeparateLayers, ADoubleClothPullsTheFaceAboveTheBack) {
  TWeaveMatrix weave(4, std::vector<std::uint8_t>(4, 0));
  for (int pick = 0; pick < 4; ++pick)
    for (int end = 0; end < 4; ++end) {
      const bool faceEnd = end % 2 == 0, facePick = pick % 2 == 0;
      if (faceEnd && facePick) weave[pick][end] = (end / 2 + pick / 2) % 2;
      if (faceEnd && !facePick) weave[pick][end] = 1;
      if (!faceEnd && !facePick) weave[pick][end] = (end / 2 + pick / 2) % 2;
    }
  TTissu t = Built(weave, 8, 8, 1, 4.0f);
  double face = 0, back = 0;
  for (int i = 0; i < 8; ++i) (i % 2 == 0 ? face : back) += MeanHeight(*t.WarpYarns[i]) + MeanHeight(*t.WeftYarns[i]);
  EXPECT_GT(face / 8, back / 8 + 2.0);
  for (const auto& y : t.WeftYarns)
    for (int i = 0; i < y->ControlPointCount; ++i) EXPECT_NE(y->PointMarks[i][Layer], 0) << i;
}

// Row 1 of this 4 x 3 weave is half raised and alternates, and its
// neighbours mirror each other: pick 1 is a middle-layer pick.
TEST(SeparateMiddleLayer, BringsAHalfRaisedPickBetweenMirroredNeighboursToTheMiddle) {
  const TWeaveMatrix weave = {{1, 1, 1, 0}, {1, 0, 1, 0}, {1, 0, 0, 0}};
  TTissu t = Built(weave, 4, 3, 0, 0);
  for (auto& y : t.WeftYarns)
    for (int i = 0; i < y->ControlPointCount; ++i) {
      y->PointMarks[i][Layer] = 1;
      y->ControlPoints[i].y = i == 2 ? 1.0 : 5.0;  // point 2 within Sep / 2 of 0
    }
  t.Engine.SeparateMiddleLayer(t.WarpYarns, t.WeftYarns, 3.0f, weave, 0, 0);
  const TFil& middle = *t.WeftYarns[1];
  for (int i = 0; i < middle.ControlPointCount; ++i) EXPECT_EQ(middle.PointMarks[i][Layer], 2) << i;
  EXPECT_EQ(middle.ControlPoints[3].y, 2.0);
  EXPECT_EQ(middle.ControlPoints[2].y, 1.0);  // near the middle already: kept
  // Rows 0 and 2 are not half raised.
  for (int w : {0, 2})
    for (int i = 0; i < t.WeftYarns[w]->ControlPointCount; ++i) {
      EXPECT_EQ(t.WeftYarns[w]->PointMarks[i][Layer], 1);
      EXPECT_EQ(t.WeftYarns[w]->ControlPoints[i].y, i == 2 ? 1.0 : 5.0);
    }
}

TEST(AddPileLoops, WithoutPileFlagsThePileWarpsKeepTheirPointsWithNewTensions) {
  TPileSettings pile;
  pile.PileEnds = {false};
  pile.PilePicks = {false};
  pile.PileHeights = {3};
  const TWeaveMatrix weave = {{1, 1}, {1, 0}, {0, 1}, {0, 0}};
  TTissu plain = Built(weave, 2, 4, 0, 3.0f);
  TTissu t = Built(weave, 2, 4, 0, 3.0f, pile);
  const TFil& pileWarp = *t.WarpYarns[1];  // StartEnd even: warps 1, 3, ...
  EXPECT_EQ(pileWarp.ControlPoints, plain.WarpYarns[1]->ControlPoints);
  EXPECT_EQ(pileWarp.Tensions, (std::vector<float>{0, 0, 1, 1, 1, 1, 1.5f, 1.5f}));
  EXPECT_EQ(t.WarpYarns[0]->Tensions, plain.WarpYarns[0]->Tensions);
}

TEST(AddPileLoops, AFloatOfTwoOrMorePicksBecomesARaisedLoop) {
  TPileSettings pile;
  pile.PileEnds = {true};
  pile.PilePicks = {true};
  pile.PileHeights = {3};
  // End 1 floats over picks 0-2 and under pick 3; with StartEnd 1 it is sample warp 0, a pile warp.
  const TWeaveMatrix weave = {{0, 1}, {1, 1}, {0, 1}, {1, 0}};
  SeedView3DRandom(5);
  TTissu t = Built(weave, 2, 4, 0, 3.0f, pile, 1);
  const TFil& w = *t.WarpYarns[0];
  // Three picks of float make two loop points: 4 crossings become 3 points.
  ASSERT_EQ(w.ControlPointCount, 7);
  EXPECT_EQ(w.ControlPoints[2].y, 3.0);
  EXPECT_EQ(w.ControlPoints[3].y, 3.0);
  EXPECT_EQ(w.Tensions[2], -10.0f);
  EXPECT_EQ(w.Tensions[3], -10.0f);
  EXPECT_EQ(w.Tensions[4], 1.0f);
  EXPECT_EQ(w.ControlPoints[4].y, -1.0);
  EXPECT_EQ(t.WarpYarns[1]->ControlPointCount, 8);  // not a pile warp
}

TEST(SeparateLayers, MarkContactsSetsLeadPointsAndTouchingCrossings) {
  TTissu t = Built({{1, 0}, {0, 1}}, 2, 2, 1, 3.0f);
  for (const auto& y : t.WarpYarns)
    for (int i : {0, 1, 4, 5}) EXPECT_EQ(y->PointMarks[i][Contact], 1);
}
