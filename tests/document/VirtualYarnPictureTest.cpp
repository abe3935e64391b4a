/*
 * Checks the drawing steps of the virtual yarn generator one at a time, then whole pictures. A
 * pixel is three colour bytes and an alpha, and Px reads one back. The YarnRoutines tests hand
 * small pictures made by Plain and a hand-filled TYarnDrawState to single routines; the state
 * carries the palette, the weights, the weighted colour list and the random generator, so it is
 * copied wherever two drawings must start from the same random sequence. The later tests fill a
 * TParamYarnImage and run GenerateVirtualYarnPicture or BuildVirtualYarnImages on it, the last one
 * against stored hashes.
 */
#include "document/formats/VirtualYarnPicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <numeric>

#include "document/formats/YarnFile.h"
#include "document/formats/YarnPictures.h"
#include "imaging/DibImage.h"

namespace {

TYarnColour Px(const TDibImage& p, int x, int y) {
  TYarnColour c;
  std::memcpy(c.data(), p.GetScanLine(y) + 4 * x, 4);
  return c;
}

std::shared_ptr<TDibImage> Plain(int w, int h, TYarnColour c) {
  auto p = std::make_shared<TDibImage>();
  CreateDib32(*p, w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) std::memcpy(p->GetScanLine(y) + 4 * x, c.data(), 4);
  return p;
}

// Three colours of distinct L, tones 30 apart.
TYarnDrawState ThreeColours() {
  TYarnDrawState s;
  s.ColourCount = 3;
  s.ShadeAmount = 30;
  s.Palette[0] = YarnTonesOf({100, 128, 128}, 30);
  s.Palette[1] = YarnTonesOf({150, 90, 160}, 30);
  s.Palette[2] = YarnTonesOf({200, 140, 60}, 30);
  s.Weights = {};
  s.Weights[0] = 3;
  s.Weights[1] = 1;
  return s;
}

}  // namespace

TEST(YarnRoutines, ShadeRowsAcrossTheYarn) {
  auto p = Plain(3, 20, {100, 128, 128, 255});
  std::memset(p->GetScanLine(0) + 4, 250, 1);  // column 1 of row 0 at 250
  // Row r gains 20 - 2r: +20 at row 0, nothing at row 10, -18 at row 19. Column 1 would reach 270
  // at row 0 and is held at 255.
  YarnShadeRows(*p, 20, false);
  EXPECT_EQ(Px(*p, 0, 0)[0], 120);
  EXPECT_EQ(Px(*p, 1, 0)[0], 255);
  EXPECT_EQ(Px(*p, 0, 10)[0], 100);
  EXPECT_EQ(Px(*p, 0, 19)[0], 82);
  EXPECT_EQ(Px(*p, 0, 19)[1], 128) << "byte 0 only";

  auto shiny = Plain(2, 20, {100, 128, 128, 255});
  // The shiny shading starts again from the top row, whatever the others held.
  std::memset(shiny->GetScanLine(12), 7, 4);
  // The highlight lies on rows 9 and 10 and falls by 2 for each row away from them: row 12 gets 10
  // - 2 x 2 = +6, rows 0 and 19 get 10 - 2 x 9 = -8. Row 12 ends at 106 because it is rebuilt from
  // the top row's 100, not from the 7 put there.
  YarnShadeRows(*shiny, 10, true);
  for (int row : {9, 10}) EXPECT_EQ(Px(*shiny, 0, row)[0], 110) << row;
  for (int row : {0, 19}) EXPECT_EQ(Px(*shiny, 0, row)[0], 92) << row;
  EXPECT_EQ(Px(*shiny, 0, 12)[0], 106);
}

TEST(YarnRoutines, PrewashLightensTheMiddleOfTheRepeatAndKeepsItsEnds) {
  auto p = Plain(101, 2, {100, 128, 128, 255});
  std::memset(p->GetScanLine(1) + 4 * 50 + 3, 0, 1);  // one transparent pixel
  YarnPrewashLighten(*p, 40);
  EXPECT_EQ(Px(*p, 0, 0)[0], 100);
  EXPECT_EQ(Px(*p, 100, 0)[0], 100);
  EXPECT_EQ(Px(*p, 50, 0)[0], 202);  // 100 + Round(40 x 2.55)
  EXPECT_EQ(Px(*p, 50, 1)[0], 100) << "only opaque pixels";
  // A one-column picture is all end and no middle, so it stays as it is; a ramp over width - 1
  // columns would divide by 0 here.
  auto one = Plain(1, 2, {100, 128, 128, 255});
  YarnPrewashLighten(*one, 40);
  EXPECT_EQ(Px(*one, 0, 0)[0], 100);
}

