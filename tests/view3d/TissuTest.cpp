/*
 * Tests how TTissu builds, places and draws its yarns. BuildYarns makes them from the colour
 * records, ComputePaths then gives them control points and visible ranges, and Draw comes last.
 * The drawing test reads its results from a TGLRecorder.
 */
#include "view3d/Tissu.h"

#include <gtest/gtest.h>

#include "GLRecorder.h"

namespace {

// Red is i / 16, which a float holds exactly, so tests can compare a colour with EXPECT_EQ and
// tell which record it came from.
TYarnRecords Records() {
  TYarnRecords r;
  for (int i = 0; i < 16; ++i) {
    r[i].ColorIndex = i;
    r[i].Colour = {i / 16.0f, 0, 0, 1};
  }
  return r;
}

// The default window of 1000 cuts no yarn at these sizes: eight warps reach 8.75 at most. The 2 x
// 2 repeat matches Plain.
TYarnBuild Build(int warps, int wefts, int window = 1000) {
  TYarnBuild b;
  b.WarpCount = warps;
  b.WeftCount = wefts;
  b.ViewXMin = b.ViewYMin = -window;
  b.ViewXMax = b.ViewYMax = window;
  b.Layout.WeaveWidth = b.Layout.WeaveHeight = 2;
  return b;
}

std::vector<int> RecordsOf(const TFilList& yarns) {
  std::vector<int> r;
  for (const auto& y : yarns) r.push_back(y->StrandColors[0]);
  return r;
}

const TWeaveMatrix Plain = {{0, 1}, {1, 0}};

}  // namespace

TEST(TissuBuildYarns, EndsAndPicksTakeTheirRecordsFromTheColourLists) {
  TTissu t;
  TYarnBuild b = Build(8, 6);
  // The list repeats along the warps: warp 7 takes entry 7 % 3 = 1.
  b.WarpColorIdx = {0, 1, 2};
  b.WeftColorIdx = {0, 255, 1};
  b.StartPick = 1;
  ASSERT_TRUE(t.BuildYarns(Records(), Records(), b));
  EXPECT_EQ(RecordsOf(t.WarpYarns), (std::vector<int>{0, 1, 2, 0, 1, 2, 0, 1}));
  // The first weft comes from the third entry; the 255 entry is skipped.
  EXPECT_EQ(RecordsOf(t.WeftYarns), (std::vector<int>{1, 0, 1, 0, 1, 0}));
  // Four more than the six wefts, as the tests below count 12 control points for eight wefts and 6
  // for two.
  EXPECT_EQ(t.WarpYarns[0]->PointCapacity, 10);
  EXPECT_EQ(t.WeftColors[3][0], 3 / 16.0f);
}

TEST(TissuBuildYarns, RefusesColourListsThatHoldNoPickOrABadRecord) {
  TTissu t;
  TYarnBuild b = Build(4, 4);
  b.WeftColorIdx = {255, 255};
  EXPECT_FALSE(t.BuildYarns(Records(), Records(), b));
  // Valid again, so the next refusal can come only from warp entry 16, one past the last record.
  b.WeftColorIdx = {0};
  b.WarpColorIdx = {16};
  EXPECT_FALSE(t.BuildYarns(Records(), Records(), b));
  EXPECT_TRUE(t.WarpYarns.empty());
}

TEST(TissuComputePaths, VisibleRangesHoldTheWindowAndOneYarnBeyondEachEdge) {
  TTissu t;
  ASSERT_TRUE(t.BuildYarns(Records(), Records(), Build(8, 8)));
  t.ComputePaths(0, 3.0f, {}, Plain, 0, 0);
  EXPECT_EQ(t.FirstWarp, 0);
  EXPECT_EQ(t.LastWarp, 7);
  EXPECT_EQ(t.FirstWeft, 0);
  EXPECT_EQ(t.LastWeft, 7);
  EXPECT_EQ(t.WarpYarns[3]->ControlPointCount, 12);

  // Warps lie at 8.75 - 2.5 i: a window from -2 to 2 holds warps 3 and 4.
  TTissu narrow;
  ASSERT_TRUE(narrow.BuildYarns(Records(), Records(), Build(8, 8, 2)));
  narrow.ComputePaths(0, 3.0f, {}, Plain, 0, 0);
  // Warps 3 and 4 lie at 1.25 and -1.25; their neighbours 2 and 5, at 3.75 and -3.75, are the
  // extra yarn on each side.
  EXPECT_EQ(narrow.FirstWarp, 2);
  EXPECT_EQ(narrow.LastWarp, 5);
}

TEST(TissuComputePaths, ASeparationOfOneOrLessLeavesTheLayersAlone) {
  for (float separation : {1.0f, 4.0f}) {
    TTissu t;
    ASSERT_TRUE(t.BuildYarns(Records(), Records(), Build(4, 4)));
    t.ComputePaths(1, separation, {}, {{1, 1}, {1, 1}}, 0, 0);
    // All warps float over every pick: put in the top layer only when the layers separate.
    EXPECT_EQ(t.WarpYarns[0]->PointMarks[3][2], separation > 1 ? 1 : 0) << separation;
  }
}

TEST(TissuDraw, DrawsEveryVisibleYarnInItsColourAndFreesTheMeshes) {
  TGLRecorder gl;
  TTissu t;
  TYarnBuild b = Build(3, 2);
  b.WarpColorIdx = {5};
  b.WeftColorIdx = {6};
  ASSERT_TRUE(t.BuildYarns(Records(), Records(), b));
  t.ComputePaths(0, 3.0f, {}, Plain, 0, 0);
  t.Draw(false);
  // One strip and one pair of caps per yarn, two materials each.
  int strips = 0;
  for (const auto& p : gl.Primitives) strips += p.Mode == gl::TriangleStrip;
  EXPECT_EQ(strips, 5);
  ASSERT_EQ(gl.Materials.size(), 10u);
  // Warps are drawn before wefts, so the first material is the warps' record 5 and the last the
  // wefts' record 6.
  EXPECT_EQ(gl.Materials[0][0], 5 / 16.0f);
  EXPECT_EQ(gl.Materials[9][0], 6 / 16.0f);
  EXPECT_EQ(gl.Calls.front(), "BindTexture 0");
  for (const auto& y : t.WarpYarns) EXPECT_TRUE(y->Path.empty());
  EXPECT_EQ(t.WarpYarns[0]->ControlPointCount, 6);  // the control points stay
}
