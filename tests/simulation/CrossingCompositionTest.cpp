#include "simulation/CrossingComposition.h"

#include <gtest/gtest.h>

#include "SimulationTestSupport.h"

namespace {

const std::uint32_t Background = LabPixel(255, 128, 128, 255);
const std::uint32_t WarpColour = LabPixel(40, 100, 100, WarpSlotAlpha(3));
const std::uint32_t WeftColour = LabPixel(200, 150, 150, WeftSlotAlpha(3));

struct TOnePixel {
  TDibImage band, warpC, weftC;
  TIndexImage warpI{1, 1}, weftI{1, 1};
  TOnePixel() {
    FillSolid(band, 1, 1, Background);
    FillSolid(warpC, 1, 1, WarpColour);
    FillSolid(weftC, 1, 1, WeftColour);
  }
};

TEST(CrossingComposition, RuleTable) {
  // Pick 7 crosses end 5 (weft over) and end 6 (warp over).
  std::uint8_t cells[2] = {1, 0};
  const TCrossingView m(cells, 1, 2, 7, 5, 1);
  struct {
    const char* name;
    std::uint32_t end, pick, expected;
  } cases[] = {
      {"neither layer keeps the background", NoYarnIndex, NoYarnIndex, Background},
      {"only weft", NoYarnIndex, 7, WeftColour},
      {"only warp", 5, NoYarnIndex, WarpColour},
      {"both, weft on top", 5, 7, WeftColour},
      {"both, warp on top", 6, 7, WarpColour},
  };
  for (const auto& c : cases) {
    TOnePixel px;
    px.warpI.Row(0)[0] = c.end;
    px.weftI.Row(0)[0] = c.pick;
    ComposeCrossing(px.band, {&px.warpC, &px.warpI}, {&px.weftC, &px.weftI}, m, 1);
    EXPECT_EQ(PixelAt(px.band, 0, 0), c.expected) << c.name;
  }
}

TEST(CrossingComposition, IndicesAboveSixteenBitsDoNotAlias) {
  // End 70000 and pick 65535 would read as "none" or wrap in 16 bits.
  std::uint8_t cells[1] = {1};
  const TCrossingView m(cells, 1, 1, 65535, 70000, 1);
  TOnePixel px;
  px.warpI.Row(0)[0] = 70000;
  px.weftI.Row(0)[0] = 65535;
  ComposeCrossing(px.band, {&px.warpC, &px.warpI}, {&px.weftC, &px.weftI}, m, 1);
  EXPECT_EQ(PixelAt(px.band, 0, 0), WeftColour);
}

TEST(CrossingComposition, OverhangHiddenUnderWarpOverEndsThenMerged) {
  // Two pixels: end 0 (weft over pick 0) and end 1 (warp over pick 0).
  std::uint8_t cells[2] = {1, 0};
  const TCrossingView m(cells, 1, 2, 0, 0, 1);
  TDibImage warpC, weftC, overC;
  FillSolid(warpC, 3, 1, WarpColour);
  FillSolid(weftC, 3, 1, Background);
  const std::uint32_t over = LabPixel(90, 90, 90, WeftSlotAlpha(1));
  FillSolid(overC, 3, 1, over);
  TIndexImage warpI(3, 1), weftI(3, 1), overI(3, 1);
  warpI.Row(0)[0] = 0;
  warpI.Row(0)[1] = 1;
  for (int x = 0; x < 3; ++x) overI.Row(0)[x] = 0;
  TYarnLayer warp{&warpC, &warpI}, weft{&weftC, &weftI}, overhang{&overC, &overI};
  HideOverhangUnderWarp(warp, overhang, m);
  EXPECT_EQ(overI.At(0, 0), 0u);
  EXPECT_EQ(overI.At(1, 0), NoYarnIndex);
  EXPECT_EQ(PixelAt(overC, 1, 0) >> 24, 0u);
  MergeOverhangIntoWeft(weft, overhang);
  EXPECT_EQ(weftI.At(0, 0), 0u);
  EXPECT_EQ(PixelAt(weftC, 0, 0), over);
  EXPECT_EQ(weftI.At(1, 0), NoYarnIndex);
  EXPECT_EQ(PixelAt(weftC, 1, 0), Background);
  EXPECT_EQ(weftI.At(2, 0), 0u);  // no end there: the overhang shows
}

TEST(CrossingComposition, ThreadCountDoesNotChangeThePicture) {
  const int W = 17, H = 23;
  std::vector<std::uint8_t> cells(std::size_t(H) * W);
  for (int i = 0; i < H * W; ++i) cells[i] = std::uint8_t((i * 7919) % 3 == 0);
  const TCrossingView m(cells.data(), H, W, 0, 0, H);
  TDibImage warpC, weftC, a, b;
  FillSolid(warpC, W, H, WarpColour);
  FillSolid(weftC, W, H, WeftColour);
  FillSolid(a, W, H, Background);
  FillSolid(b, W, H, Background);
  TIndexImage warpI(W, H), weftI(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      if ((x + y) % 5) warpI.Row(y)[x] = x;
      if ((x * y) % 4) weftI.Row(y)[x] = y;
    }
  ComposeCrossing(a, {&warpC, &warpI}, {&weftC, &weftI}, m, 1);
  ComposeCrossing(b, {&warpC, &warpI}, {&weftC, &weftI}, m, 4);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) ASSERT_EQ(PixelAt(a, x, y), PixelAt(b, x, y));
}

}  // namespace