TEST(YarnRoutines, TripleBandZones) {
  auto p = Plain(40, 20, {0, 0, 0, 0});
  TYarnDrawState s = ThreeColours();
  // A band of 30 columns from column 5 in palette colour 1. Rows and columns are both cut in
  // thirds, at rows 7 and 14 and at band columns 10 and 20, so the tones step diagonally.
  YarnDrawTripleBand(*p, s, 5, 30, 20, 1, 0.0f);
  const auto& t = s.Palette[1];
  for (int row = 0; row < 20; ++row)
    for (int k = 0; k < 30; ++k) {
      int want;
      if (row <= 6) want = k < 10 ? 1 : 0;
      else if (row <= 13) want = k < 10 ? 2 : (k < 20 ? 1 : 0);
      else want = k < 20 ? 2 : 1;
      ASSERT_EQ(Px(*p, 5 + k, row), t[std::size_t(want)]) << "row " << row << " column " << k;
    }
  EXPECT_EQ(Px(*p, 4, 3)[3], 0) << "outside the band";
  EXPECT_EQ(Px(*p, 35, 3)[3], 0);

  // Slanted by one column a row and wrapping round the right edge.
  auto q = Plain(40, 20, {0, 0, 0, 0});
  // Row 19 moves the band 19 columns on: its first column, 35 + 19 = 54, wraps to 14 in a picture
  // 40 wide, and its last, 83, to 3.
  YarnDrawTripleBand(*q, s, 35, 30, 20, 2, 1.0f);
  EXPECT_EQ(Px(*q, (35 + 0 + 19) % 40, 19), s.Palette[2][2]);
  EXPECT_EQ(Px(*q, (35 + 29 + 19) % 40, 19), s.Palette[2][1]);
  EXPECT_EQ(Px(*q, 35 + 2 + 2, 2), s.Palette[2][1]);
}

TEST(YarnRoutines, BandEdgesShadeRelatively) {
  TYarnDrawState s = ThreeColours();
  for (int mode : {0, 2}) {
    // The pixels start from a colour that is not in the palette, so the results 70 and 130 show
    // that the shade amount of 30 is taken from or added to the pixel already there.
    auto p = Plain(30, 20, {100, 1, 2, 255});
    YarnShadeBandEdges(*p, s, 0, 30, 20, mode, 0.0f);
    EXPECT_EQ(Px(*p, 0, 18)[0], 70) << "bottom start darkened";
    EXPECT_EQ(Px(*p, 18, 18)[0], 70);
    EXPECT_EQ(Px(*p, 19, 18)[0], 100);
    EXPECT_EQ(Px(*p, 9, 3)[0], 100) << "top start kept";
    EXPECT_EQ(Px(*p, 10, 3)[0], 130);
    EXPECT_EQ(Px(*p, 0, 10)[0], mode == 2 ? 100 : 70);
    EXPECT_EQ(Px(*p, 29, 10)[0], mode == 2 ? 100 : 130);
    EXPECT_EQ(Px(*p, 15, 10)[0], 100);
    EXPECT_EQ(Px(*p, 0, 10)[1], 1);
  }
}

TEST(YarnRoutines, RandomStripesChangeColourAfterEachRun) {
  TYarnDrawState s;
  s.ColourCount = 32;
  for (int i = 0; i < 32; ++i) s.Palette[std::size_t(i)] = YarnTonesOf({std::uint8_t(i * 8), 128, 128}, 0);
  s.CombinationRows.assign(1, std::vector<int>(32, 1));
  YarnBuildWeightedColors(s, 0);
  // Straight lines: line k is column k. The colour is drawn once at the
  // start and once before each new run, and kept within a run.
  struct TCase {
    int run;
    std::vector<int> starts;
  } cases[] = {{3, {0, 3, 7, 11, 15}}, {0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}}};

  for (const auto& c : cases) {
    TYarnDrawState copy = s;
    auto p = Plain(16, 20, {0, 0, 0, 0});
    YarnDrawRandomStripes(*p, copy, 0, 16, 20, c.run, 0.0f);
    std::mt19937 expected = s.Generator;
    expected.discard(unsigned(c.starts.size()) + (c.run == 0 ? 1 : 0));
    EXPECT_TRUE(copy.Generator == expected) << "run " << c.run;
    for (int k = 0; k < 16; ++k) {
      EXPECT_EQ(Px(*p, k, 0), Px(*p, k, 19)) << "one colour a line";
      const bool starts = std::find(c.starts.begin(), c.starts.end(), k) != c.starts.end();
      // A new run may draw the colour it had before, so a change is not demanded where a run
      // starts, only steadiness inside it.
      if (k > 0 && !starts) {
        EXPECT_EQ(Px(*p, k, 0), Px(*p, k - 1, 0)) << "run " << c.run << " line " << k;
      }
    }
  }

  // A slanted line runs from Round(slope) to Round(19 x slope) columns on, one pixel a row.
  TYarnDrawState copy = s;
  auto p = Plain(40, 20, {0, 0, 0, 0});
  YarnDrawRandomStripes(*p, copy, 0, 1, 20, 3, 1.0f);
  int last = 0;
  for (int y = 0; y < 20; ++y) {
    std::vector<int> at;
    for (int x = 0; x < 40; ++x)
      if (Px(*p, x, y)[3] == 255) at.push_back(x);
    ASSERT_EQ(at.size(), 1u) << "row " << y;
    EXPECT_GE(at[0], last);
    last = at[0];
  }
  EXPECT_EQ(Px(*p, 1, 0)[3], 255);
  EXPECT_LE(last, 19);
  EXPECT_GE(last, 18);
}

