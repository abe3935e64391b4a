#include "dobby/TechSection.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "document/DM.h"
#include "platform/Files.h"

namespace fs = std::filesystem;

namespace {

// A 4-shaft dobby fabric: straight drafting, a 2/2 twill on 4 picks, 8 ends.
class TechSection : public ::testing::Test {
protected:
  void SetUp() override {
    dm_ = std::make_unique<TDM>(std::make_unique<TFabricDocument>(7));
    auto& d = dm_->Doc();
    d.JacquardMode = false;
    d.ShaftCount = 4;
    d.PegPlanPicks = 4;
    d.DraftingRepeat = 4;
    d.TotalEnds = 8;
    d.LeftSelvedgeEnds = d.RightSelvedgeEnds = 0;
    ResizeMatrix(d.PegPlan, 4, 4, 1);
    for (int p = 0; p < 4; ++p)
      for (int s = 0; s < 4; ++s) d.PegPlan[p][s] = ((s - p + 4) % 4) < 2 ? 0 : 1;
    for (int e = 0; e < 4; ++e) d.Drafting[e] = e;
    d.WarpRepeat = 2;
    d.WarpSequence[0] = 0;
    d.WarpSequence[1] = 1;
    d.WeftRepeat = 4;
    for (int p = 0; p < 4; ++p) d.WeftSequence[p] = 2;
    d.DentingRepeat = 4;
    dm_->RepeatAllSequences();
    section_ = std::make_unique<TTechSection>(*dm_);
    section_->BuildColumnMap();
  }
  TFabricDocument& Doc() { return dm_->Doc(); }

