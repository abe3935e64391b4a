// The lift and crossing statistics of small dobby fabrics.
#include "assistants/FabricStatistics.h"

#include <gtest/gtest.h>

#include "document/DM.h"
#include "document/FabricDocument.h"

namespace {

// A fabric of ends on shafts with peg plan rows given from pick 1 ('0' raised).
void SetFabric(TDM& dm, int totalEnds, std::vector<int> drafting, std::vector<std::string> pegRows) {
  auto& d = dm.Doc();
  d.JacquardMode = false;
  d.TotalEnds = totalEnds;
  d.DraftingRepeat = int(drafting.size());
  for (std::size_t i = 0; i < drafting.size(); ++i) d.Drafting[int(i)] = drafting[i];
  // The first row sets the shaft count, so at least one row is needed, and no later row may be
  // longer than it.
  d.ShaftCount = int(pegRows[0].size());
  d.PegPlanPicks = int(pegRows.size());
  ResizeMatrix(d.PegPlan, d.PegPlanPicks, d.ShaftCount, 1);
  for (std::size_t j = 0; j < pegRows.size(); ++j)
    for (std::size_t k = 0; k < pegRows[j].size(); ++k) d.PegPlan[j][k] = pegRows[j][k] == '0' ? 0 : 1;
  // Carries the short drafting on over the warp, so that ends past the given list have a shaft
  // too.
  dm.RepeatDrafting();
}

// Height of the bar of end e in the picture, and its colour index.
std::pair<int, int> Bar(const TZDataBitMap& p, int e) {
  // Counts the cells of the column that are not background 255. Rows run downwards, so the colour
  // is that of the lowest filled cell; an empty column gives 0 and -1.
  int h = 0, colour = -1;
  for (int y = 0; y < p.Height(); ++y)
    if (p.Rows()[std::size_t(y)][e] != 255) {
      ++h;
      colour = p.Rows()[std::size_t(y)][e];
    }
  return {h, colour};
}

}  // namespace

TEST(FabricStatistics, PlainWeaveIsHalfRaisedWithEqualCrossingsAcrossTheWholeWidth) {
  TDM dm{std::make_unique<TFabricDocument>(3)};
  // Each shaft is raised on 4 of the 8 picks, hence 50 % for all six ends.
  SetFabric(dm, 6, {0, 1}, {"0.", ".0", "0.", ".0", "0.", ".0", "0.", ".0"});
  auto& d = dm.Doc();
  // Three entries repeat over six ends, so end 5 takes entry 5 % 3 = 2 and with it colour slot 17.
  d.WarpRepeat = 3;
  d.WarpSequence[0] = 0;
  d.WarpSequence[1] = 1;
  d.WarpSequence[2] = 17;  // a colour slot past the first 16
  d.WarpColours[17] = RGBColor(10, 20, 30);
  // The averages cover slots 0 to 2 only. Ends 2 and 5 use slot 17 and so appear in none of them.
  d.WarpColourCount = 3;
  TEndStatistics lifts;
  ComputeLiftStatistics(dm, lifts);
  EXPECT_EQ(lifts.Values, (std::vector<std::int32_t>(6, 50)));
  EXPECT_EQ(lifts.Verdict, "Moyenne des levées : 50 %");
  EXPECT_TRUE(lifts.Good);
  // One column per end and one row per percent.
  ASSERT_EQ(lifts.Picture.Width(), 6);
  ASSERT_EQ(lifts.Picture.Height(), 100);
  // The bar rises from the bottom row.
  EXPECT_EQ(lifts.Picture.Rows()[99][0], 0);
  // A bar of 50 fills rows 50 to 99, so row 49 is the first one above it.
  EXPECT_EQ(lifts.Picture.Rows()[49][0], 255);
  EXPECT_EQ(Bar(lifts.Picture, 1), (std::pair{50, 1}));
  EXPECT_EQ(Bar(lifts.Picture, 5), (std::pair{50, 17}));
  // Palette entries hold blue, green, red, the reverse of the order in which RGBColor takes them.
  const TPalEntry slot17{30, 20, 10, 0}, black{}, grey{200, 200, 200, 0};
  EXPECT_EQ(lifts.Picture.Palette()[17], slot17);
  EXPECT_EQ(lifts.Picture.Palette()[MaxColourSlots], black);
  EXPECT_EQ(lifts.Picture.Palette()[255], grey);
  EXPECT_EQ(lifts.Picture.Palette()[1].Red, RedOf(d.WarpColours[1]));
  // Colour 2 has no end: its average is 0.
  EXPECT_EQ(lifts.ColourAverages, (std::vector<std::int64_t>{50, 50, 0}));

  TEndStatistics crossings;
  ComputeCrossingStatistics(dm, crossings);
  // Eight picks have seven changes between them; the eighth is the step from the last pick back to
  // the first.
  EXPECT_EQ(crossings.Values, (std::vector<std::int32_t>(6, 8)));
  EXPECT_EQ(crossings.Spread, 0);
  EXPECT_EQ(crossings.Verdict, "Ecart d'embuvage : 0 % | Min : 8 Croisements <-> Max : 8 Croisements");
  EXPECT_EQ(Bar(crossings.Picture, 0).first, 100);
  EXPECT_EQ(crossings.ColourAverages[0], 8);
}