// Lines drawn one after the other, each over the ones before: what the
// stripes must look like, however they are drawn.
TEST(YarnRoutines, RandomStripesEqualLinesDrawnOneByOne) {
  TYarnDrawState s;
  s.ColourCount = 32;
  for (int i = 0; i < 32; ++i) s.Palette[std::size_t(i)] = YarnTonesOf({std::uint8_t(i * 8), std::uint8_t(i), 128}, 0);
  s.CombinationRows.assign(1, std::vector<int>(32, 1));
  YarnBuildWeightedColors(s, 0);
  for (int width : {7, 37, 500})
    for (float slope : {0.0f, 0.4f, -1.7f, 3.4f, 41.0f, -45.0f, 45.0f, 1000.0f, -3000.5f})
      for (int run : {0, 2}) {
        SCOPED_TRACE("width " + std::to_string(width) + " slope " + std::to_string(slope) + " run " + std::to_string(run));
        // Start column 29 lies beyond the picture 7 wide, and the last start, 29 + 59 = 88, beyond
        // the one 37 wide, so the wrap is used even with slope 0.
        const int x = 29, count = 60, height = 20;
        // Both copies begin with the same generator state: pick draws from replay in the order the
        // routine has to draw from drawn, so the colours agree.
        TYarnDrawState drawn = s, replay = s;
        auto p = Plain(width, 20, {0, 0, 0, 0});
        YarnDrawRandomStripes(*p, drawn, x, count, height, run, slope);
        auto want = Plain(width, 20, {0, 0, 0, 0});
        const auto pick = [&] { return replay.WeightedTones(replay.Random(replay.WeightedCount()))[1]; };
        TYarnColour colour = pick();
        const int from = int(std::nearbyint(double(slope))), to = int(std::nearbyint(19.0 * double(slope)));
        for (int k = 0, c = 0; k < count; ++k) {
          // For run 2, c goes 0, 1, then 2 picks a colour at k = 2 and the step to 3 resets it to
          // 0, so the next picks are at k = 5 and 8. The first run is 2 lines long and later ones
          // 3. With run 0 the test holds before each line, the first included.
          if (c == run) colour = pick();
          if (++c > run) c = 0;
          // Bresenham from (x + k + from, 0) to (x + k + to, height), end point left out.
          int x0 = x + k + from, y0 = 0;
          const int x1 = x + k + to, y1 = height;
          const int dx = std::abs(x1 - x0), dy = y1, sx = x0 < x1 ? 1 : -1;
          int err = dx - dy;
          while (x0 != x1 || y0 != y1) {
            // Row 20 is the height the line aims for, not a row of the picture, and a flat line
            // can still have columns to go there. The remainder is taken twice because % keeps the
            // sign: -3 in width 7 gives -3, then 4.
            if (y0 < 20) std::memcpy(want->GetScanLine(y0) + 4 * (((x0 % width) + width) % width), colour.data(), 4);
            const int e2 = 2 * err;
            if (e2 > -dy) {
              err -= dy;
              x0 += sx;
            }
            if (e2 < dx) {
              err += dx;
              ++y0;
            }
          }
        }
        for (int y = 0; y < 20; ++y)
          ASSERT_EQ(std::memcmp(p->GetScanLine(y), want->GetScanLine(y), std::size_t(width) * 4), 0) << "row " << y;
      }
}