  std::unique_ptr<TDM> dm_;
  std::unique_ptr<TTechSection> section_;
};

TEST_F(TechSection, ColumnMapOpensGapColumnsForEmptyDents) {
  Doc().TotalEnds = 2;
  Doc().MissDents[0] = 3;
  Doc().MissDents[1] = 5;  // the last end's empty dents add no column
  section_->BuildColumnMap();
  EXPECT_EQ(section_->DisplayColumnCount(), 5);
  const int expected[5] = {0, -1, -1, -1, 1};
  for (int c = 0; c < 5; ++c) EXPECT_EQ(section_->ColumnMapEntry(c), expected[c]) << c;
  for (int c = 1; c <= 3; ++c) EXPECT_EQ(section_->ColumnToEnd(c), 0);
  EXPECT_EQ(section_->ColumnToEnd(0), 0);
  EXPECT_EQ(section_->ColumnToEnd(4), 1);
  EXPECT_EQ(section_->ColumnMapEntry(5), -1);
}

TEST_F(TechSection, ColumnMapGrowsPastFiftyThousandColumns) {
  // 50000 ends and 10 empty dents after the first: 50010 columns, all mapped.
  Doc().TotalEnds = MaxSequenceEntries;
  Doc().MissDents[0] = 10;
  section_->BuildColumnMap();
  EXPECT_EQ(section_->DisplayColumnCount(), 50010);
  EXPECT_EQ(section_->ColumnMapEntry(10), -1);
  EXPECT_EQ(section_->ColumnMapEntry(11), 1);
  EXPECT_EQ(section_->ColumnMapEntry(50009), 49999);
  EXPECT_EQ(section_->ColumnToEnd(50009), 49999);
  // Without empty dents the map is the identity.
  Doc().MissDents[0] = 0;
  section_->BuildColumnMap();
  EXPECT_EQ(section_->DisplayColumnCount(), MaxSequenceEntries);
  EXPECT_EQ(section_->ColumnMapEntry(123), 123);
}

TEST_F(TechSection, PegPlanShowsTheRepeatBlueAndItsRepetitionBlack) {
  TCellGrid g;
  g.Resize(section_->PegPlanColumns(), 8);
  section_->DrawPegPlan(g, 0);
  const int h = 8;
  for (int p = 0; p < 8; ++p)
    for (int s = 0; s < 4; ++s) {
      bool raised = Doc().PegPlan[p % 4][s] == 0;
      int expected = p < 4 ? (raised ? 254 : 120) : (raised ? 64 : 255);
      EXPECT_EQ(g.At(s, h - 1 - p), expected) << "pick " << p << " shaft " << s;
    }
  // Weft colour 2 in both weft columns, separators white.
  EXPECT_EQ(g.At(5, h - 1), 18);
  EXPECT_EQ(g.At(6, h - 1), 18);
  EXPECT_EQ(g.At(4, h - 1), 255);
  EXPECT_EQ(g.At(7, h - 1), 255);
  // Regulator 0 inside its repeat of 1 (light blue), beyond it silver; density 0 white.
  EXPECT_EQ(g.At(8, h - 1), 66);
  EXPECT_EQ(g.At(8, h - 2), 68);
  EXPECT_EQ(g.At(10, h - 1), 100);
}

TEST_F(TechSection, PickWithoutWeftShowsRedYellowAndWarpColoursAcrossTheWeave) {
  Doc().WeftSequence[1] = 255;
  dm_->RepeatWeftSequence();
  TCellGrid peg;
  peg.Resize(section_->PegPlanColumns(), 4);
  section_->DrawPegPlan(peg, 0);
  EXPECT_EQ(peg.At(5, 2), 113);
  EXPECT_EQ(peg.At(6, 2), 42);
  TCellGrid weave;
  weave.Resize(8, 4);
  section_->DrawWeave(weave, 0, 0, true);
  for (int e = 0; e < 8; ++e) EXPECT_EQ(weave.At(e, 2), e % 2) << e;  // warp colours 0 and 1
  // On a pick with weft the lowered points show weft colour 2 (entry 18).
  int lowered = 0;
  for (int e = 0; e < 8; ++e) lowered += weave.At(e, 3) == 18;
  EXPECT_EQ(lowered, 4);
}

TEST_F(TechSection, ShaftOrientationSettings) {
  // First shaft at right: shaft 1 is the rightmost shaft column.
  dm_->Settings.FirstShaftAtRight = true;
  TCellGrid peg;
  peg.Resize(section_->PegPlanColumns(), 4);
  section_->DrawPegPlan(peg, 0);
  EXPECT_EQ(peg.At(3, 3), Doc().PegPlan[0][0] == 0 ? 254 : 120);
  EXPECT_EQ(peg.At(0, 3), Doc().PegPlan[0][3] == 0 ? 254 : 120);
  // First shaft at top clear: end 1 on shaft 1 marks the bottom shaft row.
  TCellGrid draft;
  draft.Resize(8, 4 + 5);
  dm_->Settings.FirstShaftAtTop = false;
  section_->DrawDrafting(draft, 0);
  EXPECT_EQ(draft.At(0, 3), 64);
  EXPECT_EQ(draft.At(0, 0), 120);
  dm_->Settings.FirstShaftAtTop = true;
  section_->DrawDrafting(draft, 0);
  EXPECT_EQ(draft.At(0, 0), 64);
  // Ends beyond the drafting repeat: other cells white; colour and denting rows.
  EXPECT_EQ(draft.At(5, 0), 255);
  EXPECT_EQ(draft.At(5, 1), 64);
  EXPECT_EQ(draft.At(1, 5), 1);
  EXPECT_EQ(draft.At(1, 8), 65 + DentingAt(Doc(), 1));
  EXPECT_EQ(draft.At(5, 8), 67 + DentingAt(Doc(), 5));
}

TEST_F(TechSection, GapColumnsInDraftingAndWeave) {
  Doc().MissDents[0] = 1;
  section_->BuildColumnMap();
  TCellGrid draft;
  draft.Resize(8, 9);
  section_->DrawDrafting(draft, 0);
  EXPECT_EQ(draft.At(1, 8), GapCell);
  EXPECT_EQ(draft.At(1, 5), 255);
  EXPECT_EQ(draft.At(2, 5), 1);  // end 1 follows the gap
  TCellGrid weave;
  weave.Resize(8, 4);
  section_->DrawWeave(weave, 0, 0, true);
  EXPECT_EQ(weave.At(1, 3), 18);
  section_->DrawWeave(weave, 0, 0, false);
  EXPECT_EQ(weave.At(1, 3), 255);
  EXPECT_EQ(section_->CellColour(GapCell), GapCellColour);
}

// The weave's colour rows drawn a run of columns at a time give the cells
// drawn one by one: random dobby and jacquard fabrics, with empty dents,
// picks without weft, weave rows shorter than the repeat, mirrored, scrolled.
TEST_F(TechSection, WeaveDrawnInRunsGivesTheCellsDrawnOneByOne) {
  std::uint32_t seed = 12345;
  auto next = [&seed](int n) {
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 8) % std::uint32_t(n));
  };
  for (int trial = 0; trial < 40; ++trial) {
    auto& d = Doc();
    d.JacquardMode = trial % 3 == 0;
    const int ends = 5 + next(300), picks = 1 + next(60);
    d.TotalEnds = ends;
    d.ShaftCount = d.JacquardMode ? 0 : 2 + next(14);
    d.DraftingRepeat = 1 + next(ends + 10);
    d.PegPlanPicks = picks;
    // Now and then a weave row shorter than the repeat.
    ResizeMatrix(d.WeaveMatrix, picks, std::max(1, d.DraftingRepeat - (trial % 4 == 1 ? next(5) : 0)), 1);
    for (auto& row : d.WeaveMatrix)
      for (auto& point : row) point = std::uint8_t(next(3) == 0 ? 0 : 1);
    ResizeMatrix(d.PegPlan, picks, std::max(d.ShaftCount, 1), 1);
    for (auto& row : d.PegPlan)
      for (auto& point : row) point = std::uint8_t(next(2));
    for (int e = 0; e < ends; ++e) d.Drafting[e] = next(std::max(d.ShaftCount, 1));
    for (int e = 0; e < ends; ++e) d.MissDents[e] = trial % 5 == 2 && next(9) == 0 ? 1 + next(3) : 0;
    d.WarpRepeat = 1 + next(20);
    d.WeftRepeat = 1 + next(20);
    for (int i = 0; i < 20; ++i) {
      d.WarpSequence[i] = std::uint8_t(next(8));
      d.WeftSequence[i] = std::uint8_t(next(7) == 0 ? 255 : next(8));
    }
    dm_->Settings.FirstEndAtRight = trial % 7 == 3;
    dm_->RepeatAllSequences();
    section_->BuildColumnMap();
    const int w = 1 + next(400), h = 1 + next(80), pick = next(100), column = next(50);
    for (bool colour : {true, false}) {
      TCellGrid runs, cells;
      runs.Resize(w, h);
      cells.Resize(w, h);
      // What a redraw before left in the grid; the plain drawing's is new.
      std::fill(runs.Cells.begin(), runs.Cells.end(), std::uint16_t(7));
      section_->DrawWeave(runs, pick, column, colour);
      TechWeaveInRuns = false;
      section_->DrawWeave(cells, pick, column, colour);
      TechWeaveInRuns = true;
      EXPECT_EQ(runs.Cells, cells.Cells) << "trial " << trial << (colour ? " in colour" : " in two tones");
    }
  }
}

