#include <gtest/gtest.h>

#include "JacquardFixture.h"
#include "imaging/DibImage.h"
#include "jacquard/ShadedWeave.h"

namespace {

using namespace jacfix;

// Restores the level method after a test that switches to the threshold pattern.
struct ShadedWeaveTest : ::testing::Test {
  ~ShadedWeaveTest() override { ShadedMethodSmooth = false; }
};

const std::vector<std::string> Satin5 = {"01111", "11011", "11110", "10111", "11101"};

// Cells of one level of a horizontal shaded weave, rows from the top.
std::vector<std::string> Level(const TShadedWeave& s, int level) {
  std::vector<std::string> rows;
  for (int y = 0; y < s.Height; ++y) {
    std::string row;
    for (int x = 0; x < s.Width; ++x) row += s.LevelImage->GetByte(level * s.Width + x, y) == 0 ? '0' : '1';
    rows.push_back(row);
  }
  return rows;
}

int RowsDiffering(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  int n = 0;
  for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

TEST_F(ShadedWeaveTest, SpreadOrderTakesEvenRowsFirst) {
  const struct {
    int Count;
    std::vector<std::int32_t> Expected;
  } cases[] = {{8, {0, 2, 4, 6, 1, 3, 5, 7}}, {5, {0, 2, 4, 1, 3}}, {4, {0, 2, 1, 3}}, {1, {0}}};
  for (const auto& c : cases) {
    std::vector<std::int32_t> seq{9, 9};
    SpreadOrder(seq, c.Count);
    EXPECT_EQ(seq, c.Expected) << c.Count;
  }
}

TEST_F(ShadedWeaveTest, SatinLevelsRunFromTheSatinToTheLastLevel) {
  TShadedWeave s;
  s.Build(*Weave(Satin5));
  ASSERT_EQ(s.LevelCount, 16);
  EXPECT_EQ(Level(s, 0), Satin5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) {
      // GetPoint reads rows from the bottom
      EXPECT_EQ(s.GetPoint(x, y, 255) == 0, Satin5[std::size_t(4 - y)][std::size_t(x)] == '0') << x << "," << y;
      EXPECT_EQ(s.GetPoint(x, y, 0), s.LevelImage->GetByte(15 * 5 + x, 4 - y));
    }
  // Each of the first h levels lengthens the floats of one row by one cell.
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(RowsDiffering(Level(s, i), Level(s, i - 1)), 1) << i;
  // Row order from the bottom: 0 2 4 1 3, so level 1 changes the bottom row.
  EXPECT_EQ(Level(s, 1)[4], "11100");
  // Level h + 1 comes back to the bottom row and extends its float by two.
  EXPECT_EQ(Level(s, 6)[4], "01100");
  EXPECT_EQ(RowsDiffering(Level(s, 6), Level(s, 5)), 1);
}

TEST_F(ShadedWeaveTest, VerticalLevelsAddRunsBelowEachColumnsFirstWarpPoint) {
  TShadedWeave s;
  s.Vertical = true;
  s.Build(*Weave({"011", "101", "110"}));
  ASSERT_EQ(s.LevelCount, 4);
  ASSERT_EQ(s.LevelImage->GetHeight(), 12);
  auto level = [&](int j) {
    std::vector<std::string> rows;
    for (int y = 0; y < 3; ++y) {
      std::string row;
      for (int x = 0; x < 3; ++x) row += s.LevelImage->GetByte(x, j * 3 + y) == 0 ? '0' : '1';
      rows.push_back(row);
    }
    return rows;
  };
  // Worked by hand from the run table: level 1 has no run, level 2 one cell
  // in column 1, level 3 one cell in every column.
  EXPECT_EQ(level(0), (std::vector<std::string>{"011", "101", "110"}));
  EXPECT_EQ(level(1), (std::vector<std::string>{"011", "101", "110"}));
  EXPECT_EQ(level(2), (std::vector<std::string>{"011", "101", "100"}));
  EXPECT_EQ(level(3), (std::vector<std::string>{"010", "001", "100"}));
  EXPECT_EQ(s.GetPoint(2, 0, 0), 0) << "black reads the last level, rows from the top";
}

TEST_F(ShadedWeaveTest, VerticalLevelsOfANonSquareWeaveTileItSquareFirst) {
  TShadedWeave s;
  s.Vertical = true;
  s.Build(*Weave({"011", "101", "110", "111"}));
  EXPECT_TRUE(s.Vertical);
  EXPECT_EQ(s.Width, 12);
  EXPECT_EQ(s.Height, 12);
  EXPECT_EQ(s.LevelCount, 10 * 12 + 1);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) EXPECT_EQ(s.GetPoint(x, y, 255), (x % 3 == y % 4 && y % 4 < 3) ? 0 : 255);
  for (int g = 0; g < 256; g += 5) (void)s.GetPoint(11, 11, std::uint8_t(g));
}

TEST_F(ShadedWeaveTest, ANonSquareWeaveWhoseSquareWouldPass256TakesLevelsSideBySide) {
  // 17 x 16: the square side would be 272
  std::vector<std::string> rows(16, std::string(17, '1'));
  for (int y = 0; y < 16; ++y) rows[std::size_t(y)][std::size_t(y)] = '0';
  TShadedWeave s;
  s.Vertical = true;
  s.Build(*Weave(rows));
  EXPECT_FALSE(s.Vertical);
  EXPECT_EQ(s.Width, 17);
  EXPECT_EQ(s.Height, 16);
  EXPECT_EQ(s.LevelCount, 15 * 17 + 1);
  EXPECT_EQ(s.LevelImage->GetWidth(), s.LevelCount * 17);
  EXPECT_EQ(Level(s, 0), rows);
}

TEST_F(ShadedWeaveTest, WeavesWhoseLevelsWouldPassTheLimitAreRefusedWithoutLevels) {
  // Twills of these sizes, one warp point a pick; the level picture grows with
  // the cube of the side (1100 ends side by side: 1.3 GB).
  auto twill = [](int w, int h) {
    std::vector<std::string> rows(std::size_t(h), std::string(std::size_t(w), '1'));
    for (int y = 0; y < h; ++y) rows[std::size_t(y)][std::size_t(y % w)] = '0';
    return Weave(rows);
  };
  const struct {
    int W, H;
    bool Vertical, Fits;
  } cases[] = {{1100, 1, false, false}, {1400, 2, false, false}, {200, 200, true, false}, {100, 100, true, true},
               {17, 16, true, true},    {160, 1, false, true}};
  for (const auto& c : cases) {
    const auto weave = twill(c.W, c.H);
    EXPECT_EQ(ShadedWeaveFits(*weave, c.Vertical), c.Fits) << c.W << " x " << c.H;
    if (c.Fits) continue;
    TShadedWeave s;
    s.Vertical = c.Vertical;
    EXPECT_FALSE(s.Build(*weave)) << c.W << " x " << c.H;
    EXPECT_EQ(s.LevelCount, 0);
    EXPECT_EQ(s.GetPoint(0, 0, 0), 255);
    // The threshold pattern has no level picture: it takes any weave.
    ShadedMethodSmooth = true;
    EXPECT_TRUE(ShadedWeaveFits(*weave, c.Vertical));
    ShadedMethodSmooth = false;
  }
}

TEST_F(ShadedWeaveTest, OneEndWeavesKeepTheBaseWeaveInEveryMethod) {
  const auto weave = Weave({"0", "1"});
  for (int method = 0; method < 3; ++method) {
    ShadedMethodSmooth = method == 2;
    TShadedWeave s;
    s.Vertical = method == 1;
    s.Build(*weave);
    // vertical levels read rows from the top, the others from the bottom
    const int warpRow = method == 1 ? 0 : 1;
    for (int grey : {0, 128, 255}) {
      EXPECT_EQ(s.GetPoint(0, warpRow, std::uint8_t(grey)), 0) << "the warp point stays, method " << method << " grey " << grey;
      EXPECT_EQ(s.GetPoint(0, 1 - warpRow, std::uint8_t(grey)), 255) << "method " << method << " grey " << grey;
    }
  }
}

TEST_F(ShadedWeaveTest, ThresholdsFallLinearlyToTheRightOfAWarpPoint) {
  ShadedMethodSmooth = true;
  TShadedWeave s;
  s.Build(*Weave({"0111", "1111", "1111", "1111"}));
  // the weave's top row is row 3 from the bottom
  EXPECT_EQ(s.GetPoint(0, 3, 255), 0) << "a warp point stays up at 255";
  // one cell right: (4 - 1 - 1) / 3 x 256 = 170.67
  EXPECT_EQ(s.GetPoint(1, 3, 170), 0);
  EXPECT_EQ(s.GetPoint(1, 3, 171), 255);
  EXPECT_EQ(s.GetPoint(3, 3, 0), 255) << "the last cell's threshold is 0";
  EXPECT_EQ(s.GetPoint(0, 2, 0), 255) << "rows without a warp point stay weft up";
}

TEST_F(ShadedWeaveTest, ScaleDataBitmapBlocksCopiesEachPixelIntoABlock) {
  auto source = Map8(2, 2, 4, 0);
  source->SetByte(0, 0, 1);
  source->SetByte(1, 0, 2);
  source->SetByte(0, 1, 3);
  std::shared_ptr<TZDataBitMap> target;
  ScaleDataBitmapBlocks(*source, target, 2, 3);
  ASSERT_TRUE(target);
  ASSERT_EQ(target->Width(), 4);
  ASSERT_EQ(target->Height(), 6);
  EXPECT_EQ(target->ColorCount(), 4);
  const char* expected[] = {"1122", "1122", "1122", "3300", "3300", "3300"};
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(target->GetByte(x, y), expected[y][x] - '0') << x << "," << y;
}

}  // namespace