// The generator paints all its blocks of stripes at once, each pixel once:
// the picture and the random sequence after it are those of the blocks drawn
// one after another, also where a steep twist makes every run span the row.
TEST(YarnRoutines, StripeBlocksEqualTheBlocksDrawnOneAfterAnother) {
  TYarnDrawState s;
  s.ColourCount = 3;
  for (int i = 0; i < 3; ++i) s.Palette[std::size_t(i)] = YarnTonesOf({std::uint8_t(60 * i), std::uint8_t(i), 128}, 0);
  // The rows sum to 3, 4, 3 and 3, so the weighted list changes length between blocks, and using
  // the wrong row can also change the random draws.
  s.CombinationRows = {{1, 2, 0}, {0, 1, 3}, {2, 0, 1}, {1, 1, 1}};
  struct TCase {
    // The cases include blocks that pass the right edge (4 blocks of 4 in 9 columns), one-column
    // blocks, and no blocks at all, which must leave the picture and the generator as they were.
    int width, blocks, block, run;
    float slope;
  } cases[] = {{40, 4, 10, 2, 0.4f}, {40, 4, 10, 0, -1.7f}, {37, 3, 1, 1, 45.0f}, {500, 4, 3, 2, -41.0f},
               {9, 4, 4, 3, 3.4f},   {61, 2, 30, 5, 1000.0f}, {7, 0, 2, 1, 2.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE("width " + std::to_string(c.width) + " slope " + std::to_string(c.slope));
    TYarnDrawState one = s, all = s;
    auto want = Plain(c.width, 20, {0, 0, 0, 0});
    auto got = Plain(c.width, 20, {0, 0, 0, 0});
    for (int j = 0; j < c.blocks; ++j) {
      YarnBuildWeightedColors(one, j);
      YarnDrawRandomStripes(*want, one, j * c.block, c.block, 20, c.run, c.slope);
    }
    YarnDrawRandomStripeBlocks(*got, all, c.blocks, c.block, 20, c.run, c.slope);
    for (int y = 0; y < 20; ++y)
      ASSERT_EQ(std::memcmp(got->GetScanLine(y), want->GetScanLine(y), std::size_t(c.width) * 4), 0) << "row " << y;
    // Comparing the next draw finds a routine that took too many or too few numbers, which a
    // matching picture could hide.
    EXPECT_EQ(all.Random(1000000), one.Random(1000000));
    EXPECT_EQ(all.WeightedCount(), one.WeightedCount());
  }
}

TEST(YarnRoutines, SpeckleAndStripesOfAnEmptyListUseTheFirstColour) {
  TYarnDrawState s = ThreeColours();
  // With no weights the list comes out empty, and both routines fall back to tone 1 of palette
  // colour 0. The speckle covers columns 0 to 3 and the stripes 4 to 7.
  s.Weights = {};
  YarnBuildColorCombinations(s, 0);
  YarnBuildWeightedColors(s, 0);
  ASSERT_EQ(s.WeightedCount(), 0);
  auto p = Plain(8, 20, {0, 0, 0, 0});
  YarnDrawSpeckle(*p, s, 0, 4, 4);
  YarnDrawRandomStripes(*p, s, 4, 4, 20, 1, 0.0f);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(Px(*p, x, 7), s.Palette[0][1]) << x;
}

TEST(YarnRoutines, SpeckleSquaresAreAQuarterOfTheCellSize) {
  TYarnDrawState s;
  s.ColourCount = 2;
  s.Palette[0] = YarnTonesOf({10, 128, 128}, 0);
  s.Palette[1] = YarnTonesOf({240, 128, 128}, 0);
  s.CombinationRows.assign(1, {1, 1});
  YarnBuildWeightedColors(s, 0);
  auto p = Plain(30, 20, {0, 0, 0, 0});
  // Twelve columns from column 10, so 10 to 21 are painted and 9 and 22 stay clear. A cell size of
  // 8 / 4 gives squares of 2 pixels, counted from the band's start.
  YarnDrawSpeckle(*p, s, 10, 12, 8);
  for (int y = 0; y < 20; ++y) {
    EXPECT_EQ(Px(*p, 9, y)[3], 0);
    EXPECT_EQ(Px(*p, 22, y)[3], 0);
    // Cell 8 covers 2 x 2 yarn pixels.
    for (int x = 10; x < 22; x += 2) EXPECT_EQ(Px(*p, x, y), Px(*p, x + 1, y));
  }
  for (int y = 0; y < 20; y += 2) EXPECT_EQ(Px(*p, 12, y), Px(*p, 12, y + 1));
}

TEST(YarnRoutines, ColourCombinationsRunEachWeightDownAndBack) {
  TYarnDrawState s;
  s.ColourCount = 2;
  s.Weights[0] = 3;
  s.Weights[1] = 1;
  // Each step is held for 2 rows. Weight 3 runs 3, 2, 1, 2, 3 in 5 steps and weight 1 has 1 step,
  // so (5 + 1) x 2 = 12 rows. While one colour runs, the other keeps its full weight: row 4 is {1,
  // 1}, row 10 is {3, 1}.
  ASSERT_EQ(YarnBuildColorCombinations(s, 2), 12);
  std::vector<int> first;
  for (const auto& row : s.CombinationRows) first.push_back(row[0]);
  EXPECT_EQ(first, (std::vector<int>{3, 3, 2, 2, 1, 1, 2, 2, 3, 3, 3, 3}));
  EXPECT_EQ(s.CombinationRows[4], (std::vector<int>{1, 1}));
  EXPECT_EQ(s.CombinationRows[10], (std::vector<int>{3, 1}));
  EXPECT_EQ(YarnBuildColorCombinations(s, 0), 20);
  EXPECT_EQ(s.CombinationRows[19], (std::vector<int>{3, 1}));

  s.Palette[0] = YarnTonesOf({10, 1, 1}, 0);
  s.Palette[1] = YarnTonesOf({20, 2, 2}, 0);
  // Row 0 is {3, 1}: the list holds colour 0 three times and then colour 1 once, so entry 2 is the
  // last of colour 0.
  YarnBuildWeightedColors(s, 0);
  ASSERT_EQ(s.WeightedCount(), 4);
  EXPECT_EQ(s.WeightedTones(2)[1][0], 10);
  EXPECT_EQ(s.WeightedTones(3)[1][0], 20);
}

TEST(YarnRoutines, IrregularLengthsFitTheWidestPicture) {
  TYarnDrawState s;
  auto p = Plain(1000, 20, {90, 128, 128, 255});
  std::memset(p->GetScanLine(3) + 4 * 999, 200, 1);
  int count = 100;
  // The call replaces both the picture and the count. 50 copies span 1000 + 49 x 900 = 45100 to
  // 1000 + 49 x 1290 = 64210 columns.
  YarnIrregularLengths(p, s, 20, count);
  // 100 copies would be 90100..128710 columns: half as many are drawn again.
  EXPECT_EQ(count, 50);
  ASSERT_TRUE(p);
  EXPECT_GE(p->GetWidth(), 1000 + 49 * 900);
  EXPECT_LE(p->GetWidth(), MaxIrregularYarnWidth);
  EXPECT_EQ(p->GetHeight(), 20);
  EXPECT_EQ(Px(*p, 999, 3)[0], 200) << "the first copy is the picture itself";
  EXPECT_EQ(Px(*p, 1000, 3)[0], 90);

  // Wider than the widest picture: no count fits, the picture stays.
  auto wide = Plain(70000, 1, {90, 128, 128, 255});
  TDibImage* before = wide.get();
  count = 5;
  YarnIrregularLengths(wide, s, 20, count);
  EXPECT_EQ(wide.get(), before);
  EXPECT_EQ(wide->GetWidth(), 70000);
  EXPECT_LT(count, 2);
}

TEST(YarnRoutines, BlendSteps) {
  const TYarnColour from{100, 200, 7, 0}, to{200, 100, 7, 0};
  // 5 of 10 steps is halfway: 100 + 100 x 5 / 10 = 150. Alpha comes out as 255 although both
  // colours have 0, and a total of 0 steps gives the first colour instead of a division by 0.
  EXPECT_EQ(YarnBlendColor(from, to, 5, 10), (TYarnColour{150, 150, 7, 255}));
  EXPECT_EQ(YarnBlendColor(from, to, 10, 10), (TYarnColour{200, 100, 7, 255}));
  EXPECT_EQ(YarnBlendColor(from, to, 0, 10), (TYarnColour{100, 200, 7, 255}));
  EXPECT_EQ(YarnBlendColor(from, to, 3, 0), (TYarnColour{100, 200, 7, 255})) << "a one-column band";
}

TEST(YarnRoutines, GradientBandRunsFromOneColourToTheNext) {
  TYarnDrawState s = ThreeColours();
  auto p = Plain(31, 20, {0, 0, 0, 0});
  // The first byte runs from 100 to 200 over 30 steps, so column 15 is 150. The edge shading of 30
  // goes on top: 150 + 30 in the upper rows, 100 - 30 and 200 + 30 at the two ends of the middle
  // rows.
  YarnDrawGradientBand(*p, s, 0, 31, 20, 0, 2, 0.0f);
  // Middle rows past the start strip: the blend itself.
  EXPECT_EQ(Px(*p, 15, 10)[0], 150);
  EXPECT_EQ(Px(*p, 0, 3)[0], 100) << "top start strip back to the base";
  EXPECT_EQ(Px(*p, 15, 3)[0], 180);
  EXPECT_EQ(Px(*p, 30, 18)[0], 200) << "bottom end strip back to the base";
  EXPECT_EQ(Px(*p, 30, 10)[0], 230);
  EXPECT_EQ(Px(*p, 0, 10)[0], 70);

  auto rows = Plain(4, 20, {0, 0, 0, 0});
  YarnDrawGradientRows(*rows, s, 2, 1, 1, 2, 20);
  // Rows 4 and 5 and rows 15 and 16 lie on either side of the tone changes: 150 + 30, the base
  // 150, then 150 - 30.
  EXPECT_EQ(Px(*rows, 2, 4)[0], 180);
  EXPECT_EQ(Px(*rows, 2, 5)[0], 150);
  EXPECT_EQ(Px(*rows, 2, 15)[0], 150);
  EXPECT_EQ(Px(*rows, 2, 16)[0], 120);
  YarnDrawToneRows(*rows, s, 3, 2, 0, 20);
  EXPECT_EQ(Px(*rows, 3, 0), s.Palette[0][0]);
  EXPECT_EQ(Px(*rows, 0, 10), s.Palette[0][1]) << "wrapped";
  EXPECT_EQ(Px(*rows, 0, 19), s.Palette[0][2]);
}

TEST(YarnRoutines, AverageColour) {
  TYarnDrawState s = ThreeColours();
  auto p = Plain(2, 1, {10, 20, 30, 255});
  std::memcpy(p->GetScanLine(0) + 4, TYarnColour{21, 20, 30, 255}.data(), 4);
  EXPECT_EQ(YarnAverageColor(*p, s, 2, 0), (TLabBytes{16, 20, 30}));  // 15.5 rounds to even
  EXPECT_EQ(s.MeanColour, (TLabBytes{16, 20, 30}));
  EXPECT_EQ(YarnAverageColor(*p, s, 1, 0), (TLabBytes{100, 128, 128})) << "one colour: the colour itself";
  auto empty = Plain(2, 1, {10, 20, 30, 0});
  EXPECT_EQ(YarnAverageColor(*empty, s, 1, 2), (TLabBytes{0, 0, 0}));
}

namespace {

TParamYarnImage TwoColourYarn(std::uint8_t type) {
  TParamYarnImage y;
  InitVirtualYarn(y, cuNm, 1, RGBColor(200, 40, 40), "Coton", 25);
  y.YarnType = type;
  y.Twist = 400;
  y.ColourCount = 2;
  y.Colours[0] = {120, 170, 150, 255};
  y.Colours[1] = {200, 128, 90, 255};
  y.ColourShares[0] = 3;
  y.ColourShares[1] = 2;
  y.Relief = 25;
  y.Roundness = 10;
  y.CheckSize = 4;
  // InitVirtualYarn sets a length variation of 20; 0 takes the random lengths out, so a test can
  // expect an exact width.
  y.IrregularVariation = 0;
  return y;
}

}  // namespace

TEST(VirtualYarnGenerator, EveryKindGivesAnOpaquePictureWithoutBlack) {
  struct TCase {
    std::uint8_t type;
    bool oriented;
    int prewash, variation;
  } cases[] = {{0, false, 0, 0}, {0, false, 30, 20}, {1, false, 0, 0}, {1, true, 0, 10}, {2, false, 0, 0}, {3, false, 20, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type));
    TParamYarnImage y = TwoColourYarn(c.type);
    y.OrientedFibres = c.oriented;
    y.Fadeable = c.prewash > 0;
    y.PreWash = c.prewash;
    y.IrregularVariation = c.variation;
    y.IrregularCount = 4;
    y.SegmentsPerColour = 2;
    y.SegmentLength = 2;
    y.SegmentLengthRange = 3;
    std::shared_ptr<TDibImage> picture;
    GenerateVirtualYarnPicture(y, picture);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->GetHeight(), 20);
    int black = 0, clear = 0;
    for (int row = 0; row < 20; ++row)
      for (int x = 0; x < picture->GetWidth(); ++x) {
        const TYarnColour p = Px(*picture, x, row);
        clear += p[3] != 255;
        black += p[0] == 0 && p[1] == 0 && p[2] == 0;
      }
    EXPECT_EQ(clear, 0);
    EXPECT_EQ(black, 0);
  }
}

