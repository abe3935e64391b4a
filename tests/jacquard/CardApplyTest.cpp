/*
 * Exercises laying a generated jacquard card onto the fabric, and the checks that decide whether
 * the fabric already weaves it. A design and its cell weaves go through GenerateCarton into
 * FinalWeaveMap; ApplyFinalWeaveToFabric then asks the user and rewrites the weave matrix, warp,
 * weft and regulator sequences in the same document. EnsureFabricWeavesCard covers the export
 * route, making and applying a card without a question. The scripted UI hands out the queued
 * answers and records questions and messages, so answers have to be queued before the call that
 * asks.
 */
#include <gtest/gtest.h>

#include "JacquardFixture.h"
#include "jacquard/JacquardDesign.h"
#include "platform/UserInterface.h"

namespace {

using namespace jacfix;

struct CardApplyTest : ::testing::Test {
  TScopedScriptedUI ui;
  // Members are initialised in this order, and both design and d are initialised from dm, so dm
  // has to stay above them.
  TDM dm{std::make_unique<TFabricDocument>(7)};
  TJacquardDesign design{dm};
  TFabricDocument& d = dm.Doc();

  // Builds a one-colour w by h design and its card. The ASSERT returns from this helper alone, not
  // from the test that called it.
  void DamaskCard(int w, int h) {
    Design(d, w, h, 1);
    d.JacquardCellWeaves[0][0][0] = Weave({"1101", "0111", "1110", "1011"});
    design.GenerateCarton(false, false);
    ASSERT_TRUE(d.FinalWeaveMap->Allocated());
  }
};

TEST_F(CardApplyTest, ADamaskCardBecomesTheFabricWeave) {
  DamaskCard(24, 16);
  d.DesignPickStrip->SetByte(0, 0, 253);  // the top line: an empty pick
  // The card from DamaskCard predates the empty pick, so it is made again to take the mark in.
  design.GenerateCarton(false, false);
  // Leftovers the apply must replace. Entry 2 of the regulator lies past the new repeat of 1, so
  // it reads 0 later only if the sequence is refilled beyond its repeat.
  d.WarpRepeat = 3;
  d.RegulatorRepeat = 4;
  d.RegulatorSequence[2] = 1;
  ui.Answers = {TAnswer::Yes};
  design.ApplyFinalWeaveToFabric();
  ASSERT_EQ(ui.Questions.size(), 1u);
  EXPECT_EQ(ui.Questions[0].text, LangText("IDS_1763"));
  EXPECT_EQ(d.PegPlanPicks, 16);
  EXPECT_EQ(d.DraftingRepeat, 24);
  EXPECT_EQ(d.WarpColourCount, 1);
  EXPECT_EQ(d.RegulatorRepeat, 1);
  EXPECT_EQ(d.RegulatorSequence[0], 0);
  EXPECT_EQ(d.RegulatorSequence[2], 0) << "the regulator is repeated from its one entry";
  EXPECT_EQ(d.WeftRepeat, 16);
  EXPECT_EQ(d.WeftSequence[0], 0);
  EXPECT_EQ(d.WeftSequence[15], 255) << "the empty pick has no weft";
  // Design row 0 is the top, hence pick 15 of 16. In the matrix 0 is warp up and 1 is not, so an
  // empty pick is a row of ones.
  EXPECT_EQ(d.WeaveMatrix[15], std::vector<std::uint8_t>(24, 1));
  for (int p = 0; p < 15; ++p)
    for (int x = 0; x < 24; ++x) ASSERT_EQ(d.WeaveMatrix[std::size_t(p)][std::size_t(x)], Card(d, x, p) == CardWarpUp ? 0 : 1);
  EXPECT_EQ(d.SelvedgeWeaveRepeat, 16);
  EXPECT_TRUE(d.FinalWeaveApplied);
}

TEST_F(CardApplyTest, TheUndoSnapshotBringsTheFabricBackExactly) {
  DamaskCard(24, 16);
  d.WarpRepeat = 3;
  d.WarpSequence[1] = 2;
  d.SelvedgeWeaveRepeat = 2;
  d.SelvedgeWeaveSequence[1] = 5;
  d.DensitySequence[7] = 3;
  dm.RepeatAllSequences();
  // Copied after the sequences are repeated, because the comparisons below cover whole sequences,
  // not just their repeats.
  const auto before = std::make_unique<TFabricDocument>(d);
  ui.Answers = {TAnswer::Yes};
  design.ApplyFinalWeaveToFabric();
  // Proves the apply really changed the fabric; otherwise the comparisons after the restore would
  // pass without testing anything.
  ASSERT_EQ(d.DraftingRepeat, 24);
  dm.RestoreUndoSnapshot();
  EXPECT_EQ(d.WeaveMatrix, before->WeaveMatrix);
  EXPECT_EQ(d.PegPlanPicks, before->PegPlanPicks);
  EXPECT_EQ(d.DraftingRepeat, before->DraftingRepeat);
  EXPECT_EQ(d.WarpRepeat, before->WarpRepeat);
  EXPECT_EQ(d.WarpSequence, before->WarpSequence);
  EXPECT_EQ(d.WeftSequence, before->WeftSequence);
  EXPECT_EQ(d.RegulatorSequence, before->RegulatorSequence);
  EXPECT_EQ(d.DensitySequence, before->DensitySequence);
  EXPECT_EQ(d.Denting, before->Denting);
  EXPECT_EQ(d.SelvedgeWeaveRepeat, before->SelvedgeWeaveRepeat);
  EXPECT_EQ(d.SelvedgeWeaveSequence, before->SelvedgeWeaveSequence);
  EXPECT_EQ(d.PileHeightSequence, before->PileHeightSequence);
  EXPECT_EQ(d.WarpColourCount, before->WarpColourCount);
}

TEST_F(CardApplyTest, NoAnswerOrAnOversizedCardChangesNothing) {
  DamaskCard(8, 4);
  ui.Answers = {TAnswer::No};
  design.ApplyFinalWeaveToFabric();
  EXPECT_EQ(d.DraftingRepeat, 4);
  EXPECT_FALSE(d.FinalWeaveApplied);
  // One end over the limit, with a pick strip of matching height for its single pick.
  d.FinalWeaveMap = Map8(MaxCardSide + 1, 1, 256, CardWarpUp);
  d.FinalWeavePickStrip = Map8(9, 1, 256, 255);
  ui.Answers = {TAnswer::Yes};
  design.ApplyFinalWeaveToFabric();
  EXPECT_EQ(ui.Questions.size(), 1u) << "an oversized card is refused before the question";
  ASSERT_EQ(ui.Messages.size(), 1u);
  // Finding the text at position 0 checks a prefix, so the message may carry more after it.
  EXPECT_EQ(ui.Messages[0].rfind(LangText("JacCardTooLarge"), 0), 0u);
  EXPECT_EQ(d.DraftingRepeat, 4);
}

// Three ends with two warps each give 6 card ends, and two lines with two lats each give 4 picks.
// The flag on lat 1 therefore marks every second pick: 0, 1, 0, 1.
TEST_F(CardApplyTest, AComplexCardCarriesItsWarpsAndRegulatorPicks) {
  d.JacquardFabricKind = 1;
  d.JacquardWarpLayers = 2;
  d.JacquardWeftLayers = 2;
  Design(d, 3, 2, 1, {0, 1}, {0, 1});
  for (int m = 0; m < 2; ++m)
    for (int s = 0; s < 2; ++s) d.JacquardCellWeaves[0][std::size_t(m)][std::size_t(s)] = Weave({"01"});
  d.LatRegulatorFlags[1] = 1;
  design.GenerateCarton(false, false);
  ASSERT_TRUE(d.FinalWeaveMap->Allocated());
  ui.Answers = {TAnswer::Yes};
  design.ApplyFinalWeaveToFabric();
  EXPECT_EQ(d.WarpRepeat, 6);
  EXPECT_EQ(d.WarpSequence[1], 1);
  EXPECT_EQ(d.RegulatorRepeat, 4);
  EXPECT_EQ((std::vector<int>{d.RegulatorSequence[0], d.RegulatorSequence[1], d.RegulatorSequence[2]}),
            (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(d.WeftSequence[1], 1);
  EXPECT_EQ(d.WarpColourCount, 2);
}

TEST_F(CardApplyTest, TheSaveQuestionDropsTheCardOnYes) {
  DamaskCard(4, 4);
  ui.Answers = {TAnswer::No, TAnswer::Yes};
  design.AskClearFinalWeave();
  EXPECT_TRUE(d.FinalWeaveMap->Allocated());
  design.AskClearFinalWeave();
  // A dropped card leaves a map object that is not allocated, so the pointer can still be
  // followed.
  EXPECT_FALSE(d.FinalWeaveMap->Allocated());
  ASSERT_EQ(ui.Questions.size(), 2u);
  EXPECT_EQ(ui.Questions[1].text, LangText("IDS_1772"));
  design.AskClearFinalWeave();
  EXPECT_EQ(ui.Questions.size(), 2u) << "no card, no question";
}

}  // namespace

namespace {

// Before an export: the card is made and applied when the fabric has none
// of the design as it stands, and left alone while it has.
TEST_F(CardApplyTest, TheFabricWeavesTheDesignsCardAfterEveryChangeOfTheDesign) {
  Design(d, 8, 4, 2);
  d.JacquardCellWeaves[0][0][0] = Weave({"1101", "0111", "1110", "1011"});
  d.JacquardCellWeaves[1][0][0] = Weave({"0"});
  SetCell(d, 2, 1, 1);
  EXPECT_FALSE(design.FabricWeavesCurrentCard()) << "never applied";
  ASSERT_TRUE(design.EnsureFabricWeavesCard());
  EXPECT_TRUE(ui.Questions.empty()) << "the export applies without asking";
  EXPECT_TRUE(design.FabricWeavesCurrentCard());
  ASSERT_EQ(d.PegPlanPicks, 4);
  ASSERT_EQ(d.DraftingRepeat, 8);
  EXPECT_EQ(d.WeaveMatrix[1][2], 0) << "colour 1 is warp up";
  EXPECT_EQ(d.WeaveMatrix[1][3], 0) << "the weave's column 3, row 1 from the bottom";
  EXPECT_EQ(d.WeaveMatrix[1][1], 1);

  // A cell of the design changes: the card is made again.
  SetCell(d, 1, 1, 1);
  EXPECT_FALSE(design.FabricWeavesCurrentCard());
  ASSERT_TRUE(design.EnsureFabricWeavesCard());
  EXPECT_EQ(d.WeaveMatrix[1][1], 0);
  // So does a weave edited in place, and a fabric weave changed after applying.
  d.JacquardCellWeaves[1][0][0]->SetByte(0, 0, 255);
  EXPECT_FALSE(design.FabricWeavesCurrentCard());
  ASSERT_TRUE(design.EnsureFabricWeavesCard());
  EXPECT_EQ(d.WeaveMatrix[1][2], 1);
  d.WeaveMatrix[0][0] ^= 1;
  EXPECT_FALSE(design.FabricWeavesCurrentCard());
  ASSERT_TRUE(design.EnsureFabricWeavesCard());
  EXPECT_TRUE(design.FabricWeavesCurrentCard());
  EXPECT_TRUE(ui.Messages.empty());
}

// The complex and the damask cards take the design's fingerprint in the
// pass that fills them: the same as the fingerprint taken afresh, on one
// worker and on several.
TEST_F(CardApplyTest, ACardIsCurrentRightAfterItIsApplied) {
  for (const bool damask : {false, true})
    for (int threads : {1, 3, 8}) {
      SCOPED_TRACE(testing::Message() << (damask ? "damask, " : "complex, ") << threads << " threads");
      dm.Settings.ThreadCount = threads;
      if (damask) {
        // At 150 lines the design is tall enough to be split among several workers.
        Design(d, 37, 150, 2);
        for (int k = 0; k < 150; ++k) SetCell(d, k % 37, k, 1);
        d.JacquardCellWeaves[0][0][0] = Weave({"1101", "0111", "1110", "1011"});
        d.JacquardCellWeaves[1][0][0] = Weave({"10", "01", "11"});
      } else {
        RandomComplex(d, design, 5, 5, 20, 150);
      }
      ASSERT_TRUE(design.EnsureFabricWeavesCard()) << (ui.Messages.empty() ? "" : ui.Messages[0]);
      EXPECT_TRUE(design.FabricWeavesCurrentCard());
      SetCell(d, 3, 100, (d.DesignImage->GetByte(3, d.DesignImage->Height() - 101) + 1) % 2);
      EXPECT_FALSE(design.FabricWeavesCurrentCard());
    }
}

TEST_F(CardApplyTest, ADesignWhoseCardCannotBeMadeStopsTheExportAndKeepsTheFabric) {
  // No cell is set to colour 1, yet its missing weave still refuses the card. Messages number
  // colours from one, hence "(2)".
  Design(d, 8, 4, 2);
  d.JacquardCellWeaves[0][0][0] = Weave({"10", "01"});
  const TMatrix before = d.WeaveMatrix;
  EXPECT_FALSE(design.EnsureFabricWeavesCard()) << "colour 1 has no weave";
  ASSERT_EQ(ui.Messages.size(), 2u);
  EXPECT_EQ(ui.Messages[0], LangText("IDS_1750") + " (2)") << "the generator's own message first";
  EXPECT_EQ(ui.Messages[1], LangText("JacCardNotMade"));
  EXPECT_EQ(d.WeaveMatrix, before);
  // A jacquard card without a design is the fabric's own.
  d.DesignImage = std::make_shared<TZDataBitMap>();
  EXPECT_TRUE(design.EnsureFabricWeavesCard());
}

}  // namespace
