#include "reports/ReportValues.h"

#include <gtest/gtest.h>

#include "ReportsFixture.h"

namespace {

// One warp yarn of count 40, one weft yarn of count 30 two-ply, 1000 ends
// on a finished width of 50, one weft density of 24.5.
void FormulaFabric(TFabricDocument& d) {
  d.TotalEnds = 1000;
  d.LeftSelvedgeEnds = d.RightSelvedgeEnds = 0;
  d.FinishedWidth = 50;
  d.Shrinkage = 0;
  d.WeftDensities = {};
  d.WeftDensities[0] = 24.5L;
  d.WarpColourCount = d.WeftColourCount = 1;
  d.WarpYarnParams[0][0].Count = 40;
  d.WarpYarnParams[0][0].Plies = 1;
  d.WeftYarnParams[0][0].Count = 30;
  d.WeftYarnParams[0][0].Plies = 2;
  d.WarpYarnFiles[0][0] = "C:\\Yarns\\COTON BLEU 40-2.fil";
  d.WeftYarnFiles[0][0] = "/yarns/LIN ECRU 30-1.fil";
}

}  // namespace

TEST(ConstructionFormula, WarpDensityWeftDensityAndCounts) {
  TReportsFixture f;
  FormulaFabric(f.D());
  f.Dm.Settings.DensityUnitFactor = 1;
  EXPECT_EQ(BuildConstructionFormula(f.Dm), "20 * 25 / 40 * 30/2");
  // Distinct counts in brackets, in order of first appearance.
  f.D().WarpColourCount = 3;
  f.D().WarpYarnParams[0][1] = f.D().WarpYarnParams[0][0];
  f.D().WarpYarnParams[0][2].Count = 20;
  f.D().WarpYarnParams[0][2].Plies = 1;
  EXPECT_EQ(BuildConstructionFormula(f.Dm), "20 * 25 / (40 + 20) * 30/2");
  // Per inch: 1000 x 2.54 / 50 = 50.8 gives 51, 24.5 x 2.54 = 62.23 gives 62.
  f.Dm.Settings.DensityUnitFactor = 2.54L;
  EXPECT_EQ(BuildConstructionFormula(f.Dm), "51 * 62 / (40 + 20) * 30/2");
}

TEST(ConstructionFormula, PluginModeReadsCountAndPliesFromTheYarnFileName) {
  TReportsFixture f;
  FormulaFabric(f.D());
  f.Dm.Settings.HarnessCodeEnabled = true;
  f.Dm.Settings.HarnessFolder = f.Folder;
  // No "KVP.Ini": Round(40 x 36 / 61) = 24; plies 1 are not written.
  EXPECT_EQ(PluginCountText("COTON BLEU 40-2.fil", f.Folder + "KVP.Ini"), "(24/2)");
  EXPECT_EQ(PluginCountText("LIN ECRU 30-1.fil", f.Folder + "KVP.Ini"), "(18)");
  EXPECT_EQ(BuildConstructionFormula(f.Dm), "51*62/(24/2)*(18)");
  // A name the convention cannot read makes the whole formula empty.
  f.D().WeftYarnFiles[0][0] = "UNNAMED.fil";
  EXPECT_EQ(BuildConstructionFormula(f.Dm), "");
}

TEST(ConstructionFormula, FinishedWidthZeroUsesTheRawWidthAndBothZeroGiveNothing) {
  TReportsFixture f;
  FormulaFabric(f.D());
  f.D().FinishedWidth = 0;
  f.D().RawWidth = 100;
  EXPECT_EQ(BuildConstructionFormula(f.Dm), "10 * 25 / 40 * 30/2");
  f.D().RawWidth = 0;
  EXPECT_EQ(BuildConstructionFormula(f.Dm), "");
}

TEST(SlotCounts, SelvedgesTakeTheWarpSequenceUnlessIndependent) {
  TReportsFixture f;
  auto& d = f.D();
  SetEntries(d.WarpSequence, d.WarpRepeat, {0, 1});
  f.Dm.RepeatWarpSequence();
  d.TotalEnds = 4 + 10 + 3;
  d.LeftSelvedgeEnds = 4;
  d.RightSelvedgeEnds = 3;
  d.RightSelvedgeColours[0] = d.RightSelvedgeColours[1] = d.RightSelvedgeColours[2] = 5;
  f.Dm.Settings.IndependentSelvedges = false;
  TSlotCounts c = CountThreadsOfSlots(d, false);
  EXPECT_EQ(d.BodyEnds, 10);
  // Left selvedge 0101, body from end 4: 5 and 5, right selvedge ends 14..16: 0 1 0.
  EXPECT_EQ(c.SelvedgeEnds[0], 2 + 2);
  EXPECT_EQ(c.SelvedgeEnds[1], 2 + 1);
  EXPECT_EQ(c.BodyEnds[0], 5);
  EXPECT_EQ(c.BodyEnds[1], 5);
  c = CountThreadsOfSlots(d, true);
  EXPECT_EQ(c.SelvedgeEnds[5], 3);
  EXPECT_EQ(c.SelvedgeEnds[0], 4) << "the left selvedge colours are all slot 0";
  EXPECT_EQ(CountSelvedgeEndsOfSlot(f.Dm, 1), 3);
}

TEST(SlotCounts, AWidthOfAThousandMillionEndsCountsFromTheRepeat) {
  TReportsFixture f;
  auto& d = f.D();
  SetEntries(d.WarpSequence, d.WarpRepeat, {0, 0, 1, 2, 2, 2, 2});
  f.Dm.RepeatWarpSequence();
  d.TotalEnds = 1'000'000'000;
  d.LeftSelvedgeEnds = d.RightSelvedgeEnds = 0;
  const TSlotCounts c = CountThreadsOfSlots(d, true);
  // 142857142 whole repeats and 6 ends: 0 0 1 2 2 2.
  EXPECT_EQ(c.BodyEnds[0], 2 * 142857142LL + 2);
  EXPECT_EQ(c.BodyEnds[1], 142857142LL + 1);
  EXPECT_EQ(c.BodyEnds[2], 4 * 142857142LL + 3);
  EXPECT_EQ(c.WarpRepeatEnds[2], 4);
}

TEST(WeftShare, PicksOfAYarnOverALength) {
  // 20 picks per centimetre, repeat of 4 picks = 0.2 cm; 3 of the 4 over 1 m.
  EXPECT_EQ(WeftSlotShare(3, 1.0, 0.2), 1500);
  EXPECT_EQ(WeftSlotShare(3, 1.0, 0.0), 0);
}

TEST(ReportProgress, PercentOfTheTemplatePagesHeldTo100) {
  struct {
    std::int64_t progress, pages;
    int percent;
  } cases[] = {{1, 4, 25}, {3, 1, 100}, {0, 1, 0}, {5, 0, 0}, {-2, 3, 0}};
  for (auto c : cases) EXPECT_EQ(ReportProgressPercent(c.progress, c.pages), c.percent) << c.progress << "/" << c.pages;
}