TEST(VirtualYarnGenerator, SameRecordSamePicture) {
  TParamYarnImage a = TwoColourYarn(1), b = TwoColourYarn(1);
  std::shared_ptr<TDibImage> pa, pb;
  GenerateVirtualYarnPicture(a, pa);
  GenerateVirtualYarnPicture(b, pb);
  ASSERT_TRUE(pa && pb);
  ASSERT_EQ(pa->GetWidth(), pb->GetWidth());
  for (int row = 0; row < 20; ++row)
    EXPECT_EQ(std::memcmp(pa->GetScanLine(row), pb->GetScanLine(row), std::size_t(pa->GetWidth()) * 4), 0);
}

TEST(VirtualYarnGenerator, SharesAllZeroGiveTheFirstColour) {
  for (std::uint8_t type : {0, 1, 2, 3}) {
    TParamYarnImage y = TwoColourYarn(type);
    y.ColourShares = {};
    y.Roundness = 0;
    std::shared_ptr<TDibImage> picture;
    GenerateVirtualYarnPicture(y, picture);
    ASSERT_TRUE(picture);
    // Scattering mixes only pixels of the one colour.
    for (int x = 0; x < picture->GetWidth(); ++x) ASSERT_EQ(Px(*picture, x, 10), (TYarnColour{120, 170, 150, 255}));
  }
}