TEST_F(TechSection, TwoToneWeaveShadesOutsideTheRepeat) {
  TCellGrid weave;
  weave.Resize(8, 8);
  section_->DrawWeave(weave, 0, 0, false);
  // End 0 on pick 0 is raised (shaft 0 lifted on pick 0).
  EXPECT_EQ(weave.At(0, 7), 64);
  EXPECT_EQ(weave.At(4, 7), 121);  // end 4 outside the drafting repeat
  EXPECT_EQ(weave.At(2, 7), 255);
  EXPECT_EQ(weave.At(2, 3), 122);  // pick 4 outside the peg plan
  dm_->Settings.ShowWeaveRepeat = false;
  section_->DrawWeave(weave, 0, 0, false);
  EXPECT_EQ(weave.At(4, 7), 64);
}

TEST_F(TechSection, NoGridLinesBelowFourPixelCells) {
  for (TTechView v : {TTechView::Carton, TTechView::Rentrage, TTechView::Armure, TTechView::ArmureGauche})
    EXPECT_TRUE(section_->GridLines(v, 8, 9, 3, 0, 0).empty());
  auto lines = section_->GridLines(TTechView::Carton, section_->PegPlanColumns(), 20, 4, 0, 0);
  ASSERT_FALSE(lines.empty());
  // Pick 10's lower boundary is red (every 10th), pick 9's grey.
  auto horizontalAt = [&](int y) {
    for (const auto& l : lines)
      if (l.Y1 == y && l.Y2 == y) return std::optional<bool>(l.Red);
    return std::optional<bool>();
  };
  EXPECT_EQ(horizontalAt((20 - 10) * 4), std::optional<bool>(true));
  EXPECT_EQ(horizontalAt((20 - 9) * 4), std::optional<bool>(false));
  // No vertical line between the two weft columns.
  for (const auto& l : lines) EXPECT_FALSE(l.X1 == l.X2 && l.X1 == (4 + 2) * 4);
}

TEST_F(TechSection, DraftingWizardFramesItsEnd) {
  TLineState st;
  st.WizardOpen = true;
  st.WizardEnd = 3;
  auto marks = section_->DraftingMarks(8, 10, 1, st);
  ASSERT_EQ(marks.size(), 4u);
  EXPECT_EQ(marks[0].X1, 2 * 10 + 1);
  EXPECT_EQ(marks[0].Y1, 4 * 10 + 2);
  EXPECT_TRUE(marks[0].Red);
  st.WizardEnd = 0;  // scrolled out
  EXPECT_TRUE(section_->DraftingMarks(8, 10, 1, st).empty());
}

