/*
 * Checks how a warp layer and a weft layer are laid over a background to give one band. A layer
 * pairs a colour picture with an index picture naming the end or pick at each pixel, and a
 * crossing matrix decides which yarn shows where both are present. Single pixels test the rules
 * against hand-written matrices; the larger pictures are rendered twice, with different worker
 * counts or vector widths, and must agree pixel for pixel.
 */
#include "simulation/CrossingComposition.h"

#include <gtest/gtest.h>

#include "SimulationTestSupport.h"

namespace {

const std::uint32_t Background = LabPixel(255, 128, 128, 255);
const std::uint32_t WarpColour = LabPixel(40, 100, 100, WarpSlotAlpha(3));
const std::uint32_t WeftColour = LabPixel(200, 150, 150, WeftSlotAlpha(3));

// Holds one pixel of every picture a composition needs. Both index pictures start at NoYarnIndex,
// so a layer counts as absent until a test sets its index.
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
  // Cells run pick by pick, and 1 means weft over: pick 1 holds {1, 0}, so the weft shows at end 0
  // and the warp at end 1.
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
    // Alpha is the top byte, so one unsigned comparison of the whole pixel tells yarn from
    // background.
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
  // Hiding has to run before merging: the merge copies overhang pixels that still have an index,
  // so one left at column 1 would enter the weft layer at a warp-over end.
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
      // The warp is missing where x + y divides by 5 and the weft where x * y divides by 4, so all
      // four rules occur: pixel (0, 0) has neither, (2, 3) only weft, (0, 1) only warp and (1, 1)
      // both.
      if ((x + y) % 5) SetIndex(warpI, x, y, std::uint16_t(x));
      if ((x * y) % 4) SetIndex(weftI, x, y, std::uint16_t(y));
    }
  TBandWorkerPool one(1), four(4);
  ComposeCrossing(a, {&warpC, &warpI}, {&weftC, &weftI}, m, one);
  ComposeCrossing(b, {&warpC, &warpI}, {&weftC, &weftI}, m, four);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) ASSERT_EQ(PixelAt(a, x, y), PixelAt(b, x, y));
}

TEST(CrossingComposition, WideVectorsGiveThePixelsOfThePortablePath) {
  // 77 columns: groups of sixteen, one of eight and a tail. Ends run 5
  // pixels with 2 of yarn, picks 4 rows with 2 of weft (rows repeat the one
  // above, or change only their pick; picks 0, 3 and 6 cross alike, as do 1
  // and 4, 2 and 5), with stray pixels and indexes outside the built matrix
  // among them.
  const int W = 77, H = 29, Ends = 15, Picks = 7;
  TCrossingSource source;
  source.PegPlanPicks = 3;
  source.DraftingRepeat = 5;
  source.WeftRepeatColours = {0};
  ResizeMatrix(source.WeaveMatrix, 3, 5);
  for (int i = 0; i < 15; ++i) source.WeaveMatrix[i / 5][i % 5] = std::uint8_t((i * 7919) % 5 < 2);
  TCrossingMatrix m;
  m.Build(source, 0, 0, Ends, Picks);
  TDibImage warpC, weftC, warpI, weftI;
  FillSolid(warpC, W, H, WarpColour);
  FillSolid(weftC, W, H, WeftColour);
  MakeIndex(warpI, W, H);
  MakeIndex(weftI, W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      PixelRowOf(warpC, y)[x] = LabPixel(std::uint8_t(x + y), 100, 100, WarpSlotAlpha(x % 4));
      PixelRowOf(weftC, y)[x] = LabPixel(std::uint8_t(3 * x + y), 150, 150, WeftSlotAlpha(y % 4));
      if (x % 5 < 2) SetIndex(warpI, x, y, std::uint16_t(x / 5));
      if (y % 4 < 2) SetIndex(weftI, x, y, std::uint16_t(y / 4));
      // 31 and 23 share no factor, so each remainder comes once in any 23 neighbouring columns;
      // the strays overwrite the regular indexes set just above.
      const int stray = (x * 31 + y * 17) % 23;
      if (stray == 0) SetIndex(warpI, x, y, std::uint16_t(Ends + x % 3));  // outside: from the weave
      if (stray == 1) SetIndex(weftI, x, y, std::uint16_t(Picks + y % 2));
      if (stray == 2) SetIndex(weftI, x, y, NoYarnIndex);
    }
  const TYarnLayer warp{&warpC, &warpI}, weft{&weftC, &weftI};
  // Renders the same scene by one chosen path and returns its pixels row by row. The vector
  // setting outlives the call, so the previous value is put back before returning.
  const auto render = [&](bool wide, bool onBackground, bool inBlocks) {
    const bool old = UseWideSimulationVectors(wide);
    TDibImage band;
    FillSolid(band, W, H, Background);
    // Every band pixel differs from Background, so the result shows whether a path keeps the
    // band's own pixels or writes the background itself.
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) PixelRowOf(band, y)[x] = LabPixel(255, std::uint8_t(x), std::uint8_t(y), 255);
    if (!onBackground) {
      ComposeCrossingRows(band, warp, weft, m, 0, H - 1);
    } else if (!inBlocks) {
      ComposeCrossingRowsOnBackground(band, warp, weft, m, Background, 0, H - 1);
    } else {
      // Blocks of 6 rows read from the whole layers, handing their last row on.
      TCrossingCarry carry;
      // The last row is inclusive: blocks are 0..5, 6..11 and so on to 24..28. They must run in
      // order, because the carry takes the last row of one block into the next.
      for (int r0 = 0; r0 < H; r0 += 6)
        ComposeCrossingRowsOnBackgroundFrom(band, warp, weft, 0, m, Background, r0, std::min(H, r0 + 6) - 1, &carry);
    }
    UseWideSimulationVectors(old);
    std::vector<std::uint32_t> px;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) px.push_back(PixelAt(band, x, y));
    return px;
  };
  const bool old = UseWideSimulationVectors(true);
  const bool wide = WideSimulationVectors();
  UseWideSimulationVectors(old);
  if (!wide) GTEST_SKIP() << "no AVX2 on this processor";
  for (const bool onBackground : {false, true})
    for (const bool inBlocks : {false, true}) {
      if (inBlocks && !onBackground) continue;
      const auto portable = render(false, onBackground, inBlocks);
      EXPECT_EQ(render(true, onBackground, inBlocks), portable) << onBackground << inBlocks;
      // An end without a pick, a pick without an end, neither.
      EXPECT_EQ(portable[std::size_t(2 * W)], PixelAt(warpC, 0, 2));
      EXPECT_EQ(portable[2], PixelAt(weftC, 2, 0));
      EXPECT_EQ(portable[std::size_t(2 * W + 2)], onBackground ? Background : LabPixel(255, 2, 2, 255));
    }
}

}  // namespace
