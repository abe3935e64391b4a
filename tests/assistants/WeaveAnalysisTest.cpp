// The analyser's crop, analysis, validation into the fabric and import from
// it, on weaves drawn as rows of text ('0' set, '.' empty, 'g' grey).
#include "assistants/WeaveAnalysis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/DM.h"
#include "document/FabricDocument.h"

namespace {

using TAnalysisRows = std::vector<std::string>;

void DrawAnalysisGrid(TZDataBitMap& g, const TAnalysisRows& rows) {
  AllocateGrid(g, int(rows[0].size()), int(rows.size()));
  for (std::size_t y = 0; y < rows.size(); ++y)
    for (std::size_t x = 0; x < rows[y].size(); ++x)
      g.Rows()[y][x] = rows[y][x] == '0' ? GridSet : rows[y][x] == 'g' ? GridNoShaft : GridEmpty;
}

TAnalysisRows AnalysisRows(const TZDataBitMap& g) {
  TAnalysisRows rows;
  if (!GridHoldsCells(g)) return rows;
  for (int y = 0; y < g.Height(); ++y) {
    std::string s;
    for (int x = 0; x < g.Width(); ++x) {
      const auto v = g.Rows()[std::size_t(y)][x];
      s += v == GridSet ? '0' : v == GridEmpty ? '.' : 'g';
    }
    rows.push_back(s);
  }
  return rows;
}

// Shaft (0-based) of each end from the drafting grid, -1 for none, 99 for grey.
std::vector<int> AnalysisShafts(const TZDataBitMap& drafting) {
  std::vector<int> out;
  for (int x = 0; x < drafting.Width(); ++x) {
    int shaft = -1;
    for (int y = 0; y < drafting.Height(); ++y) {
      const auto v = drafting.Rows()[std::size_t(y)][x];
      if (v == GridSet) shaft = drafting.Height() - 1 - y;
      if (v == GridNoShaft) shaft = 99;
    }
    out.push_back(shaft);
  }
  return out;
}

}  // namespace

struct WeaveAnalysis : ::testing::Test {
  TDM dm{std::make_unique<TFabricDocument>(3)};
  TWeaveAnalysis a;
  int asked = 0;
  std::function<bool()> Answer(bool yes) {
    return [this, yes] {
      ++asked;
      return yes;
    };
  }
};

TEST_F(WeaveAnalysis, NewAnalyserHoldsAnEmptyWeaveAStraightDraftingAndAnEmptyPegPlan) {
  EXPECT_EQ(a.WeaveGrid.Width(), 300);
  EXPECT_EQ(a.WeaveGrid.Height(), 300);
  EXPECT_EQ(a.PegPlanGrid.Width(), 24);
  EXPECT_EQ(a.PegPlanGrid.Height(), 300);
  const auto shafts = AnalysisShafts(a.DraftingGrid);
  ASSERT_EQ(shafts.size(), 300u);
  EXPECT_EQ(shafts[0], 0);
  EXPECT_EQ(shafts[23], 23);
  EXPECT_EQ(shafts[24], 0);
}

TEST_F(WeaveAnalysis, AutoCropKeepsTheBottomLeftPartUpToTheFirstBlankRowAndColumn) {
  struct {
    TAnalysisRows drawn, kept;
  } cases[] = {
      {{"0.0.", "....", "0.0.", ".0.0"}, {"0.0.", ".0.0"}},
      // A blank column inside the weave cuts it there.
      {{"0.00", "0..0"}, {"0", "0"}},
      {{"00", "00"}, {"00", "00"}},
  };
  for (const auto& c : cases) {
    DrawAnalysisGrid(a.WeaveGrid, c.drawn);
    a.AutoCrop();
    EXPECT_EQ(AnalysisRows(a.WeaveGrid), c.kept);
    EXPECT_EQ(a.DraftingGrid.Width(), a.WeaveGrid.Width());
  }
  // An empty bottom row leaves nothing; the copy taken first brings it back.
  DrawAnalysisGrid(a.WeaveGrid, {"00", ".."});
  a.AutoCrop();
  EXPECT_FALSE(GridHoldsCells(a.WeaveGrid));
  a.Undo();
  EXPECT_EQ(AnalysisRows(a.WeaveGrid), (TAnalysisRows{"00", ".."}));
  EXPECT_FALSE(a.UndoAvailable);
}

