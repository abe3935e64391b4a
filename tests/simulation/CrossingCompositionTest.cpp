#include "simulation/CrossingComposition.h"

#include <gtest/gtest.h>

#include "SimulationTestSupport.h"

namespace {

const std::uint32_t Background = LabPixel(255, 128, 128, 255);
const std::uint32_t WarpColour = LabPixel(40, 100, 100, WarpSlotAlpha(3));
const std::uint32_t WeftColour = LabPixel(200, 150, 150, WeftSlotAlpha(3));

struct TOnePixel {
  TDibImage band, warpC, weftC, warpI, weftI;
  TOnePixel() {
    FillSolid(band, 1, 1, Background);
    FillSolid(warpC, 1, 1, WarpColour);
    FillSolid(weftC, 1, 1, WeftColour);
    MakeIndex(warpI, 1, 1);
    MakeIndex(weftI, 1, 1);
  }
};

TEST(CrossingComposition, RuleTable) {
  // Pick 1 crosses end 0 (weft over) and end 1 (warp over).
  TCrossingMatrix m;
  BuildCrossings(m, {0, 0, 1, 0}, 2, 2);
  TBandWorkerPool pool(1);
  struct {
    const char* name;
    std::uint16_t end, pick;
    std::uint32_t expected;
  } cases[] = {
      {"neither layer keeps the background", NoYarnIndex, NoYarnIndex, Background},
      {"only weft", NoYarnIndex, 1, WeftColour},
      {"only warp", 0, NoYarnIndex, WarpColour},
      {"both, weft on top", 0, 1, WeftColour},
      {"both, warp on top", 1, 1, WarpColour},
      {"outside the built matrix: from the weave", 2, 3, WeftColour},
  };
  for (const auto& c : cases) {
    TOnePixel px;
    SetIndex(px.warpI, 0, 0, c.end);
    SetIndex(px.weftI, 0, 0, c.pick);
    ComposeCrossing(px.band, {&px.warpC, &px.warpI}, {&px.weftC, &px.weftI}, m, pool);
    EXPECT_EQ(PixelAt(px.band, 0, 0), c.expected) << c.name;
  }
}

TEST(CrossingComposition, SlotsOfAllThirtyTwoColoursStayDistinct) {
  for (int c = 0; c < 32; ++c) {
    EXPECT_TRUE(IsWarpSlot(WarpSlotAlpha(c))) << c;
    EXPECT_TRUE(IsWeftSlot(WeftSlotAlpha(c))) << c;
    EXPECT_NE(WarpSlotAlpha(c), WeftSlotAlpha(0)) << c;
    EXPECT_LT(LabPixel(0, 0, 0, WeftSlotAlpha(c)), FirstBackgroundPixel) << c;
  }
  EXPECT_GE(LabPixel(255, 128, 128, 200), FirstBackgroundPixel);
}

TEST(CrossingComposition, OverhangHiddenUnderWarpOverEndsThenMerged) {
  // End 0 lies under pick 0 (weft over), end 1 over it.
  TCrossingMatrix m;
  BuildCrossings(m, {1, 0}, 1, 2);
  TDibImage warpC, weftC, overC, warpI, weftI, overI;
  FillSolid(warpC, 3, 1, WarpColour);
  FillSolid(weftC, 3, 1, Background);
  const std::uint32_t over = LabPixel(90, 90, 90, WeftSlotAlpha(1));
  FillSolid(overC, 3, 1, over);
  MakeIndex(warpI, 3, 1);
  MakeIndex(weftI, 3, 1);
  MakeIndex(overI, 3, 1);
  SetIndex(warpI, 0, 0, 0);
  SetIndex(warpI, 1, 0, 1);
  for (int x = 0; x < 3; ++x) SetIndex(overI, x, 0, 0);
  TYarnLayer warp{&warpC, &warpI}, weft{&weftC, &weftI}, overhang{&overC, &overI};
  HideOverhangUnderWarp(warp, overhang, m);
  EXPECT_EQ(IndexAt(overI, 0, 0), 0);
  EXPECT_EQ(IndexAt(overI, 1, 0), NoYarnIndex);
  EXPECT_EQ(PixelAt(overC, 1, 0) >> 24, 0u);
  MergeOverhangIntoWeft(weft, overhang);
  EXPECT_EQ(IndexAt(weftI, 0, 0), 0);
  EXPECT_EQ(PixelAt(weftC, 0, 0), over);
  EXPECT_EQ(IndexAt(weftI, 1, 0), NoYarnIndex);
  EXPECT_EQ(PixelAt(weftC, 1, 0), Background);
  EXPECT_EQ(IndexAt(weftI, 2, 0), 0);  // no end there: the overhang shows
}

TEST(CrossingComposition, ThreadCountDoesNotChangeThePicture) {
  const int W = 17, H = 23;
  std::vector<std::uint8_t> cells(std::size_t(H) * W);
  for (int i = 0; i < H * W; ++i) cells[i] = std::uint8_t((i * 7919) % 3 == 0);
  TCrossingMatrix m;
  BuildCrossings(m, cells, H, W);
  TDibImage warpC, weftC, a, b, warpI, weftI;
  FillSolid(warpC, W, H, WarpColour);
  FillSolid(weftC, W, H, WeftColour);
  FillSolid(a, W, H, Background);
  FillSolid(b, W, H, Background);
  MakeIndex(warpI, W, H);
  MakeIndex(weftI, W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      if ((x + y) % 5) SetIndex(warpI, x, y, std::uint16_t(x));
      if ((x * y) % 4) SetIndex(weftI, x, y, std::uint16_t(y));
    }
  TBandWorkerPool one(1), four(4);
  ComposeCrossing(a, {&warpC, &warpI}, {&weftC, &weftI}, m, one);
  ComposeCrossing(b, {&warpC, &warpI}, {&weftC, &weftI}, m, four);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) ASSERT_EQ(PixelAt(a, x, y), PixelAt(b, x, y));
}

}  // namespace
