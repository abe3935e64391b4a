/*
 * Checks the care symbols and barcodes that a fabric stores for its colourways. The values travel
 * from the document into rows of text, are edited there, and are written back by WriteCareRows or
 * WriteBarCodes; ColourwayCount decides how many slots take part.
 */
#include "catalogue/CareCodes.h"

#include <gtest/gtest.h>

#include "document/FabricDocument.h"

namespace {

TEST(CareCodes, SymbolListsHaveTheirSizesAndNames) {
  const std::size_t sizes[] = {12, 3, 4, 9, 3};
  for (int k = 0; k < CareKinds; ++k) EXPECT_EQ(CareSymbolNames(k).size(), sizes[k]) << k;
  EXPECT_EQ(CareSymbolNames(0)[2], "60\u00b0 C coloured wash");
  EXPECT_EQ(CareSymbolNames(3)[8], "Do not wet clean ");
  // The kinds run from 0 to 4; an index past them gives an empty list.
  EXPECT_TRUE(CareSymbolNames(5).empty());
}

TEST(CareCodes, ApplyToAllCopiesTheFirstColourwayAndOneColourwayStaysAsIs) {
  TFabricDocument d(7);
  d.ColourwayCount = 3;
  d.ColourwayCareCodes[0] = {4, 1, 2, 3, 1};
  // Colourway 1 is left as constructed and colourway 2 holds other codes, so both a fresh and a
  // filled row must be overwritten by row 0.
  d.ColourwayCareCodes[2] = {9, 9, 9, 9, 9};
  auto rows = CareRowsOf(d);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][0], "4");
  ApplyCareToAll(rows);
  WriteCareRows(d, rows);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(d.ColourwayCareCodes[i], (std::array<std::uint8_t, 5>{4, 1, 2, 3, 1})) << i;
  d.ColourwayCount = 1;
  d.ColourwayCareCodes[0] = {2, 0, 0, 0, 0};
  rows = CareRowsOf(d);
  ApplyCareToAll(rows);
  EXPECT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "2");
}

TEST(CareCodes, IndicesBeyondTheListsStayAndBadCellsKeepTheStoredValue) {
  TFabricDocument d(7);
  d.ColourwayCount = 1;
  d.ColourwayCareCodes[0] = {20, 1, 1, 1, 1};
  auto rows = CareRowsOf(d);
  // An empty cell and 300, which does not fit in a byte, leave the stored 1 in place, while 2 is
  // written. The 20 lies beyond the 12 names of its list and still survives the round trip.
  rows[0][1] = "";
  rows[0][2] = "300";
  rows[0][3] = "2";
  WriteCareRows(d, rows);
  EXPECT_EQ(d.ColourwayCareCodes[0], (std::array<std::uint8_t, 5>{20, 1, 1, 2, 1}));
}

TEST(BarCodes, EachColourwayKeepsItsTextAndAnEmptyCellStoresEmpty) {
  TFabricDocument d(7);
  d.ColourwayCount = 2;
  d.ColourwayBarcodes[0] = "3012345678905";
  d.ColourwayBarcodes[1] = "ABC";
  // With ColourwayCount 2 this third slot is neither read nor overwritten.
  d.ColourwayBarcodes[2] = "beyond";
  auto codes = BarCodesOf(d);
  EXPECT_EQ(codes, (std::vector<std::string>{"3012345678905", "ABC"}));
  codes[1].clear();
  WriteBarCodes(d, codes);
  EXPECT_EQ(d.ColourwayBarcodes[1], "");
  EXPECT_EQ(d.ColourwayBarcodes[2], "beyond");
}

}  // namespace