TEST_F(TechSection, JacquardCardHasEightPegPlanColumnsAndKeepsItsDrafting) {
  dm_->ComposeWeaveMatrix();  // the card
  Doc().JacquardMode = true;
  Doc().ShaftCount = 0;
  Doc().Drafting[2] = 3;
  Doc().SelvedgeWeaveRepeat = 1;
  Doc().SelvedgeWeaveSequence[0] = 5;
  dm_->RepeatSelvedgeWeaves();
  EXPECT_EQ(section_->PegPlanColumns(), 8);
  TCellGrid peg;
  peg.Resize(8, 2);
  section_->DrawPegPlan(peg, 0);
  EXPECT_EQ(peg.At(0, 1), 18);
  EXPECT_EQ(peg.At(1, 1), 18);
  EXPECT_EQ(peg.At(3, 1), 66);
  EXPECT_EQ(peg.At(5, 1), 100);
  EXPECT_EQ(peg.At(7, 1), 105);
  EXPECT_EQ(peg.At(2, 1), 255);
  TCellGrid draft;
  draft.Resize(8, 4);
  section_->DrawDrafting(draft, 0);
  EXPECT_EQ(Doc().Drafting[2], 3);  // not clamped onto no shaft
  EXPECT_EQ(draft.At(0, 0), 0);
  TCellGrid weave;
  weave.Resize(8, 4);
  section_->DrawWeave(weave, 0, 0, false);
  EXPECT_EQ(weave.At(0, 3), Doc().WeaveMatrix[0][0] == 0 ? 251 : 255);
}

TEST_F(TechSection, SelvedgeViewsDrawTheirOwnTables) {
  Doc().LeftSelvedgeEnds = 2;
  Doc().TotalEnds = 10;
  Doc().LeftSelvedgeDrafting[0] = 1;
  Doc().LeftSelvedgeDrafting[1] = 2;
  Doc().LeftSelvedgeColours[1] = 3;
  dm_->Settings.IndependentSelvedges = true;
  TCellGrid draft;
  draft.Resize(2, 9);
  section_->DrawSelvedgeDrafting(draft, false, 0);
  EXPECT_EQ(draft.At(0, 2), 252);  // shaft 2 of 4, first shaft at the bottom
  EXPECT_EQ(draft.At(1, 5), 3);
  EXPECT_EQ(draft.At(1, 8), 67);
  TCellGrid weave;
  weave.Resize(2, 4);
  section_->DrawSelvedgeWeave(weave, false, 0, 0, false);
  // Pick 0 lifts shafts 1 and 2: end 0 (shaft 2) raised, end 1 (shaft 3) not.
  EXPECT_EQ(weave.At(0, 3), 64);
  EXPECT_EQ(weave.At(1, 3), 255);
}

// BMP pixel (x, y), y from the top, of a bottom-up file of 24 or 32 bits.
int BmpGrey(const std::vector<std::uint8_t>& f, int x, int y) {
  auto u32 = [&](int o) { return int(f[o] | f[o + 1] << 8 | f[o + 2] << 16 | f[o + 3] << 24); };
  int offset = u32(10), w = u32(18), h = u32(22), bpp = f[28];
  int stride = (w * bpp / 8 + 3) & ~3;
  return f[std::size_t(offset + (h - 1 - y) * stride + x * bpp / 8)];
}

TEST_F(TechSection, SavesTheWeaveFirstPickOnTopThroughATemporaryFile) {
  fs::path dir = fs::temp_directory_path() / ("weave-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string path = (dir / "weave.bmp").string();
  ASSERT_TRUE(WriteFileAtomic(path, std::string_view("old")));
  ASSERT_TRUE(section_->SaveWeaveImage(path));
  auto bytes = ReadFileBytes(path).value_or(std::vector<std::uint8_t>{});
  ASSERT_GT(bytes.size(), 54u);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[18], 4);  // DraftingRepeat wide
  EXPECT_EQ(bytes[22], 4);  // PegPlanPicks high
  for (int p = 0; p < 4; ++p)
    for (int e = 0; e < 4; ++e) EXPECT_EQ(BmpGrey(bytes, e, p), Doc().WeaveMatrix[p][e] == 0 ? 0 : 255);
  // Nothing left beside it; a refused save keeps the old file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  std::string other = (dir / "weave.xyz").string();
  ASSERT_TRUE(WriteFileAtomic(other, std::string_view("keep")));
  EXPECT_FALSE(section_->SaveWeaveImage(other));
  EXPECT_EQ(ReadFileBytes(other).value_or(std::vector<std::uint8_t>{}).size(), 4u);
  EXPECT_FALSE(section_->SaveWeaveImage((dir / "missing" / "w.bmp").string()));
  Doc().PegPlanPicks = 0;
  EXPECT_FALSE(section_->SaveWeaveImage(path));
  EXPECT_GT(ReadFileBytes(path).value_or(std::vector<std::uint8_t>{}).size(), 54u);
  fs::remove_all(dir);
}

}  // namespace