TEST_F(WeaveAnalysis, EndsShareTheShaftOfTheFirstEqualEndAndShaftsOpenInOrderFromTheLeft) {
  // Ends 0 and 2 lift alike, 1 and 4 alike, 3 is never raised in the three
  // picks below the blank row.
  DrawAnalysisGrid(a.WeaveGrid, {"00000", ".....", "0.0..", ".0..0", "0.0.."});
  std::vector<int> steps;
  a.Analyse(24, [&](int p) { steps.push_back(p); });
  EXPECT_EQ(AnalysisShafts(a.DraftingGrid), (std::vector<int>{0, 1, 0, 2, 1}));
  EXPECT_EQ(a.DraftingGrid.Height(), 24);
  // Peg plan columns: the weave column of each shaft's first end.
  ASSERT_EQ(a.PegPlanGrid.Width(), 24);
  EXPECT_EQ(AnalysisRows(a.PegPlanGrid)[0].substr(0, 4), "0...");
  EXPECT_EQ(AnalysisRows(a.PegPlanGrid)[1].substr(0, 4), ".0..");
  EXPECT_EQ(steps, (std::vector<int>{20, 40, 60, 80}));
}

TEST_F(WeaveAnalysis, OneEndGivesOneShaftWithItsOwnLifting) {
  DrawAnalysisGrid(a.WeaveGrid, {"0", "0"});
  a.Analyse(24);
  EXPECT_EQ(AnalysisShafts(a.DraftingGrid), (std::vector<int>{0}));
  EXPECT_EQ(AnalysisRows(a.PegPlanGrid), (TAnalysisRows{"0" + std::string(23, '.'), "0" + std::string(23, '.')}));
}

TEST_F(WeaveAnalysis, EndsBeyondTheMaximumAreGreyAndValidationPutsThemOnTheLastShaft) {
  DrawAnalysisGrid(a.WeaveGrid, {"0..", ".0.", "..0"});
  a.Analyse(2);
  EXPECT_EQ(AnalysisShafts(a.DraftingGrid), (std::vector<int>{0, 1, 99}));
  EXPECT_EQ(AnalysisRows(a.DraftingGrid)[0][2], 'g');
  ASSERT_TRUE(a.Validate(dm, Answer(false)));
  const auto& d = dm.Doc();
  EXPECT_EQ(d.ShaftCount, 2);
  EXPECT_EQ(d.DraftingRepeat, 3);
  EXPECT_EQ(d.Drafting[2], 1);
  EXPECT_EQ(asked, 0);
}

TEST_F(WeaveAnalysis, ValidationWritesThePegPlanFromTheBottomRowAndMergesUnusedShafts) {
  // Six distinct ends: a 6-end twill over 6 picks, pick 1 at the bottom.
  DrawAnalysisGrid(a.WeaveGrid, {".....0", "....0.", "...0..", "..0...", ".0....", "0....."});
  a.Analyse(24);
  ASSERT_TRUE(a.Validate(dm, Answer(true)));
  const auto& d = dm.Doc();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(d.ShaftCount, 6);
  EXPECT_EQ(d.PegPlanPicks, 6);
  ASSERT_EQ(d.PegPlan.size(), 6u);
  for (int j = 0; j < 6; ++j)
    for (int k = 0; k < 6; ++k) EXPECT_EQ(d.PegPlan[std::size_t(j)][std::size_t(k)], j == k ? 0 : 1) << j << "," << k;
  for (int e = 0; e < 6; ++e) EXPECT_EQ(d.Drafting[e], e);
  // Repeated past the repeat.
  EXPECT_EQ(d.Drafting[7], 1);
  // No: the merged unused shaft stays.
  TWeaveAnalysis b;
  DrawAnalysisGrid(b.WeaveGrid, {".0", "0."});
  b.Analyse(24);
  ASSERT_TRUE(b.Validate(dm, Answer(false)));
  EXPECT_EQ(dm.Doc().ShaftCount, 3);
}

