#include "view3d/ControlPoint.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "YarnFixtures.h"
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

namespace {

// Flat yarns of n crossings (n + 4 points, all at height 0, marks 0,
// tension 1) and half thickness 0.5.
TFilList FlatYarns(int count, int crossings, bool isWarp) {
  TFilList list;
  for (int i = 0; i < count; ++i) {
    TProprieteFil p;
    p.HalfThickness = 0.5;
    auto y = std::make_unique<TFilNormal>(p, crossings + 4, 10, 8, TestTables(), isWarp, -1000, 1000);
    y->ControlPoints.assign(std::size_t(crossings + 4), TModelPoint{0, 0, 0});
    y->Tensions.assign(std::size_t(crossings + 4), 1.0f);
    y->PointMarks.assign(std::size_t(crossings + 4), TPointMarks{});
    y->ControlPointCount = crossings + 4;
    y->HalfThickness = 0.5;
    list.push_back(std::move(y));
  }
  return list;
}

}  // namespace

// A 4 x 4 double cloth worked out by hand, separation 3, from flat yarns.
// Picks (rows) 0: 0001, 1: 0010, 2: 1010, 3: 1000 (1: the warp over).
//  - Lifting: warp 1 (under every pick) and warp 3 (under picks 1-3) go to
//    the back (-3), picks 0 and 3 (over ends 0-2 and 1-3) to the face (+3);
//    filling carries warp 3's point 2 and the picks' last or first point along.
//  - Following the crossing layer: warp 0 rises over face pick 0, goes under
//    pick 1, rises over pick 2, whose layer is not known yet, and over face
//    pick 3; warp 2 and picks 1 and 2 meet only back yarns and go down.
//  - Layer change: warp 0 binds face pick 0, then back pick 1; it meets face
//    pick 3 again only after back pick 2, which it follows down (+3 - 6).
//  - Binding point: warp 3 rises over face pick 0 from the back: both move a
//    separation towards each other (to 0) with tension 1.5.
//  - Free stretches: warp 0 touches neither pick 0 (it lies on it, face,
//    next to a back crossing) nor pick 3, and is spread between its
//    neighbours: (3 + -3) / 2 = 0; pick 0 runs from 3 down to its binding
//    point at 0 over two free crossings: 2, then 1.
TEST(SeparateLayers, AHandWorkedDoubleClothValueByValue) {
  const TWeaveMatrix weave = {{0, 0, 0, 1}, {0, 0, 1, 0}, {1, 0, 1, 0}, {1, 0, 0, 0}};
  TFilList warps = FlatYarns(4, 4, true), wefts = FlatYarns(4, 4, false);
  TControlPoint cp;
  cp.WarpCount = cp.WeftCount = 4;
  cp.WeaveWidth = cp.WeaveHeight = 4;
  cp.SeparateLayers(warps, wefts, 3.0f, 1, {}, weave, 0, 0);

  struct TWant {
    const char* name;
    const TFil& yarn;
    std::vector<double> y;
    std::vector<int> layer, contact;
    std::vector<float> tension;
  };
  const TWant want[] = {
      {"warp 0", *warps[0], {3, 3, 0, -3, -3, 0, 3, 3}, {1, 1, 1, 3, 3, 1, 1, 1}, {1, 1, 0, 1, 1, 0, 1, 1}, {1, 1, 0, 1, 1, 0, 1, 1}},
      {"warp 1", *warps[1], {-3, -3, -3, -3, -3, -3, -3, -3}, {3, 3, 3, 3, 3, 3, 3, 3}, {1, 1, 0, 1, 1, 0, 1, 1}, {1, 1, 0, 1, 1, 0, 1, 1}},
      {"warp 2", *warps[2], {-3, -3, -3, -3, -3, -3, -3, -3}, {3, 3, 3, 3, 3, 3, 3, 3}, {1, 1, 0, 1, 1, 0, 1, 1}, {1, 1, 0, 1, 1, 0, 1, 1}},
      {"warp 3", *warps[3], {-3, -3, 0, -3, -3, -3, -3, -3}, {3, 3, 3, 3, 3, 3, 3, 3}, {1, 1, 1, 1, 1, 0, 1, 1}, {1, 1, 1.5f, 1, 1, 0, 1, 1}},
      {"pick 0", *wefts[0], {3, 3, 3, 2, 1, 0, 3, 3}, {1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 0, 0, 1, 1, 1}, {1, 1, 1, 0, 0, 1.5f, 1, 1}},
      {"pick 1", *wefts[1], {-3, -3, -3, -3, -3, -3, -3, -3}, {3, 3, 3, 3, 3, 3, 3, 3}, {1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1}},
      {"pick 2", *wefts[2], {-3, -3, -3, -3, -3, -3, -3, -3}, {3, 3, 3, 3, 3, 3, 3, 3}, {1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1}},
      {"pick 3", *wefts[3], {3, 3, 3, 3, 3, 3, 3, 3}, {1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 0, 0, 0, 1, 1}, {1, 1, 1, 0, 0, 0, 1, 1}},
  };
  for (const auto& w : want)
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(w.yarn.ControlPoints[i].y, w.y[std::size_t(i)]) << w.name << " point " << i;
      EXPECT_EQ(w.yarn.PointMarks[i][Layer], w.layer[std::size_t(i)]) << w.name << " point " << i;
      EXPECT_EQ(w.yarn.PointMarks[i][Contact], w.contact[std::size_t(i)]) << w.name << " point " << i;
      EXPECT_EQ(w.yarn.Tensions[i], w.tension[std::size_t(i)]) << w.name << " point " << i;
      EXPECT_EQ(w.yarn.ControlPoints[i].z, 0.0) << w.name << " point " << i;
    }
}
