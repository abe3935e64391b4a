/*
 * Checks the arithmetic and number texts behind a fabric data form, then the step that writes the
 * form's entries into a document. The first tests call free functions with plain numbers, where an
 * empty optional stands for a text that is no number. The DataFormOk tests share a fixture holding
 * a new fabric and a filled set of entries. ApplyDataFormEntries changes the document in a fixed
 * order, so a stop partway leaves earlier fields written and later ones as they were.
 */
#include "catalogue/TechnicalData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "document/DM.h"
#include "platform/UserInterface.h"

namespace {

// Builds a document whose density and regulator sequences repeat over the given lengths. A density
// entry is the index used by that pick; a regulator entry of 1 marks a pick that adds no length.
// The two repeats may differ in length, as with {0}, which means no regulator at all.
TFabricDocument DensityFabric(std::vector<std::uint8_t> indices, std::vector<std::uint8_t> regulator) {
  TFabricDocument d(7);
  d.DensityRepeat = int(indices.size());
  for (std::size_t i = 0; i < indices.size(); ++i) d.DensitySequence[i] = indices[i];
  d.RegulatorRepeat = int(regulator.size());
  for (std::size_t i = 0; i < regulator.size(); ++i) d.RegulatorSequence[i] = regulator[i];
  return d;
}

TEST(TechnicalDataDensity, TwoIndicesWithoutRegulatorGiveTheirOwnDensitiesAndTheHarmonicMean) {
  const TFabricDocument d = DensityFabric({0, 0, 1, 1}, {0});
  EXPECT_EQ(CountPicksOfDensity(d, 0), 2);
  EXPECT_EQ(CountPicksOfDensity(d, 1), 2);
  std::array<long double, DataFormIndices> finished{};
  finished[0] = FinishedWeftDensity(d, 0, 20.0L, 0.0L);
  finished[1] = FinishedWeftDensity(d, 1, 30.0L, 0.0L);
  EXPECT_DOUBLE_EQ(double(finished[0]), 20);
  EXPECT_DOUBLE_EQ(double(finished[1]), 30);
  // Lengths are averaged, not densities: 4 picks over 2/20 + 2/30 = 1/6 of length give 24, where
  // the plain mean would be 25.
  EXPECT_NEAR(double(MeanFinishedWeftDensity(d, finished)), 24, 1e-12);
}

TEST(TechnicalDataDensity, RegulatorPicksAddPicksButNoLength) {
  const TFabricDocument d = DensityFabric({0, 0, 0, 0}, {0, 0, 1, 0});
  // Four picks lie on the length of three, since the regulator pick takes none: 4 x 20 / 3 is
  // about 26.67.
  EXPECT_NEAR(double(FinishedWeftDensity(d, 0, 20.0L, 0.0L)), 4.0 * 20 / 3, 1e-12);
  // Shrinkage makes the finished fabric denser.
  EXPECT_NEAR(double(FinishedWeftDensity(d, 0, 20.0L, 20.0L)), 4.0 * 20 / 3 * 100 / 80, 1e-12);
  // An index without picks, a text that is no number, and 100 % shrinkage give 0.
  EXPECT_EQ(FinishedWeftDensity(d, 1, 20.0L, 0.0L), 0);
  EXPECT_EQ(FinishedWeftDensity(d, 0, std::nullopt, 0.0L), 0);
  EXPECT_EQ(FinishedWeftDensity(d, 0, 20.0L, std::nullopt), 0);
  EXPECT_EQ(FinishedWeftDensity(d, 0, 20.0L, 100.0L), 0);
  std::array<long double, DataFormIndices> none{};
  // With no density above zero there is no length to divide by, and the mean is 0.
  EXPECT_EQ(MeanFinishedWeftDensity(d, none), 0);
}

TEST(TechnicalDataBeams, LengthFollowsWeavingInWasteAndShrinkage) {
  // The percentages are divided out one after the other and the fixed length is added last: 100 /
  // 0.9 = 111.11, / 0.95 = 116.96, + 2 = 118.96.
  EXPECT_NEAR(double(BeamLengthOf(100, 10.0L, true, 5.0L, 0, 2)), 100 / 0.9 / 0.95 + 2, 1e-9);
  EXPECT_NEAR(double(BeamLengthOf(100, 0.0L, true, 0.0L, 50, 0)), 200, 1e-9);
  // A percentage of 100 would divide by zero. The result is then 0 altogether, without the fixed
  // length of 2.
  EXPECT_EQ(BeamLengthOf(100, 100.0L, true, 0.0L, 0, 2), 0);
  EXPECT_EQ(BeamLengthOf(100, 0.0L, true, 100.0L, 0, 2), 0);
  EXPECT_EQ(BeamLengthOf(100, 0.0L, true, 0.0L, 100, 2), 0);
  EXPECT_EQ(BeamLengthOf(100, std::nullopt, true, 0.0L, 0, 2), 0);
  // With the flag off the length is 0 even though the numbers are usable.
  EXPECT_EQ(BeamLengthOf(100, 0.0L, false, 0.0L, 0, 2), 0);
}

TEST(TechnicalDataReed, WidthAndFinishedDentsRoundToHundredthsAndRefuseZeroDivisors) {
  // 2198 / 12.93 = 169.992, rounded to 169.99. A zero divisor gives an empty optional, so callers
  // must test the result before reading it.
  EXPECT_NEAR(double(*ReedWidthOf(2198, 12.93L)), 169.99, 1e-12);
  EXPECT_FALSE(ReedWidthOf(2198, 0));
  // 170 x 12 / 155 = 13.161, rounded to 13.16.
  EXPECT_NEAR(double(*FinishedDentsOf(170, 12, 155)), 13.16, 1e-12);
  EXPECT_FALSE(FinishedDentsOf(170, 12, 0));
}

TEST(TechnicalDataText, NumbersFollowTheLocaleSeparator) {
  EXPECT_EQ(ParseFormNumber("12.5", '.'), 12.5L);
  EXPECT_EQ(ParseFormNumber(" 12,5 ", ','), 12.5L);
  // Only the locale's own separator is accepted; the point is not taken as a second choice.
  EXPECT_FALSE(ParseFormNumber("12.5", ','));
  EXPECT_FALSE(ParseFormNumber("", '.'));
  EXPECT_FALSE(ParseFormNumber("abc", '.'));
  // The C library's number parsing accepts both this text and the hexadecimal one below, so the
  // form's rule is stricter.
  EXPECT_FALSE(ParseFormNumber("inf", '.'));
  EXPECT_FALSE(ParseFormNumber("0x10", '.'));
  EXPECT_EQ(GeneralNumberText(2.5L, ','), "2,5");
  // The text is the short form, without the extra digits a long double would show at full
  // precision.
  EXPECT_EQ(GeneralNumberText(0.1L, '.'), "0.1");
  EXPECT_EQ(GeneralNumberText(100, '.'), "100");
  EXPECT_EQ(FixedNumberText(2, 4, '.'), "2.0000");
  EXPECT_EQ(FixedNumberText(50.8L, 4, ','), "50,8000");
}

TEST(TechnicalDataUnits, CaptionKeysFollowTheUnitTablesAndIgnoreOtherValues) {
  EXPECT_EQ(WidthCaptionKeys(0)->Reed, "IDS_87");
  EXPECT_EQ(WidthCaptionKeys(5)->Finished, "IDS_104");
  EXPECT_FALSE(WidthCaptionKeys(6));
  EXPECT_EQ(DensityCaptionKeys(0)->GridHeader, "IDS_45");
  EXPECT_EQ(DensityCaptionKeys(1)->Reed, "IDS_113");
  EXPECT_EQ(DensityCaptionKeys(2)->GridHeader, "IDS_124");
  EXPECT_FALSE(DensityCaptionKeys(-1));
  EXPECT_EQ(LengthCaptionKeys(0)->Length, "IDS_43");
  EXPECT_EQ(LengthCaptionKeys(2)->Loss, "IDS_132");
  EXPECT_FALSE(LengthCaptionKeys(3));
}

TEST(TechnicalDataSelvedges, DentsOfNEndsAlternateOverAllEntries) {
  TFabricDocument d(7);
  ApplySelvedgeDenting(d, 3);
  const int start[] = {0, 0, 0, 1, 1, 1, 0, 0, 0, 1};
  for (int k = 0; k < 10; ++k) EXPECT_EQ(d.LeftSelvedgeDenting[k], start[k]) << k;
  EXPECT_EQ(d.LeftSelvedgeDenting, d.RightSelvedgeDenting);
  // An entry far from the start shows that the pattern goes on: 1000 % 6 = 4 falls in the second
  // dent of the pair, hence 1.
  EXPECT_EQ(d.LeftSelvedgeDenting[1000], (1000 % 6) < 3 ? 0 : 1);
  const auto before = d.LeftSelvedgeDenting;
  // Zero ends per dent gives no pattern, so the denting stays as it was.
  ApplySelvedgeDenting(d, 0);
  EXPECT_EQ(d.LeftSelvedgeDenting, before);
}

struct DataFormOk : ::testing::Test {
  TScopedScriptedUI ui;
  TDM dm{std::make_unique<TFabricDocument>(7)};
  TDataFormEntries e;
  void SetUp() override {
    // The new fabric comes first, so that the values set below are laid over its defaults.
    dm.NewDobbyFabric();
    auto& d = dm.Doc();
    e.LoomPicks = 20;
    e.ReedNumber = 10;
    e.RawWidth = 160;
    e.FinishedWidth = 150;
    e.TotalEnds = 3200;
    e.SelvedgeEndsPerDent = 2;
    e.LeftSelvedgeEnds = e.RightSelvedgeEnds = 20;
    e.DensityCells[0] = "20";
    e.WorkDensities[0] = 20;
    e.DensityCells[1] = "30";
    e.WorkDensities[1] = 30;
    e.BeamCells[0] = {"10", "0", "5", "111.5"};
    e.WorkBeamLengths[0] = 111.5;
    e.WorkBeamLosses[0] = 3;
    e.WeaveName = "Sergé";
    e.CostAmounts[2] = 12.34567L;
    e.CostCoeffs[2] = 1.5f;
    e.Memos[1] = {"line 1", "line 2"};
    e.Texts[9] = "ten";
    e.DraftingName = "Droit";
    // The total was written as it was typed; the selvedges were there before.
    d.TotalEnds = 3200;
    d.LeftSelvedgeEnds = d.RightSelvedgeEnds = 20;
    // Leftovers in beams whose cells are empty, there to show that the form overwrites them with
    // zero.
    d.BeamWeavingIn[1] = 7;
    d.BeamWarpWaste[2] = 9;
  }
};

TEST_F(DataFormOk, WritesTheFormInItsOrder) {
  auto r = ApplyDataFormEntries(dm, e, '.');
  EXPECT_TRUE(r.Written);
  auto& d = dm.Doc();
  EXPECT_EQ(d.WeftDensities[0], 20);
  EXPECT_EQ(d.WeftDensities[1], 30);
  EXPECT_EQ(d.WeftDensities[2], 0);
  EXPECT_EQ(d.ReedDents, dm.CountTotalDents());
  EXPECT_NEAR(double(d.ReedSpace), std::nearbyint(100.0 * d.ReedDents / 10) / 100, 1e-12);
  // 3200 ends less 20 in each selvedge.
  EXPECT_EQ(d.BodyEnds, 3160);
  EXPECT_EQ(d.BeamWeavingIn[0], 10);
  // The loss comes from the work value 3, not from the cell text "0".
  EXPECT_EQ(d.BeamWarpLoss[0], 3);
  EXPECT_EQ(d.BeamWarpWaste[0], 5);
  EXPECT_EQ(d.BeamWarpLength[0], 111.5L);
  // Empty cells are zero.
  EXPECT_EQ(d.BeamWeavingIn[1], 0);
  EXPECT_EQ(d.BeamWarpWaste[2], 0);
  EXPECT_EQ(d.WeaveName, "Sergé");
  // The cost is stored as a whole number of ten-thousandths: 12.34567 x 10000 rounds to 123457.
  EXPECT_EQ(d.WeavingCost, 123457);
  EXPECT_EQ(d.WeavingCostCoeff, 1.5f);
  EXPECT_EQ(d.DraftingMemo, (std::vector<std::string>{"line 1", "line 2"}));
  // The article texts sit one place higher in the document than in the form.
  EXPECT_EQ(d.ArticleTexts[10], "ten");
  EXPECT_EQ(d.DraftingName, "Droit");
  EXPECT_TRUE(dm.Modified());
}

// A beam is written in the order weaving in, loss, waste, length. Beam 0 fails on its first text
// and keeps its old loss and length; beam 1 gets as far as the loss; beam 2 is still written.
TEST_F(DataFormOk, ATextThatIsNoNumberEndsOnlyThatBeamsStep) {
  auto& d = dm.Doc();
  d.BeamWarpLoss[0] = 8;
  d.BeamWarpLength[0] = 99;
  d.BeamWarpWaste[1] = 4;
  d.BeamWarpLength[1] = 77;
  e.BeamCells[0] = {"x", "0", "5", "111.5"};
  e.BeamCells[1] = {"2", "0", "y", "1"};
  e.WorkBeamLosses[1] = 6;
  e.BeamCells[2] = {"3", "", "", ""};
  ApplyDataFormEntries(dm, e, '.');
  EXPECT_EQ(d.BeamWarpLoss[0], 8);
  EXPECT_EQ(d.BeamWarpLength[0], 99);
  EXPECT_EQ(d.BeamWeavingIn[1], 2);
  EXPECT_EQ(d.BeamWarpLoss[1], 6);
  EXPECT_EQ(d.BeamWarpWaste[1], 4);
  EXPECT_EQ(d.BeamWarpLength[1], 77);
  EXPECT_EQ(d.BeamWeavingIn[2], 3);
}

TEST_F(DataFormOk, TooFewEndsRaiseTheTotalAndWriteNothingMore) {
  // The selvedges take 20 + 20 = 40 ends and leave none for the body, so the total is raised to
  // 41.
  e.TotalEnds = 40;
  auto& d = dm.Doc();
  const std::string weave = d.WeaveName;
  const auto weavingIn = d.BeamWeavingIn[0];
  auto r = ApplyDataFormEntries(dm, e, '.');
  EXPECT_FALSE(r.Written);
  EXPECT_EQ(r.RaisedTotalEnds, 41);
  EXPECT_EQ(d.TotalEnds, 41);
  EXPECT_EQ(d.WeaveName, weave);
  EXPECT_EQ(d.BeamWeavingIn[0], weavingIn);
  EXPECT_EQ(d.RawWidth, 160);  // written before the check
}

TEST_F(DataFormOk, AReedNumberOfZeroKeepsTheReedWidth) {
  auto& d = dm.Doc();
  d.ReedSpace = 171.25L;
  // The width is dents divided by reed number, so zero leaves the old width standing, while the
  // zero itself is still stored.
  e.ReedNumber = 0;
  ApplyDataFormEntries(dm, e, '.');
  EXPECT_EQ(d.ReedSpace, 171.25L);
  EXPECT_EQ(d.ReedNumber, 0);
}

}  // namespace