TEST(VirtualYarnGenerator, SpeckledWidthFollowsTheCombinationTable) {
  TParamYarnImage y = TwoColourYarn(1);
  // Spacing 2 with shares 3 and 1 gives the 12 rows worked out in the combination test; each takes
  // one block of 99 columns, 1188 in all.
  y.Spacing = 2;
  y.ColourShares[0] = 3;
  y.ColourShares[1] = 1;
  std::shared_ptr<TDibImage> picture;
  GenerateVirtualYarnPicture(y, picture);
  ASSERT_TRUE(picture);
  // Nm 25, density 13, twist 400: turn 12.5, L1 = Round(12 x 20 / (5 sqrt(40) / 13)) = 99.
  EXPECT_EQ(picture->GetWidth(), 12 * 99);
}

TEST(VirtualYarnGenerator, APlainYarnRepeatsItsBandAtIrregularLengths) {
  TParamYarnImage y;
  InitVirtualYarn(y, cuNm, 1, RGBColor(90, 120, 60), "Coton", 25);
  y.Twist = 200;
  ASSERT_EQ(y.IrregularCount, 25);
  ASSERT_EQ(y.IrregularVariation, 20);
  std::shared_ptr<TDibImage> picture;
  GenerateVirtualYarnPicture(y, picture);
  ASSERT_TRUE(picture);
  // 206 columns, then 24 copies of 90 % to 129 % of them.
  EXPECT_GE(picture->GetWidth(), 206 + 24 * 185);
  // 90 % of 206 is 185.4 and 129 % is 265.7, both cut to whole columns, so the width lies between
  // 4646 and 6566.
  EXPECT_LE(picture->GetWidth(), 206 + 24 * 265);
  EXPECT_EQ(y.IrregularCount, 25);
}

