/*
 * Checks the lattage queries and edits of TJacquardDesign, together with the card palettes and the
 * clearing of the card. The tests build a small design in the document, often change single strip
 * bytes through d, and then query design, which works on the same document through dm. The strips
 * hold warp codes from 100 and lat codes from 200, with 255 for an empty slot, while the queries
 * return the codes without that offset. Lines count from the bottom, strip rows from the top.
 */
#include "jacquard/JacquardDesign.h"

#include <gtest/gtest.h>

#include "JacquardFixture.h"
#include "platform/UserInterface.h"

namespace {

using namespace jacfix;

// dm is declared before design and d because both are built from it.
struct JacquardDesignTest : ::testing::Test {
  TScopedScriptedUI ui;
  TDM dm{std::make_unique<TFabricDocument>(7)};
  TJacquardDesign design{dm};
  TFabricDocument& d = dm.Doc();
};

TEST_F(JacquardDesignTest, ATenLatRowHasNoTerminatorAndCountsTen) {
  Design(d, 4, 3, 2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  // With all ten lat columns full there is no 255 to stop at, so the count must end at column 10,
  // which holds the density code 230.
  EXPECT_EQ(design.GetLatCount(0), 10);
  EXPECT_EQ(design.GetLatCode(0, 9), 9);
  EXPECT_EQ(design.GetLineDensityCode(0), 230);
  EXPECT_EQ(design.GetLineSelvedgeCode(0), 230);
}

TEST_F(JacquardDesignTest, LatCodeCountIsOnePastTheLargestCode) {
  Design(d, 4, 3, 2, {0});
  // Byte 203 is lat code 3, so the count is 4 even though codes 1 and 2 do not occur. The 230 in
  // the last two columns must not be taken for a lat.
  d.DesignPickStrip->SetByte(1, 1, 203);
  EXPECT_EQ(design.GetLatCodeCount(), 4);
  d.DesignPickStrip->FillBytes(255);
  EXPECT_EQ(design.GetLatCodeCount(), 0);
  d.DesignPickStrip.reset();
  EXPECT_EQ(design.GetLatCount(0), 0);
}

TEST_F(JacquardDesignTest, WarpCodesEndAtTheFirstEmptyRow) {
  Design(d, 3, 2, 2, {0}, {2, 5});
  // The end holds 102 and 105, then 255 in row 2, which closes the list.
  EXPECT_EQ(design.GetWarpCodeCount(1), 2);
  EXPECT_EQ(design.GetWarpCode(1, 1), 5);
  d.DesignEndStrip.reset();
  EXPECT_EQ(design.GetWarpCodeCount(1), 0);
}

TEST_F(JacquardDesignTest, UniformLattageNeedsEveryEndAndLineAlike) {
  Design(d, 3, 4, 2, {0, 1}, {0, 1});
  EXPECT_TRUE(design.IsUniformLattage());
  d.DesignEndStrip->SetByte(2, 2, 102);
  EXPECT_FALSE(design.IsUniformLattage()) << "an end with an extra warp code";
  // Puts the end back as it was, so that the next failure can come from the weft strip alone.
  d.DesignEndStrip->SetByte(2, 2, 255);
  d.DesignPickStrip->SetByte(1, 0, 202);
  EXPECT_FALSE(design.IsUniformLattage()) << "the top line differs from the bottom line";
}

TEST_F(JacquardDesignTest, RemovingAMarkedLatShiftsThePatternAndTheLatTable) {
  Design(d, 2, 3, 2, {0, 1, 2});
  design.LatRemovalMask[1] = true;
  design.RemoveMarkedLats(1, 1);
  const int row = 3 - 1 - 1;
  EXPECT_EQ(d.DesignPickStrip->GetByte(0, row), 200);
  EXPECT_EQ(d.DesignPickStrip->GetByte(1, row), 202);
  EXPECT_EQ(d.DesignPickStrip->GetByte(2, row), 255);
  EXPECT_EQ(d.DesignPickStrip->GetByte(10, row), 230) << "the density column is not touched";
  EXPECT_EQ(d.LatTable[1], (std::vector<std::int32_t>{0, 2}));
  EXPECT_EQ(d.LatTable[0], (std::vector<std::int32_t>{0, 1, 2})) << "lines outside the range keep their lats";
  design.RemoveMarkedLats(2, 1);
  EXPECT_EQ(d.LatTable[2].size(), 3u);
}

TEST_F(JacquardDesignTest, RemovingAMarkedLatMovesThePileEndsOfTheLatsAfterIt) {
  Design(d, 2, 2, 2, {0, 1, 2, 3});
  d.TowelMode = true;
  d.TowelLayerImage = Map8(2, 2, 256, 255);
  // Pile ends on lats 2 and 3 of line 1, on lat 1 of line 0.
  d.TowelLayerRows.assign(2, {});
  // The second index is the slot of the lat in its line, so the marks have to shift with the lats:
  // 0, 0, 1, 1 becomes 0, 1, 1, 0 once slot 1 is gone.
  d.TowelLayerRows[1][2] = d.TowelLayerRows[1][3] = 1;
  d.TowelLayerRows[0][1] = 1;
  design.LatRemovalMask[1] = true;
  design.RemoveMarkedLats(1, 1);
  EXPECT_EQ(d.LatTable[1], (std::vector<std::int32_t>{0, 2, 3}));
  // Lats 2 and 3 now sit in slots 1 and 2, and take their pile ends along.
  const std::vector<int> line1(d.TowelLayerRows[1].begin(), d.TowelLayerRows[1].begin() + 4);
  EXPECT_EQ(line1, (std::vector<int>{0, 1, 1, 0}));
  EXPECT_EQ(d.TowelLayerRows[0][1], 1) << "lines outside the range keep their pile ends";
}

TEST_F(JacquardDesignTest, ValidationNamesTheFirstEndOrLineWithoutCodes) {
  Design(d, 5, 40, 2, {0});
  // Each end has a single warp code here, so clearing row 0 leaves end 0 with none. The message
  // counts from 1.
  d.DesignEndStrip->SetByte(0, 0, 255);
  EXPECT_FALSE(design.ValidateLattage());
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(ui.Messages[0], LangText("IDS_1757") + "1");
  // Repaired first, so that the next message is about the line and not the end.
  d.DesignEndStrip->SetByte(0, 0, 100);
  d.DesignPickStrip->SetByte(0, 0, 255);
  EXPECT_FALSE(design.ValidateLattage());
  EXPECT_EQ(ui.Messages.back(), LangText("IDS_1758") + "40") << "the top row is line 40 of 40";
  d.DesignPickStrip->SetByte(0, 0, 200);
  EXPECT_TRUE(design.ValidateLattage());
  d.DesignEndStrip.reset();
  EXPECT_FALSE(design.ValidateLattage());
  EXPECT_EQ(ui.Messages.back(), LangText("IDS_1735"));
}

TEST_F(JacquardDesignTest, EveryColourStartsWithIdentityIndexTables) {
  for (int c : {0, 31, 32, 200, 255}) {
    EXPECT_EQ(design.LatCellIndex(c, 7), 7) << c;
    EXPECT_EQ(design.WarpCellIndex(c, 15), 15) << c;
    EXPECT_FALSE(design.WarpCellIndexUsed[std::size_t(c)][3]) << c;
  }
}

TEST_F(JacquardDesignTest, CardPaletteHoldsTheColoursMarksAndGreys) {
  d.WarpColours[0] = RGBColor(255, 0, 0);
  d.WeftColours[1] = RGBColor(0, 0, 255);
  const TPalArray p = BuildCardPalette(d);
  ASSERT_EQ(p.size(), 256u);
  // Palette entries are ordered blue, green, red, so the red warp colour 0 reads 0, 0, 255. Weft
  // colours start at entry 16, which puts weft colour 1 at 17.
  EXPECT_EQ(p[0], (TPalEntry{0, 0, 255, 0}));
  EXPECT_EQ(p[17], (TPalEntry{255, 0, 0, 0}));
  EXPECT_EQ(p[33], (TPalEntry{255, 179, 179, 0}));
  EXPECT_EQ(p[34], (TPalEntry{0, 0, 255, 0}));
  EXPECT_EQ(p[100], (TPalEntry{100, 100, 100, 0}));
  EXPECT_EQ(p[254], (TPalEntry{0, 255, 255, 0}));
}

TEST_F(JacquardDesignTest, ColourwayChangeRewritesTheStripAndCardPalettes) {
  Design(d, 4, 4, 2);
  d.FinalWeaveMap = Map8(4, 4, 256, 255);
  d.FinalWeavePickStrip = Map8(9, 4, 256, 255);
  d.WarpColours[2] = RGBColor(10, 20, 30);
  d.WeftColours[0] = RGBColor(40, 50, 60);
  dm.ApplyColourwayToDesignPalettes();
  EXPECT_EQ(d.FinalWeaveMap->GetPalette()[2], (TPalEntry{30, 20, 10, 0}));
  EXPECT_EQ(d.FinalWeavePickStrip->GetPalette()[16], (TPalEntry{60, 50, 40, 0}));
  // The design strips use the same offsets as their codes: warp colour 2 is entry 102 and weft
  // colour 0 is entry 200, whereas the card maps use 2 and 16.
  EXPECT_EQ(d.DesignEndStrip->GetPalette()[102], (TPalEntry{30, 20, 10, 0}));
  EXPECT_EQ(d.DesignPickStrip->GetPalette()[200], (TPalEntry{60, 50, 40, 0}));
}

TEST_F(JacquardDesignTest, ClearingTheCardBeforeAnyGenerationLeavesTheFormOpen) {
  int closed = 0;
  design.ClosePointPaperForm = [&] { ++closed; };
  // A map object without memory does not count as a card, so there is no form to close.
  d.FinalWeaveMap = std::make_shared<TZDataBitMap>();
  design.ClearFinalWeaveMaps();
  EXPECT_EQ(closed, 0);
  d.FinalWeaveMap = Map8(3, 3, 256, 255);
  d.FinalSelvedgeMap = Map8(3, 3, 256, 255);
  design.ClearFinalWeaveMaps();
  // Closed once, although two maps are cleared. The map objects themselves stay and only lose
  // their memory.
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(d.FinalWeaveMap->Allocated());
  EXPECT_FALSE(d.FinalSelvedgeMap->Allocated());
}

}  // namespace
