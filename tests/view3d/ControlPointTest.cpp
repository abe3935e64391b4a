#include "view3d/ControlPoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "YarnFixtures.h"

namespace {

TFilList Yarns(int n, bool isWarp, std::vector<double> halfThickness = {}) {
  TFilList list;
  for (int i = 0; i < n; ++i) {
    TProprieteFil p;
    if (i < static_cast<int>(halfThickness.size())) p.HalfThickness = halfThickness[i];
    list.push_back(std::make_unique<TFilNormal>(p, 0, 10, 8, TestTables(), isWarp, -1000, 1000));
  }
  return list;
}

std::vector<float> Expected(std::initializer_list<float> v) { return v; }

void ExpectPositions(const std::vector<float>& got, const std::vector<float>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-5) << i;
}

// Plain weave: the warp is up where exactly one of pick and end is even.
TWeaveMatrix Plain() { return {{0, 1}, {1, 0}}; }

}  // namespace

// Default rooms: 10 / 4 across the warp, 10 / (5 - 1) along it, 2.5 each.
TEST(PlaceYarns, DefaultLayoutSpacesYarnsARoomApartCentredOnZero) {
  TFilList warps = Yarns(8, true), wefts = Yarns(3, false);
  TControlPoint cp;
  ASSERT_TRUE(cp.PlaceYarns(warps, wefts, 8, 3, {}, 0, 0));
  ExpectPositions(cp.WarpPositions, Expected({8.75f, 6.25f, 3.75f, 1.25f, -1.25f, -3.75f, -6.25f, -8.75f}));
  ExpectPositions(cp.WeftPositions, Expected({2.5f, 0, -2.5f}));
  for (auto& y : warps) EXPECT_FALSE(y->Crowded);
}

TEST(PlaceYarns, GroupsGapsAndEmptyPickSlots) {
  struct Case {
    const char* name;
    int warps;
    std::vector<std::uint8_t> groups;
    std::vector<bool> gaps;
    std::vector<float> want;
    bool crowded;
  } cases[] = {
      {"one warp sits at the centre", 1, {0, 1}, {false}, {0}, false},
      // Two ends of half width 1 in a room of 2.5 overlap; the next room
      // still starts one room on.
      {"two ends a room", 4, {0, 0, 1, 1}, {false}, {1.875f, 0.625f, -0.625f, -1.875f}, true},
      {"an empty slot after every group", 3, {0, 1}, {false, true}, {5, 0, -5}, false},
  };
  for (const auto& c : cases) {
    TFilList warps = Yarns(c.warps, true), wefts = Yarns(1, false);
    TYarnLayout layout;
    layout.EndGroups = c.groups;
    layout.GroupGaps = c.gaps;
    TControlPoint cp;
    ASSERT_TRUE(cp.PlaceYarns(warps, wefts, c.warps, 1, layout, 0, 0)) << c.name;
    ExpectPositions(cp.WarpPositions, c.want);
    for (auto& y : warps) EXPECT_EQ(y->Crowded, c.crowded) << c.name;
  }
  TFilList warps = Yarns(1, true), wefts = Yarns(2, false);
  TYarnLayout layout;
  layout.PickSequence = {0, 255};
  TControlPoint cp;
  ASSERT_TRUE(cp.PlaceYarns(warps, wefts, 1, 2, layout, 0, 0));
  ExpectPositions(cp.WeftPositions, Expected({2.5f, -2.5f}));
}

TEST(PlaceYarns, RefusesLayoutsWhoseLoopsCouldNeverEnd) {
  struct Case {
    const char* name;
    void (*spoil)(TYarnLayout&);
  } cases[] = {
      {"only gaps", [](TYarnLayout& l) { l.GroupGaps = {true, true}; }},
      {"no real pick", [](TYarnLayout& l) { l.PickSequence = {255}; }},
      {"only links", [](TYarnLayout& l) { l.PickGroupLinks = {1}; }},
      {"density of 1", [](TYarnLayout& l) { l.PickDensities[0] = 1; }},
      {"empty groups", [](TYarnLayout& l) { l.EndGroups.clear(); }},
  };
  for (const auto& c : cases) {
    TFilList warps = Yarns(3, true), wefts = Yarns(3, false);
    TYarnLayout layout;
    c.spoil(layout);
    TControlPoint cp;
    EXPECT_FALSE(cp.PlaceYarns(warps, wefts, 3, 3, layout, 2, 2)) << c.name;
    EXPECT_EQ(cp.WarpPositions, std::vector<float>(3, 0.0f)) << c.name;
  }
}