TEST(FabricStatistics, BarsFollowEachEndsLiftingAndSpreadTurnsTheVerdictRed) {
  TDM dm{std::make_unique<TFabricDocument>(3)};
  // End 0 raised on 5 of 10 picks in one block, end 1 on 6 with five changes, end 2 never.
  SetFabric(dm, 3, {0, 1, 2},
            {"00.", "0..", "00.", "0..", "00.", ".0.", ".0.", ".0.", "...", "..."});
  TEndStatistics lifts;
  ComputeLiftStatistics(dm, lifts);
  // End 1 is raised on picks 1, 3 and 5 to 8, which is 6 of 10.
  EXPECT_EQ(lifts.Values, (std::vector<std::int32_t>{50, 60, 0}));
  EXPECT_EQ(Bar(lifts.Picture, 0).first, 50);
  EXPECT_EQ(Bar(lifts.Picture, 2).first, 0);
  // (50 + 60 + 0) / 3 is 36.67, and the fraction is dropped.
  EXPECT_EQ(lifts.Average, 36);
  TEndStatistics crossings;
  ComputeCrossingStatistics(dm, crossings);
  // End 0 changes after pick 5 and again from pick 10 back to pick 1. End 1 has five changes
  // inside the repeat and one at its wrap. End 2 never changes but still counts as 1, so the
  // smallest value can serve as divisor.
  EXPECT_EQ(crossings.Values, (std::vector<std::int32_t>{2, 6, 1}));
  EXPECT_EQ(crossings.Smallest, 1);
  EXPECT_EQ(crossings.Largest, 6);
  // The spread is the difference taken as a percentage of the smallest count: (6 - 1) / 1 gives
  // 500.
  EXPECT_EQ(crossings.Spread, 500);
  EXPECT_FALSE(crossings.Good);
}

TEST(FabricStatistics, AFabricWithoutEndsOrPicksGivesEmptyFigures) {
  TDM dm{std::make_unique<TFabricDocument>(3)};
  SetFabric(dm, 0, {0}, {"0"});
  TEndStatistics lifts, crossings;
  ComputeLiftStatistics(dm, lifts);
  ComputeCrossingStatistics(dm, crossings);
  EXPECT_TRUE(lifts.Values.empty());
  EXPECT_FALSE(lifts.Picture.Allocated());
  EXPECT_EQ(crossings.Spread, 0);
  dm.Doc().TotalEnds = 2;
  // With ends but no picks each end keeps its value, and that value is 0, as there is no pick
  // count to divide by.
  dm.Doc().PegPlanPicks = 0;
  ComputeLiftStatistics(dm, lifts);
  EXPECT_EQ(lifts.Values, (std::vector<std::int32_t>{0, 0}));
}
