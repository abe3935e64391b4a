/*
 * Checks the basic operations on cell weaves: shifting, inverting, clearing the selvedges and
 * converting to and from data maps. Rows turns a weave into text, top row first, so that a result
 * can be compared with the strings it was built from.
 */
#include "jacquard/WeaveCells.h"

#include <gtest/gtest.h>

#include "JacquardFixture.h"
#include "imaging/DibImage.h"
#include "jacquard/JacquardDesign.h"

namespace {

std::vector<std::string> Rows(const TDibImage& w) {
  std::vector<std::string> rows;
  for (int y = 0; y < w.GetHeight(); ++y) {
    std::string s;
    // Any byte other than 0 reads as '1', so this text does not tell 255 from other values.
    for (int x = 0; x < w.GetWidth(); ++x) s += w.GetByte(x, y) == 0 ? '0' : '1';
    rows.push_back(s);
  }
  return rows;
}

TEST(WeaveCellsTest, ShiftsWrapAroundAndInversionUndoesItself) {
  const std::vector<std::string> start = {"0111", "1011", "1101", "1111"};
  auto w = jacfix::Weave(start);
  ShiftWeaveHorizontal(*w, 1);
  EXPECT_EQ(Rows(*w)[0], "1011");
  // With the shift above this makes four, the width of the weave, which brings every column home.
  for (int i = 0; i < 3; ++i) ShiftWeaveHorizontal(*w, 1);
  EXPECT_EQ(Rows(*w), start);
  ShiftWeaveVertical(*w, -1);
  EXPECT_EQ(Rows(*w)[0], "1011") << "up: row 1 comes to the top";
  EXPECT_EQ(Rows(*w)[3], "0111");
  ShiftWeaveVertical(*w, 1);
  EXPECT_EQ(Rows(*w), start);
  InvertCellWeave(*w);
  EXPECT_EQ(Rows(*w)[0], "1000");
  InvertCellWeave(*w);
  EXPECT_EQ(Rows(*w), start);
  auto fond = SolidCellWeave(255);
  ASSERT_TRUE(fond);
  EXPECT_EQ(fond->GetWidth(), 1);
  EXPECT_EQ(fond->GetByte(0, 0), 255);
}

TEST(WeaveCellsTest, DeletingAllSelvedgesAlsoEmptiesTheirMap) {
  TFabricDocument d;
  d.SelvedgeWeaves[2] = jacfix::Weave({"01", "10"});
  d.FinalSelvedgeMap = jacfix::Map8(2, 8, 256, 0);
  ASSERT_TRUE(DeleteAllSelvedgeWeaves(d));
  EXPECT_FALSE(WeaveInUse(d.SelvedgeWeaves[2]));
  EXPECT_TRUE(d.SelvedgeWeaves[2]) << "the object is kept, its picture released";
  EXPECT_FALSE(d.FinalSelvedgeMap->Allocated());
  // Nothing is in use any more, so a second call reports that it deleted nothing.
  EXPECT_FALSE(DeleteAllSelvedgeWeaves(d));
}

TEST(WeaveCellsTest, MapsAndWeavesConvertBothWays) {
  auto w = jacfix::Weave({"011", "110"});
  auto map = WeaveToMap(w.get());
  ASSERT_EQ(map->Width(), 3);
  EXPECT_EQ(map->GetByte(2, 1), 0);
  auto back = WeaveFromMap(*map);
  EXPECT_EQ(Rows(*back), Rows(*w));
  // No weave gives an empty map, not a null pointer.
  EXPECT_EQ(WeaveToMap(nullptr)->Width(), 0);
}

}  // namespace