TEST(BuildPaths, PlainWeaveAlternatesOverAndUnderWithLeadPointsARoomBeyond) {
  TFilList warps = Yarns(4, true), wefts = Yarns(4, false);
  TControlPoint cp;
  TYarnLayout layout;
  layout.WeaveWidth = layout.WeaveHeight = 2;
  ASSERT_TRUE(cp.PlaceYarns(warps, wefts, 4, 4, layout, 0, 0));
  const TWeaveMatrix weave = Plain();
  for (int i = 0; i < 4; ++i) cp.BuildWarpPath(warps, wefts, i, weave, 0, 0);
  for (int j = 0; j < 4; ++j) cp.BuildWeftPath(warps, wefts, j, weave, 0, 0);
  const TFil& warp0 = *warps[0];
  ASSERT_EQ(warp0.ControlPointCount, 8);
  EXPECT_EQ(warp0.ControlPoints[0], MakeModelPoint(cp.WarpPositions[0], 0, cp.WeftPositions[0] + 5));
  EXPECT_EQ(warp0.ControlPoints[1].z, cp.WeftPositions[0] + 2.5);
  EXPECT_EQ(warp0.ControlPoints[7].z, cp.WeftPositions[3] - 5);
  for (int k = 0; k < 4; ++k) {
    const bool warpUp = Plain()[k % 2][0] != 0;
    EXPECT_EQ(warp0.ControlPoints[k + 2].y, warpUp ? 1.0 : -1.0) << k;
    EXPECT_EQ(warp0.ControlPoints[k + 2].z, cp.WeftPositions[k]);
    EXPECT_EQ(warp0.Tensions[k + 2], 1.5f);
    // The weft lies under where the warp lies over.
    EXPECT_EQ(wefts[k]->ControlPoints[2].y, warpUp ? -1.0 : 1.0) << k;
    EXPECT_EQ(wefts[k]->ControlPoints[2].x, cp.WarpPositions[0]);
  }
}

// Warp 0 floats over picks 0 to 4 and under pick 5; pick 2 is thick: the
// float rises along a quarter cosine to it, then falls along a half one.
TEST(BuildPaths, AFloatOverAThickPickFollowsTheCosineShape) {
  TFilList warps = Yarns(1, true), wefts = Yarns(6, false, {1, 1, 2, 1, 1, 1});
  TControlPoint cp;
  TYarnLayout layout;
  layout.WeaveWidth = 1;
  layout.WeaveHeight = 6;
  ASSERT_TRUE(cp.PlaceYarns(warps, wefts, 1, 6, layout, 0, 0));
  cp.BuildWarpPath(warps, wefts, 0, {{1}, {1}, {1}, {1}, {1}, {0}}, 0, 0);
  const double q = std::cos(std::numbers::pi / 4) + 1;
  const double want[] = {1, q, 2, q, 1, -1};
  const float tension[] = {0, 0, 0, 0, 0, 1.5f};
  for (int k = 0; k < 6; ++k) {
    EXPECT_NEAR(warps[0]->ControlPoints[k + 2].y, want[k], 1e-12) << k;
    EXPECT_EQ(warps[0]->Tensions[k + 2], tension[k]) << k;
  }
}

TEST(BuildPaths, AThickerYarnLiesOnTheThinnestCrossingLevel) {
  TFilList warps = Yarns(1, true, {2}), wefts = Yarns(2, false);
  TControlPoint cp;
  TYarnLayout layout;
  layout.WeaveWidth = 1;
  layout.WeaveHeight = 2;
  ASSERT_TRUE(cp.PlaceYarns(warps, wefts, 1, 2, layout, 0, 0));
  cp.BuildWarpPath(warps, wefts, 0, {{1}, {0}}, 0, 0);
  EXPECT_EQ(warps[0]->ControlPoints[2].y, 1.0);   // minWeft
  EXPECT_EQ(warps[0]->ControlPoints[3].y, -2.0);  // -minWarp
  EXPECT_EQ(warps[0]->ControlPointCount, 6);
}

// Two crowded warps in one room, one floating over picks 0-3 and the other
// over picks 0-1 only: the longer float rises by half the other's thickness
// and the shorter one lies a full thickness below it. The second sweep does
// it when the long float is the first warp (mark 3), the first sweep when it
// is the second (mark 4).
TEST(StackWarps, ACrowdedNeighbourWithAShorterRunIsStackedBelow) {
  for (int longWarp : {0, 1}) {
    TFilList warps = Yarns(2, true), wefts = Yarns(6, false);
    TControlPoint cp;
    TYarnLayout layout;
    layout.EndGroups = {0};
    layout.WeaveWidth = 2;
    layout.WeaveHeight = 6;
    ASSERT_TRUE(cp.PlaceYarns(warps, wefts, 2, 6, layout, 0, 0));
    ASSERT_TRUE(warps[0]->Crowded && warps[1]->Crowded);
    const int shortWarp = 1 - longWarp;
    TWeaveMatrix weave(6, std::vector<std::uint8_t>(2, 0));
    for (int k = 0; k < 4; ++k) weave[k][longWarp] = 1;
    for (int k = 0; k < 2; ++k) weave[k][shortWarp] = 1;
    for (int i = 0; i < 2; ++i) cp.BuildWarpPath(warps, wefts, i, weave, 0, 0);
    cp.StackWarps(warps, weave, 0, 0);
    const double wantLong[] = {1.5, 1.5, 1.5, 1.5, -1, -1}, wantShort[] = {0.5, 0.5, -1, -1, -1, -1};
    const int mark = longWarp == 0 ? 3 : 4;
    for (int k = 0; k < 6; ++k) {
      EXPECT_EQ(warps[longWarp]->ControlPoints[k + 2].y, wantLong[k]) << longWarp << k;
      EXPECT_EQ(warps[shortWarp]->ControlPoints[k + 2].y, wantShort[k]) << longWarp << k;
      EXPECT_EQ(warps[longWarp]->PointMarks[k + 2][mark], k < 4 ? 1 : 0) << longWarp << k;
      EXPECT_EQ(warps[shortWarp]->PointMarks[k + 2][mark], k < 2 ? 1 : 0) << longWarp << k;
    }
  }
}

