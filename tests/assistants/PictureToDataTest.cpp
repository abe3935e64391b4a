// Drafting and peg plan read from squared pictures drawn in the test.
#include "assistants/PictureToData.h"

#include <gtest/gtest.h>

#include "document/DM.h"
#include "document/FabricDocument.h"

namespace {

// A white grey picture of w x h with the cells (column, row) of size cell painted black.
void SquaredPicture(TZDataBitMap& g, int w, int h, int cell, const std::vector<std::pair<int, int>>& dark) {
  TPalArray ramp(256);
  for (int i = 0; i < 256; ++i) ramp[std::size_t(i)] = TPalEntry{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
  g.Close();
  g.AllocateInMemory(w, h, pf8bit, false, ramp);
  g.FillBytes(255);
  for (auto [c, r] : dark)
    for (int y = r * cell; y < std::min(h, (r + 1) * cell); ++y)
      for (int x = c * cell; x < std::min(w, (c + 1) * cell); ++x) g.Rows()[std::size_t(y)][x] = 20;
}

}  // namespace

TEST(PictureToData, DraftingCellsComeFromThePictureHeightAndTheLowestDarkCellWins) {
  for (bool top : {false, true}) {
    TDM dm{std::make_unique<TFabricDocument>(3)};
    dm.Settings.FirstShaftAtTop = top;
    dm.Doc().Drafting[5] = 2;
    // End 0 on row 15 (the bottom), end 1 on rows 3 and 7, end 31 on row 0; end 5 has no mark.
    TZDataBitMap g;
    SquaredPicture(g, 320, 160, 10, {{0, 15}, {1, 3}, {1, 7}, {31, 0}});
    ASSERT_TRUE(ConvertPictureToDrafting(dm, g, 16));
    const auto& d = dm.Doc();
    EXPECT_EQ(d.ShaftCount, 16);
    EXPECT_EQ(d.DraftingRepeat, 32);
    EXPECT_EQ(d.Drafting[0], top ? 15 : 0);
    EXPECT_EQ(d.Drafting[1], top ? 7 : 8);
    EXPECT_EQ(d.Drafting[31], top ? 0 : 15);
    EXPECT_EQ(d.Drafting[5], 2);
    EXPECT_EQ(d.PegPlan[0].size(), 16u);
    // Repeated past the repeat.
    EXPECT_EQ(d.Drafting[32], d.Drafting[0]);
  }
}

TEST(PictureToData, PegPlanPicksRoundHalfToEvenAndTheTopRowIsTheLastPick) {
  for (bool right : {false, true}) {
    TDM dm{std::make_unique<TFabricDocument>(3)};
    dm.Settings.FirstShaftAtRight = right;
    TZDataBitMap g;
    // 475 / 10 = 47.5 -> 48 picks; the last row of samples lies past the picture and reads its last row.
    SquaredPicture(g, 240, 475, 10, {{0, 0}, {23, 47}, {4, 10}});
    ASSERT_TRUE(ConvertPictureToPegPlan(dm, g, 24));
    const auto& d = dm.Doc();
    EXPECT_EQ(d.ShaftCount, 24);
    ASSERT_EQ(d.PegPlanPicks, 48);
    auto shaft = [right](int j) { return std::size_t(right ? 23 - j : j); };
    EXPECT_EQ(d.PegPlan[47][shaft(0)], 0);
    EXPECT_EQ(d.PegPlan[0][shaft(23)], 0);
    EXPECT_EQ(d.PegPlan[37][shaft(4)], 0);
    // A light pick row raises nothing.
    EXPECT_EQ(d.PegPlan[20], std::vector<std::uint8_t>(24, 1));
  }
}

TEST(PictureToData, APictureTooSmallForACellLeavesTheFabricAlone) {
  TDM dm{std::make_unique<TFabricDocument>(3)};
  const auto shafts = dm.Doc().ShaftCount, repeat = dm.Doc().DraftingRepeat;
  TZDataBitMap g;
  SquaredPicture(g, 40, 10, 1, {});
  EXPECT_FALSE(ConvertPictureToDrafting(dm, g, 16));
  SquaredPicture(g, 10, 40, 1, {});
  EXPECT_FALSE(ConvertPictureToPegPlan(dm, g, 16));
  EXPECT_EQ(dm.Doc().ShaftCount, shafts);
  EXPECT_EQ(dm.Doc().DraftingRepeat, repeat);
}

TEST(PictureToData, ColourAndTwoColourPicturesTurnToGrey) {
  TZDataBitMap rgb;
  rgb.AllocateInMemory(2, 1, pf24bit, false);
  std::uint8_t* row = rgb.Rows()[0];
  // Blue, green, red order: pure red, then white.
  row[0] = 0, row[1] = 0, row[2] = 255, row[3] = 255, row[4] = 255, row[5] = 255;
  TZDataBitMap grey;
  ASSERT_TRUE(PictureToGrey(rgb, grey));
  EXPECT_EQ(grey.Rows()[0][0], 76);
  EXPECT_EQ(grey.Rows()[0][1], 255);
  TZDataBitMap bits;
  bits.AllocateInMemory(8, 1, pf1bit, false, {TPalEntry{0, 0, 0, 0}, TPalEntry{255, 255, 255, 0}});
  bits.Rows()[0][0] = 0x0F;
  ASSERT_TRUE(PictureToGrey(bits, grey));
  EXPECT_EQ(grey.Rows()[0][0], 0);
  EXPECT_EQ(grey.Rows()[0][7], 255);
}
