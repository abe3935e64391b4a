/*
 * Checks clipping, mirroring, quarter turns and outline tracing on rasters small enough to work
 * out by hand. The letter cases go through text: Fill turns rows of characters into an 8-bit
 * raster, the called function changes it or writes a second one, and Cells turns the result back
 * into rows to compare. The packed and two-band cases set row bytes directly instead.
 */
#include <gtest/gtest.h>

#include "imaging/GridTransforms.h"
#include "imaging/OutlineTracing.h"
#include "imaging/RectClip.h"
#include "imaging/ZDataBitMap.h"

namespace {

// Cells given as rows of text; '#' and digits are inside.
void Fill(TZDataBitMap& m, const std::vector<std::string>& rows) {
  // The first row sets the width, so there must be at least one row and none longer than the
  // first. A cell keeps its character's own code, so each letter can be followed to its new place.
  m.AllocateDataInMemory(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), 1, dt8bit, false);
  for (std::size_t y = 0; y < rows.size(); ++y)
    for (std::size_t x = 0; x < rows[y].size(); ++x)
      m.SetByte(static_cast<int>(x), static_cast<int>(y), rows[y][x] == '.' ? 0 : static_cast<std::uint8_t>(rows[y][x]));
}

std::vector<std::string> Cells(const TZDataBitMap& m) {
  std::vector<std::string> out;
  for (int y = 0; y < m.DataHeight(); ++y) {
    std::string row;
    for (int x = 0; x < m.DataWidth(); ++x) row += m.GetByte(x, y) ? static_cast<char>(m.GetByte(x, y)) : '.';
    out.push_back(row);
  }
  return out;
}

TEST(RectClip, InclusiveRectanglesOfOnePixelAreNotEmpty) {
  TZDataBitMap m;
  m.AllocateDataInMemory(10, 5, 1, dt8bit, false);
  // Right and bottom edges belong to the rectangle, so 3, 2, 3, 2 is one pixel. A refused
  // rectangle still comes back clamped: 11..14 against a width of 10 turns into 11..9, with left
  // past right.
  struct {
    TRect in, out;
    bool ok;
  } cases[] = {{{3, 2, 3, 2}, {3, 2, 3, 2}, true},    {{0, 0, 9, 0}, {0, 0, 9, 0}, true},
               {{-4, -1, 20, 9}, {0, 0, 9, 4}, true}, {{11, 0, 14, 3}, {11, 0, 9, 3}, false},
               {{5, 3, 4, 4}, {5, 3, 4, 4}, false}};
  for (auto& c : cases) {
    TRect r = c.in;
    EXPECT_EQ(ClipRectToBitmap(m, r), c.ok);
    EXPECT_EQ(r, c.out);
    r = c.in;
    EXPECT_EQ(ClipRectToDataBitmap(m, r), c.ok);
  }
  // The sub-rectangle is inclusive too, 3 x 3 cells, and the results count from its own corner:
  // 0..2, not 2..4.
  m.SetSubRect({2, 1, 4, 3});
  TRect r{0, 0, 100, 100}, data;
  EXPECT_TRUE(ClipRectToDataBitmap(m, r));
  EXPECT_EQ(r, (TRect{0, 0, 2, 2}));
  GetDataRect(m, data);
  EXPECT_EQ(data, (TRect{0, 0, 2, 2}));
  TRect reversed{5, 7, 1, 2};
  NormalizeRectOrder(reversed);
  EXPECT_EQ(reversed, (TRect{1, 2, 5, 7}));
}

TEST(GridTransforms, MirrorsExchangeCellsAndTwiceRestore) {
  TZDataBitMap m;
  Fill(m, {"ab.", "..c"});
  MirrorDataBitmap(m, true, false);
  EXPECT_EQ(Cells(m), (std::vector<std::string>{".ba", "c.."}));
  MirrorDataBitmap(m, false, true);
  EXPECT_EQ(Cells(m), (std::vector<std::string>{"c..", ".ba"}));
  MirrorDataBitmap(m, true, true);
  EXPECT_EQ(Cells(m), (std::vector<std::string>{"ab.", "..c"}));
  // A raster one column wide is its own mirror.
  TZDataBitMap column;
  Fill(column, {"a", "b"});
  MirrorDataBitmap(column, true, false);
  EXPECT_EQ(Cells(column), (std::vector<std::string>{"a", "b"}));
}