TEST(StackWarps, NothingMovesWithoutCrowdingOrOverTheSameWholeRun) {
  for (bool crowded : {false, true}) {
    TFilList warps = Yarns(2, true), wefts = Yarns(4, false);
    TControlPoint cp;
    TYarnLayout layout;
    layout.EndGroups = crowded ? std::vector<std::uint8_t>{0} : std::vector<std::uint8_t>{0, 1};
    layout.WeaveWidth = 2;
    layout.WeaveHeight = 4;
    ASSERT_TRUE(cp.PlaceYarns(warps, wefts, 2, 4, layout, 0, 0));
    const TWeaveMatrix weave = crowded ? TWeaveMatrix{{1, 1}, {1, 1}, {0, 0}, {0, 0}}
                                       : TWeaveMatrix{{1, 1}, {1, 0}, {1, 0}, {0, 0}};
    for (int i = 0; i < 2; ++i) cp.BuildWarpPath(warps, wefts, i, weave, 0, 0);
    std::vector<TModelPoint> before0 = warps[0]->ControlPoints, before1 = warps[1]->ControlPoints;
    cp.StackWarps(warps, weave, 0, 0);
    EXPECT_EQ(warps[0]->ControlPoints, before0) << crowded;
    EXPECT_EQ(warps[1]->ControlPoints, before1) << crowded;
  }
}

// Three crowded picks worked out by hand: picks 0, 1, 2 lie under ends 0,
// 0-1 and 0-2 (rows 1000, 1100, 1110), half thicknesses 1, 0.5 and 2, all
// flat at 0. The first sweep (last pick first) lowers pick 2's run by half
// pick 1's thickness (-0.25) and lays pick 1's shorter run a thickness above
// it (0.25); then pick 1 over pick 0: pick 1's run to 0.25 - 0.5 = -0.25,
// pick 0 at end 0 to -0.25 + 1 = 0.75, and pick 2, stacked on pick 1 before,
// moves down with it by half pick 1's thickness (-0.5). Mark 6 tells what the
// first sweep moved; the second sweep finds no shorter neighbour run.
TEST(StackWefts, ADownStackMovesTheYarnsStackedBeforeWithIt) {
  const double half[] = {1.0, 0.5, 2.0};
  TFilList wefts;
  for (double h : half) {
    TProprieteFil p;
    p.HalfThickness = h;
    auto y = std::make_unique<TFilNormal>(p, 8, 10, 8, TestTables(), false, -1000, 1000);
    y->ControlPoints.assign(8, TModelPoint{0, 0, 0});
    y->Tensions.assign(8, 1.0f);
    y->PointMarks.assign(8, TPointMarks{});
    y->ControlPointCount = 8;
    y->HalfThickness = h;
    y->Crowded = true;
    wefts.push_back(std::move(y));
  }
  TControlPoint cp;
  cp.WarpCount = 4;
  cp.WeftCount = 3;
  cp.WeaveWidth = 4;
  cp.WeaveHeight = 3;
  const TWeaveMatrix weave = {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 1, 1, 0}};
  cp.StackWefts(wefts, weave, 0, 0);
  const double want[3][4] = {{0.75, 0, 0, 0}, {-0.25, -0.25, 0, 0}, {-0.5, -0.5, -0.5, 0}};
  const int marked[3] = {1, 2, 3};  // crossings from end 0 with mark 6
  for (int w = 0; w < 3; ++w)
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(wefts[w]->ControlPoints[k + 2].y, want[w][k]) << "pick " << w << " end " << k;
      EXPECT_EQ(wefts[w]->PointMarks[k + 2][6], k < marked[w] ? 1 : 0) << "pick " << w << " end " << k;
      for (int m : {3, 4, 5}) EXPECT_EQ(wefts[w]->PointMarks[k + 2][m], 0) << "pick " << w << " end " << k << " mark " << m;
    }
}