TEST_F(WeaveAnalysis, RemovingTheInactiveShaftTakesItsEndsOffAnyShaftAndKeepsTheWeave) {
  // Validated as they stand (no analysis): shaft 2 is never raised, shaft 3 lifts as shaft 1.
  DrawAnalysisGrid(a.WeaveGrid, {"000"});
  DrawAnalysisGrid(a.DraftingGrid, {"..0", ".0.", "0.."});
  DrawAnalysisGrid(a.PegPlanGrid, {"0.0"});
  ASSERT_TRUE(a.Validate(dm, Answer(true)));
  const auto& d = dm.Doc();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(d.ShaftCount, 1);
  EXPECT_EQ(d.Drafting[0], 0);
  EXPECT_EQ(d.Drafting[1], -1);
  EXPECT_EQ(d.Drafting[2], 0);
  dm.ComposeWeaveMatrix();
  EXPECT_EQ(d.WeaveMatrix[0], (std::vector<std::uint8_t>{0, 1, 0}));
}

TEST_F(WeaveAnalysis, ValidationOfAnEmptyOrJacquardAnalyserWritesNothing) {
  const auto before = dm.Doc().ShaftCount, repeat = dm.Doc().DraftingRepeat;
  // As opened: the crop of the empty weave leaves no end.
  EXPECT_FALSE(a.Validate(dm, Answer(true)));
  EXPECT_EQ(dm.Doc().ShaftCount, before);
  EXPECT_EQ(dm.Doc().DraftingRepeat, repeat);
  DrawAnalysisGrid(a.WeaveGrid, {"0.", ".0"});
  a.Analyse(4);
  dm.Doc().JacquardMode = true;
  EXPECT_FALSE(a.Validate(dm, Answer(true)));
  EXPECT_EQ(dm.Doc().ShaftCount, before);
  EXPECT_EQ(asked, 0);
}

TEST_F(WeaveAnalysis, ImportFromTheDocumentDrawsWeaveDraftingAndPegPlanFromTheBottom) {
  auto& d = dm.Doc();
  d.ShaftCount = 2;
  d.DraftingRepeat = 3;
  d.PegPlanPicks = 2;
  d.Drafting[0] = 0;
  d.Drafting[1] = 1;
  d.Drafting[2] = -1;
  d.PegPlan.assign(2, std::vector<std::uint8_t>(2, 1));
  d.PegPlan[0][0] = 0;  // pick 1 raises shaft 1
  d.PegPlan[1][1] = 0;
  int ends, picks, shafts;
  TWeaveAnalysis::PrepareImport(dm, ends, picks, shafts);
  EXPECT_EQ(ends, 3);
  EXPECT_EQ(picks, 2);
  EXPECT_EQ(shafts, 2);
  a.ImportFromDocument(dm, 3, 2, 2);
  EXPECT_EQ(AnalysisRows(a.WeaveGrid), (TAnalysisRows{".0.", "0.."}));
  EXPECT_EQ(AnalysisRows(a.DraftingGrid), (TAnalysisRows{".0.", "0.."}));
  EXPECT_EQ(AnalysisRows(a.PegPlanGrid), (TAnalysisRows{".0", "0."}));
  EXPECT_EQ(a.MaxShafts, 2);
  // Grids smaller than the document (spin edit bounds) skip what falls outside.
  a.ImportFromDocument(dm, 2, 1, 1);
  EXPECT_EQ(AnalysisRows(a.WeaveGrid), (TAnalysisRows{"0."}));
  EXPECT_EQ(AnalysisRows(a.DraftingGrid), (TAnalysisRows{"0."}));
  // Analysed and validated back: the crop stops at end 3, never raised.
  a.ImportFromDocument(dm, 3, 2, 2);
  a.Analyse(2);
  ASSERT_TRUE(a.Validate(dm, Answer(false)));
  EXPECT_EQ(d.DraftingRepeat, 2);
  dm.ComposeWeaveMatrix();
  EXPECT_EQ(d.WeaveMatrix[0], (std::vector<std::uint8_t>{0, 1}));
  EXPECT_EQ(d.WeaveMatrix[1], (std::vector<std::uint8_t>{1, 0}));
}
