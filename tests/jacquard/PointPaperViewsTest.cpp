/*
 * Paints point paper views of small hand-built documents into pixel buffers and checks single
 * pixels against the palette greys. Each test fills a document through the fixture helpers, hands
 * the painter a view of a TPixels buffer and reads the result with At. Buffer rows count from the
 * top while design lines count from the bottom.
 */
#include "jacquard/PointPaperViews.h"

#include <gtest/gtest.h>

#include <vector>

#include "JacquardFixture.h"

namespace {

struct TPixels {
  // Data is declared first and so is built before W and H, hence its size comes from the
  // parameters. Zero pixels have no alpha, so a cell left unpainted cannot match a Grey.
  TPixels(int w, int h) : Data(std::size_t(w) * std::size_t(h), 0), W(w), H(h) {}
  TArgbRows Rows() { return TArgbRows{Data.data(), W, W, H}; }
  std::uint32_t At(int x, int y) const { return Data[std::size_t(y) * std::size_t(W) + std::size_t(x)]; }
  std::vector<std::uint32_t> Data;
  int W, H;
};

// Palette entry i of the fixture maps is the grey (i, i, i).
std::uint32_t Grey(int i) { return 0xFF000000u | std::uint32_t(i) << 16 | std::uint32_t(i) << 8 | std::uint32_t(i); }

TEST(PointPaperViewsTest, DesignCellsShowLinesFromTheBottomAndWhiteBeyond) {
  TFabricDocument d;
  jacfix::Design(d, 3, 2, 8);
  jacfix::SetCell(d, 1, 0, 5);  // end 1, bottom line
  jacfix::SetCell(d, 2, 1, 7);  // end 2, top line
  TPixels out(3, 3);
  PaintDesignCells(d, 1, 0, out.Rows());
  // Bottom view row = line 0, starting at end 1; the top row is past the design.
  EXPECT_EQ(out.At(0, 2), Grey(5));
  EXPECT_EQ(out.At(1, 2), Grey(0));
  EXPECT_EQ(out.At(1, 1), Grey(7));
  EXPECT_EQ(out.At(2, 1), ArgbWhite) << "end 3 does not exist";
  EXPECT_EQ(out.At(0, 0), ArgbWhite) << "line 2 does not exist";
}

TEST(PointPaperViewsTest, WarpUseRowsFollowASeparatorLastRowFirst) {
  TFabricDocument d;
  jacfix::Design(d, 4, 2, 3, {0}, {1});
  d.WarpColourUsageMap = jacfix::Map8(4, 3, 16, 3);
  d.WarpColourUsageMap->SetByte(2, 2, 9);  // last row: shown first
  TPixels plain(4, 14), use(4, 14);
  PaintWarpPatternCells(d, 0, false, plain.Rows());
  // Row 10 is the separator and rows 11 to 13 take the three usage rows. Starting at end 1, column
  // 1 is end 2, and column 3 would be end 4, past the last end 3.
  PaintWarpPatternCells(d, 1, true, use.Rows());
  EXPECT_EQ(plain.At(0, 0), Grey(101));
  EXPECT_EQ(plain.At(0, 1), Grey(255));
  EXPECT_EQ(plain.At(0, 10), ArgbWhite);
  EXPECT_EQ(use.At(0, 10), ArgbUseSeparator);
  EXPECT_EQ(use.At(1, 11), Grey(9)) << "end 2 of the last usage row";
  EXPECT_EQ(use.At(0, 11), Grey(3));
  EXPECT_EQ(use.At(3, 11), ArgbWhite) << "past the design's ends";
}

TEST(PointPaperViewsTest, WeftViewAddsTowelColumnsAndTheLinesUseRow) {
  TFabricDocument d;
  jacfix::Design(d, 4, 3, 2, {0, 2});
  d.TowelMode = true;
  d.TowelLayerImage = jacfix::Map8(2, 3, 256, 255);
  d.TowelLayerImage->SetByte(0, 2, 254);  // bottom line: pile zone
  d.TowelLayerImage->SetByte(1, 2, 233);
  d.WeftColourUsageMap = jacfix::Map8(2, 3, 16, 2);
  d.WeftColourUsageMap->SetByte(1, 2, 1);  // bottom line, last column
  // 12 pattern columns, a blank, 2 towel columns and a blank put the first usage column at 12 + 1
  // + 2 + 1 = 16.
  ASSERT_EQ(WeftUseColumn(d), 16);
  TPixels out(18, 3);
  PaintWeftPatternCells(d, 0, true, out.Rows());
  const int bottom = 2;
  EXPECT_EQ(out.At(0, bottom), Grey(200));
  EXPECT_EQ(out.At(1, bottom), Grey(202));
  EXPECT_EQ(out.At(2, bottom), Grey(255));
  EXPECT_EQ(out.At(10, bottom), Grey(230));
  EXPECT_EQ(out.At(12, bottom), ArgbWhite);
  EXPECT_EQ(out.At(13, bottom), Grey(254));
  EXPECT_EQ(out.At(14, bottom), Grey(233));
  EXPECT_EQ(out.At(15, bottom), ArgbWhite);
  EXPECT_EQ(out.At(16, bottom), Grey(1)) << "the last usage column comes first";
  EXPECT_EQ(out.At(17, bottom), Grey(2));
  EXPECT_EQ(out.At(13, 0), Grey(255)) << "the top line is a flat zone";
}

TEST(PointPaperViewsTest, MagnifiedCellsCarryTheGridOnEveryBoundary) {
  std::vector<std::uint32_t> cells = {0xFF111111, 0xFF222222};
  const TArgbRows in{cells.data(), 2, 2, 1};
  // With the grid, cell c has its line at 4c and its colour from 4c + 1 to 4c + 3, and a closing
  // line makes 2 * 4 + 1 = 9 pixels. Without it, pixel 4 already belongs to cell 1.
  TPixels grid(9, 5), plain(8, 4);
  MagnifyCells(in, 4, true, ArgbGridNavy, grid.Rows());
  MagnifyCells(in, 4, false, ArgbGridNavy, plain.Rows());
  for (int x = 0; x < 9; ++x) {
    EXPECT_EQ(grid.At(x, 0), ArgbGridNavy) << x;
    EXPECT_EQ(grid.At(x, 4), ArgbGridNavy) << x;
  }
  for (int y = 0; y < 5; ++y)
    for (int x : {0, 4, 8}) EXPECT_EQ(grid.At(x, y), ArgbGridNavy) << x << "," << y;
  EXPECT_EQ(grid.At(1, 1), 0xFF111111u);
  EXPECT_EQ(grid.At(3, 3), 0xFF111111u);
  EXPECT_EQ(grid.At(5, 2), 0xFF222222u);
  EXPECT_EQ(plain.At(3, 3), 0xFF111111u);
  EXPECT_EQ(plain.At(4, 0), 0xFF222222u);
  EXPECT_EQ(plain.At(7, 3), 0xFF222222u);
}

}  // namespace
