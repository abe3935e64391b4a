#include "production/CreelTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

const TCreelSpindle* Carrying(const std::vector<TCreelSpindle>& s, int end) {
  auto it = std::find_if(s.begin(), s.end(), [end](const TCreelSpindle& x) { return x.End == end; });
  return it == s.end() ? nullptr : &*it;
}

TEST(CreelTable, SuggestsTheMostWholeRepeatsThatFit) {
  struct Case {
    int capacity, repeat, suggested;
  } cases[] = {{640, 150, 600}, {640, 700, 0}, {640, 640, 640}, {640, 0, 0}, {640, -3, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(CreelSuggestedCount(c.capacity, c.repeat), c.suggested) << c.capacity << " " << c.repeat;
  EXPECT_EQ(CreelColumns(640), 40);
  // A typed count gets enough columns for all its spindles, and no spare one.
  EXPECT_EQ(CreelColumnsFor(640), 40);
  EXPECT_EQ(CreelColumnsFor(641), 41);
  EXPECT_EQ(CreelColumnsFor(0), 0);
}

TEST(CreelTable, SidesStartAtTheOuterColumnsInSpindleOrder) {
  const auto s = PlaceCreelSpindles(40, 600);
  ASSERT_EQ(s.size(), 600u);
  // Second side: spindle 0 carries end 299 in the bottom row of column 1, spindle 1 end 298 in row 16.
  const TCreelSpindle* first = Carrying(s, 299);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Row, 20);
  EXPECT_EQ(first->Column, 1);
  EXPECT_EQ(Carrying(s, 298)->Row, 16);
  EXPECT_EQ(Carrying(s, 292)->Row, 13);
  EXPECT_EQ(Carrying(s, 291)->Column, 2);
  // First side: end 300 at the top of the mirrored order in column 39.
  EXPECT_EQ(Carrying(s, 300)->Row, 0);
  EXPECT_EQ(Carrying(s, 300)->Column, 39);
  EXPECT_EQ(Carrying(s, 301)->Row, 4);
  EXPECT_EQ(Carrying(s, 308)->Column, 38);
  // Every cell is used once.
  std::set<std::pair<int, int>> cells;
  for (const auto& x : s) {
    EXPECT_TRUE((x.Row >= 0 && x.Row <= 7) || (x.Row >= 13 && x.Row <= 20));
    EXPECT_TRUE(cells.insert({x.Row, x.Column}).second);
  }
}

TEST(CreelTable, OddAndOversizedCountsStayOnTheCreel) {
  EXPECT_EQ(PlaceCreelSpindles(40, 601).size(), 600u);
  // More spindles than the creel holds fill it and no more.
  const auto full = PlaceCreelSpindles(2, 1000);
  ASSERT_EQ(full.size(), 32u);
  for (const auto& x : full) {
    EXPECT_GE(x.Column, 0);
    EXPECT_LE(x.Column, 2);
  }
  EXPECT_TRUE(PlaceCreelSpindles(0, 10).empty());
  EXPECT_TRUE(PlaceCreelSpindles(40, -5).empty());
}

TEST(CreelTable, CreelFileRoundTripsAndRefusesDamage) {
  TCreelSheet sheet{CreelRows, 3, {}};
  sheet.Cells.resize(CreelRows * 3);
  sheet.Cells[5] = {"A", 0x0000FF};
  sheet.Cells[40] = {"Nom de la chaîne", 0xE9E9E9};
  const auto bytes = WriteCreelSheet(sheet);
  const auto back = ReadCreelSheet(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Columns, 3);
  EXPECT_EQ(back->Cells[5].Text, "A");
  EXPECT_EQ(back->Cells[5].Colour, 0x0000FFu);
  EXPECT_EQ(back->Cells[40].Text, "Nom de la chaîne");
  // Cut short at every length, or with bytes after the end: refused.
  for (std::size_t n = 0; n < bytes.size(); ++n)
    EXPECT_FALSE(ReadCreelSheet({bytes.begin(), bytes.begin() + std::ptrdiff_t(n)})) << n;
  auto longer = bytes;
  longer.push_back(0);
  EXPECT_FALSE(ReadCreelSheet(longer));
  auto huge = bytes;
  huge[8] = 0xFF, huge[9] = 0xFF, huge[10] = 0xFF, huge[11] = 0x7F;
  EXPECT_FALSE(ReadCreelSheet(huge));
}

}  // namespace