TEST(GridTransforms, MirrorsPackedAndMultiBandPixels) {
  TZDataBitMap bits;
  bits.AllocateDataInMemory(8, 1, 1, dt1bit, false);
  bits.Rows()[0][0] = 0b11010010;
  MirrorDataBitmap(bits, true, false);
  EXPECT_EQ(bits.Rows()[0][0], 0b01001011);
  MirrorDataBitmap(bits, true, false);
  EXPECT_EQ(bits.Rows()[0][0], 0b11010010);
  TZDataBitMap words;
  words.AllocateDataInMemory(3, 1, 2, dtWord, false);
  auto* w = reinterpret_cast<std::uint16_t*>(words.Rows()[0]);
  // The pixels are (1, 2), (3, 4) and (5, 6). They change places whole, so the two bands inside a
  // pixel stay in order.
  for (int i = 0; i < 6; ++i) w[i] = static_cast<std::uint16_t>(i + 1);
  MirrorDataBitmap(words, true, false);
  EXPECT_EQ((std::vector<int>{w[0], w[1], w[2], w[3], w[4], w[5]}), (std::vector<int>{5, 6, 3, 4, 1, 2}));
}

TEST(GridTransforms, QuarterTurnsMoveTopLeftToTheRightCorner) {
  TZDataBitMap src, cw, ccw;
  Fill(src, {"abc", "def"});
  RotateDataBitmap90(true, src, cw);
  EXPECT_EQ(Cells(cw), (std::vector<std::string>{"da", "eb", "fc"}));
  RotateDataBitmap90(false, src, ccw);
  EXPECT_EQ(Cells(ccw), (std::vector<std::string>{"cf", "be", "ad"}));
  // Packed: a 1-bit 3 x 2 raster, top-left set.
  TZDataBitMap bits, turned;
  bits.AllocateDataInMemory(3, 2, 1, dt1bit, false);
  bits.FillBytes(0);
  // The high bit is the leftmost pixel. Turned clockwise, (x, y) goes to (height - 1 - y, x), so
  // (0, 0) lands on (1, 0).
  bits.Rows()[0][0] = 0x80;
  RotateDataBitmap90(true, bits, turned);
  EXPECT_EQ(turned.DataWidth(), 2);
  EXPECT_EQ(turned.DataHeight(), 3);
  EXPECT_EQ(turned.GetPixel(1, 0)[0], 1);
  EXPECT_EQ(turned.GetPixel(0, 0)[0], 0);
  EXPECT_EQ(turned.GetPixel(1, 2)[0], 0);
}

TEST(OutlineTracing, OutlinesOfCellsRunsCornersAndHoles) {
  // Points are cell corners plus the offset, and a straight run gives just its two ends. Outer
  // outlines run clockwise on screen, the hole the other way, and cells that touch only at a
  // corner get separate outlines.
  struct {
    std::vector<std::string> cells;
    TPoint offset;
    TPoint2DArray outlines;
  } cases[] = {
      {{"#"}, {10, 20}, {{{10, 20}, {11, 20}, {11, 21}, {10, 21}}}},
      {{"###"}, {0, 0}, {{{0, 0}, {3, 0}, {3, 1}, {0, 1}}}},
      {{"#.", ".#"}, {0, 0}, {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{1, 1}, {2, 1}, {2, 2}, {1, 2}}}},
      {{"#", "#"}, {0, 0}, {{{0, 0}, {1, 0}, {1, 2}, {0, 2}}}},
      {{"###", "#.#", "###"},
       {0, 0},
       {{{0, 0}, {3, 0}, {3, 3}, {0, 3}}, {{2, 1}, {1, 1}, {1, 2}, {2, 2}}}},
      {{"..", ".."}, {0, 0}, {}},
      {{"##.", ".##"}, {0, 0}, {{{0, 0}, {2, 0}, {2, 1}, {3, 1}, {3, 2}, {1, 2}, {1, 1}, {0, 1}}}},
  };
  for (auto& c : cases) {
    TZDataBitMap m;
    Fill(m, c.cells);
    TPoint2DArray got;
    TraceOutlines(m, c.offset, got);
    EXPECT_EQ(got, c.outlines) << c.cells[0];
  }
  TZDataBitMap empty;
  // Starts with an old point, to show that tracing an unallocated raster clears the result.
  TPoint2DArray got = {{{1, 1}}};
  TraceOutlines(empty, {}, got);
  EXPECT_TRUE(got.empty());
}

}  // namespace