TEST(VirtualYarnGenerator, GradientUnitsFarNarrowerThanAColumnEndQuickly) {
  // Hand-made records: units of billionths of a column or less would take a
  // step each to cross the picture, and below 2^-53 columns the position
  // would stop advancing at all.
  struct TCase {
    float count;
    int segmentLength, share;
  } cases[] = {{1e-6f, 0, 3}, {1e-30f, 0, 3}, {1e-6f, 1 << 16, 1000}, {1e-30f, 1 << 16, 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE("count " + std::to_string(c.count) + " segment " + std::to_string(c.segmentLength));
    TParamYarnImage y = TwoColourYarn(3);
    y.Count = c.count;
    // A turn gets shorter as the twist grows (400 gives 12.5 above), so the largest value the
    // field holds helps to make the units extremely narrow.
    y.Twist = INT32_MAX;
    y.SegmentLength = c.segmentLength;
    y.ColourShares[0] = c.share;
    std::shared_ptr<TDibImage> picture;
    // A position that stopped advancing would loop past the test's time limit.
    GenerateVirtualYarnPicture(y, picture);
    ASSERT_TRUE(picture);
    EXPECT_GE(picture->GetWidth(), 1);
    for (int row = 0; row < picture->GetHeight(); ++row)
      for (int x = 0; x < picture->GetWidth(); ++x) ASSERT_EQ(Px(*picture, x, row)[3], 255) << x << ", " << row;
  }
}

namespace {

// FNV-1a over a picture's size and pixels; 0 for none.
std::uint64_t PictureHash(const std::shared_ptr<TDibImage>& p) {
  if (!p || !p->IsValid()) return 0;
  std::uint64_t h = 1469598103934665603ull;
  const auto add = [&](const std::uint8_t* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  // The three ints are hashed as they lie in memory, so the stored hashes hold for 4-byte
  // little-endian ints. With the size included, pictures of the same bytes but another shape are
  // told apart.
  const int size[3] = {p->GetWidth(), p->GetHeight(), p->GetBitCount()};
  add(reinterpret_cast<const std::uint8_t*>(size), sizeof size);
  for (int y = 0; y < p->GetHeight(); ++y) add(p->GetScanLine(y), std::size_t(p->GetWidth()) * 4);
  return h;
}

}  // namespace

// Pictures and colours of yarns of every kind, plain and shiny, taken from
// the generator as it stood before its copies were made row by row and its
// 32-bit picture was shared: any change of a pixel shows. Swapped out, the
// pictures come back from their files the same.
TEST(VirtualYarnBuild, EveryKindBuildsThePicturesAndColoursItAlwaysBuilt) {
  struct TCase {
    std::uint8_t type;
    bool oriented;
    int prewash, variation, count, colours;
    // Plain, then shiny.
    std::uint64_t picture[2];
    // The two one-colour yarns have the same value twice: shininess changes their picture but not
    // their colour.
    TColor colour[2];
  } cases[] = {
      {0, false, 0, 20, 25, 1, {0x6d41f5197e11b269ull, 0x763ca1b9ecd0288aull}, {0x4d4fb6, 0x4d4fb6}},
      {0, false, 0, 20, 25, 2, {0x4e8978d6a56e8c38ull, 0xfff03c76bbcf37cull}, {0x9682bb, 0xab96d1}},
      {0, false, 30, 35, 7, 2, {0xcb0b041127e8640aull, 0xde3a8caa0375108bull}, {0xc4afec, 0xd6c1fe}},
      {1, false, 0, 10, 5, 2, {0xed76ec4b3c6c3d60ull, 0xf881f57164dd2df2ull}, {0x9b87c0, 0xac97d2}},
      {1, true, 20, 20, 25, 2, {0x34494051fca3970dull, 0xd7ab39d8849f15adull}, {0xc5ade2, 0xd5bcf1}},
      {2, false, 0, 0, 25, 2, {0x59029e832c31fb5bull, 0x640986e2146aa04eull}, {0x9682bb, 0xad98d3}},
      {3, false, 20, 0, 25, 2, {0xa00f53831f936a88ull, 0x5ba0078d1c35c65bull}, {0xb9a4dc, 0xcfb9f2}},
      {0, false, 0, 100, 300, 1, {0xc726e266461457e3ull, 0xdb7ebec3ae602b8bull}, {0x4d4fb6, 0x4d4fb6}},
  };
  // Swapping out writes each file safely, which is slow: one case does.
  const auto* swapped = &cases[4];
  for (const bool shiny : {false, true})
    for (const bool compress : {false, true})
      for (const auto& c : cases) {
        // Compressing runs only for the plain build of that one case: 8 plain, 8 shiny and 1
        // swapped out, 17 builds in all.
        if (compress && (shiny || &c != swapped)) continue;
        SCOPED_TRACE("type " + std::to_string(c.type) + " variation " + std::to_string(c.variation) + " shiny " +
                     std::to_string(shiny) + " compress " + std::to_string(compress));
        TParamYarnImage y = TwoColourYarn(c.type);
        y.ColourCount = c.colours;
        y.OrientedFibres = c.oriented;
        y.Fadeable = c.prewash > 0;
        y.PreWash = c.prewash;
        y.IrregularVariation = c.variation;
        y.IrregularCount = c.count;
        y.SegmentsPerColour = 2;
        y.SegmentLength = 2;
        y.SegmentLengthRange = 3;
        const TParamYarnImage stored = y;
        TYarnContext context;
        context.ShinyYarns = shiny;
        context.CompressYarnImages = compress;
        TColor colour = 0;
        ASSERT_TRUE(BuildVirtualYarnImages(y, colour, context));
        std::shared_ptr<TDibImage> picture = y.Picture;
        if (compress) {
          // Swapped out, the record gives up its picture, so the pixels are loaded from the first
          // picture file before the files are deleted.
          ASSERT_FALSE(y.Picture);
          ASSERT_TRUE(LoadYarnPictureFromTempFile(picture, y.PictureFiles[0], false));
          DeleteYarnPictureFiles(y);
        }
        const std::uint64_t hash = PictureHash(picture);
        EXPECT_EQ(hash, c.picture[shiny]);
        // The 32-bit picture stays in memory in both modes and must match, even when y.Picture was
        // released.
        EXPECT_EQ(PictureHash(y.Picture32), hash);
        EXPECT_EQ(colour, c.colour[shiny]);
        EXPECT_EQ(y.IsSplit, false);
        // The generator's adjustments stay on its copy.
        EXPECT_EQ(y.IrregularCount, stored.IrregularCount);
        EXPECT_EQ(y.Relief, stored.Relief);
      }
}
