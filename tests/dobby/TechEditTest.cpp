/*
 * Drives the editor of the weave, drafting and peg plan views without a window: clicks, moves and
 * block commands go in as cell coordinates, and the tests read back the fabric document, the
 * status texts and the scripted messages. Build makes a document, a section that maps view columns
 * to ends, and an editor working on both, and can be called again for a fresh fabric. Tests that
 * change empty dents or the Jacquard mode directly and then work by column rebuild that map first.
 * In the plan 0 is a raised shaft and 1 a lowered one; indices start at zero, the shown texts at
 * one.
 */
#include "dobby/TechEdit.h"

#include <gtest/gtest.h>

#include <sstream>

#include "document/DM.h"
#include "imaging/DibImage.h"
#include "platform/UserInterface.h"

namespace {

// A dobby fabric of S shafts, a straight drafting of S ends, a 2-up twill
// peg plan of P picks, every sequence repeating with the matrix.
class TechEdit : public ::testing::Test {
protected:
  // A second call replaces the document, section and editor, so references into the old document
  // must not be kept and Selection and Tools start anew. The scripted messages and questions,
  // shown_ and the status texts carry over, which the message counts in the tests rely on.
  void Build(int shafts, int picks, int ends = -1) {
    if (ends < 0) ends = shafts;
    dm_ = std::make_unique<TDM>(std::make_unique<TFabricDocument>(7));
    auto& d = Doc();
    d.JacquardMode = false;
    d.ShaftCount = shafts;
    d.PegPlanPicks = picks;
    d.DraftingRepeat = d.DentingRepeat = d.WarpRepeat = ends;
    d.WeftRepeat = d.RegulatorRepeat = d.DensityRepeat = picks;
    d.TotalEnds = 200;
    d.LeftSelvedgeEnds = d.RightSelvedgeEnds = 0;
    ResizeMatrix(d.PegPlan, picks, shafts, 1);
    // Shafts p and p + 1 are raised, wrapping round: with 4 shafts pick 1 is {1,0,0,1} and pick 3
    // is {0,1,1,0}. Adding the shaft count keeps the remainder from going negative.
    for (int p = 0; p < picks; ++p)
      for (int s = 0; s < shafts; ++s) d.PegPlan[p][s] = ((s - p % shafts + shafts) % shafts) < 2 ? 0 : 1;
    for (int e = 0; e < ends; ++e) d.Drafting[e] = e % shafts;
    // The three pick sequences have different periods (3, 2 and 4), so a wrong shift or a mixed-up
    // sequence shows when picks are moved.
    for (int p = 0; p < picks; ++p) d.WeftSequence[p] = std::uint8_t(p % 3);
    for (int p = 0; p < picks; ++p) d.RegulatorSequence[p] = std::uint8_t(p % 2);
    for (int p = 0; p < picks; ++p) d.DensitySequence[p] = std::uint8_t(p % 4);
    dm_->RepeatAllSequences();
    section_ = std::make_unique<TTechSection>(*dm_);
    section_->BuildColumnMap();
    edit_ = std::make_unique<TTechEditor>(*dm_, *section_);
    // The editor asks which view owns the selection; it is the one last passed to Select, so a
    // block command acts on that view's rectangle.
    edit_->SelectionShown = [this](TTechView v) { return v == shown_; };
    edit_->Status = [this](int panel, const std::string& t) { status_[panel] = t; };
  }
  TFabricDocument& Doc() { return dm_->Doc(); }
  static TCellEvent Hover(int x, int y) {
    TCellEvent e;
    e.X = x;
    e.Y = y;
    return e;
  }
  // In the peg plan and the weave the left button writes 0 (raised) and the right button 1
  // (lowered).
  static TCellEvent Click(int x, int y, bool left = true) {
    TCellEvent e;
    e.X = x;
    e.Y = y;
    e.Left = left;
    e.Right = !left;
    return e;
  }
  // The corners are inclusive and may lie past the fabric; several tests use that to check
  // clipping and growing.
  void Select(TTechView view, int x1, int y1, int x2, int y2) {
    shown_ = view;
    edit_->Selection = {x1, y1, x2, y2};
  }

  TScopedScriptedUI ui_;
  // Members are destroyed in reverse order, so the editor goes before the section and the section
  // before the document they were built on. Keep this order.
  std::unique_ptr<TDM> dm_;
  std::unique_ptr<TTechSection> section_;
  std::unique_ptr<TTechEditor> edit_;
  TTechView shown_ = TTechView::RentrageGauche;  // none of the three
  std::string status_[3];
};

// --- Cell editing -------------------------------------------------------------------

TEST_F(TechEdit, PegPlanCtrlClickEndsTheRepeatAndPlainClickPastItRepeatsThePlan) {
  Build(4, 20);
  // Pick index 12 becomes the last one, so the 20 picks are cut to 13.
  auto e = Click(0, 12);
  e.Ctrl = true;
  edit_->PegPlanDown(e);
  EXPECT_EQ(Doc().PegPlanPicks, 13);
  EXPECT_EQ(Doc().PegPlan.size(), 13u);

  Build(4, 8);
  const TMatrix old = Doc().PegPlan;
  // The plan grows from 8 picks to 31 by repeating itself before the cell is written: pick 30
  // starts as a copy of pick 30 mod 8 = 6, then shaft 1 is lowered.
  edit_->PegPlanDown(Click(1, 30, false));
  ASSERT_EQ(Doc().PegPlanPicks, 31);
  for (int p = 8; p < 30; ++p) EXPECT_EQ(Doc().PegPlan[p], old[p % 8]) << p;
  EXPECT_EQ(Doc().PegPlan[30][1], 1);
  EXPECT_EQ(Doc().PegPlan[30][0], old[30 % 8][0]);
}

TEST_F(TechEdit, DraftingClickPastTheRepeatGrowsDraftingAndDenting) {
  Build(4, 4, 16);
  const int row = Doc().ShaftCount - 1 - 2;  // shaft 2 with the first shaft at the bottom
  // End 40 lies past the repeat of 16, so both repeats become 41 and end 41 shows end 0 again.
  edit_->DraftingDown(Click(40, row));
  EXPECT_EQ(Doc().Drafting[40], 2);
  EXPECT_EQ(Doc().DraftingRepeat, 41);
  EXPECT_EQ(Doc().DentingRepeat, 41);
  EXPECT_EQ(Doc().Drafting[41], Doc().Drafting[0]);
}

TEST_F(TechEdit, AltOnDentingAddsAnEmptyDentAfterTheLastEndAndRemovesOneAtAGap) {
  Build(4, 4, 8);
  // Five rows follow the shaft rows; the dents are on the last of them, row S + 4.
  const int dentRow = 4 + 4;
  // The pointer is on column 0, yet the dent goes after end 7, the last of the repeat; end 15 is
  // its copy one repeat on.
  auto add = Click(0, dentRow);
  add.Alt = true;
  edit_->DraftingDown(add);
  EXPECT_EQ(Doc().MissDents[7], 1);  // after the repeat's last end
  EXPECT_EQ(Doc().MissDents[15], 1);
  section_->BuildColumnMap();
  EXPECT_EQ(section_->ColumnMapEntry(8), -1);  // the gap after end 7

  auto remove = Click(8, dentRow, false);
  remove.Alt = true;
  edit_->DraftingDown(remove);
  EXPECT_EQ(Doc().MissDents[7], 0);
  edit_->DraftingDown(remove);  // now an end column: nothing, never below zero
  EXPECT_EQ(Doc().MissDents[7], 0);

  // A gap shown in a copy of the repeat changes the repeat.
  Doc().MissDents[2] = 1;
  dm_->RepeatMissDents();
  section_->BuildColumnMap();
  // The gap after end 2 pushes the later ends one column right, so end 10 is in column 11 and its
  // gap in column 12. The editor has to take 10 mod 8 = 2 to find the entry to change; lowering
  // only the copy would be undone by the next repeat.
  remove.X = section_->ColumnMapEntry(11) < 0 ? 11 : 12;  // the gap after end 10
  ASSERT_EQ(section_->ColumnMapEntry(remove.X), -1);
  edit_->DraftingDown(remove);
  EXPECT_EQ(Doc().MissDents[2], 0);
  EXPECT_EQ(Doc().MissDents[10], 0);
}

TEST_F(TechEdit, AltOnDentingAtTheLargestCountOfEmptyDentsKeepsIt) {
  // A file may hold the largest count: one more would wrap to a negative count.
  Build(4, 4, 8);
  Doc().MissDents[7] = INT32_MAX;
  dm_->RepeatMissDents();
  auto add = Click(0, 4 + 4);
  add.Alt = true;
  edit_->DraftingDown(add);
  EXPECT_EQ(Doc().MissDents[7], INT32_MAX);
}

TEST_F(TechEdit, WeftPaintingKeepsLockedPicksAndWritesNoWeftInNoWeftMode) {
  Build(4, 6);
  dm_->CurrentWeftColour = 5;
  dm_->WeftColourLocks[1] = true;  // pick 1 holds colour 1
  // The weft colours are in the second column after the shafts, the regulator in the fifth.
  const int weftColumn = 4 + 1;
  edit_->PegPlanDown(Click(weftColumn, 1));
  EXPECT_EQ(Doc().WeftSequence[1], 1);
  edit_->PegPlanDown(Click(weftColumn, 2));
  EXPECT_EQ(Doc().WeftSequence[2], 5);
  // Colours count from zero, so painting with colour 5 needs a count of 6.
  EXPECT_EQ(Doc().WeftColourCount, 6);
  dm_->NoWeftMode = true;
  edit_->PegPlanDown(Click(weftColumn, 3));
  // 255 in the weft sequence marks a pick without weft. The status text adds one to it like to a
  // colour, hence 256 below.
  EXPECT_EQ(Doc().WeftSequence[3], 255);
  edit_->PegPlanMove(Hover(weftColumn, 3));
  EXPECT_EQ(status_[2], "Duite : 4 |  Couleur : 256");
}

// The drafting's colour strip and the peg plan's weft column: a press past
// the repeat paints the thread and grows the repeat to it, a locked colour
// stays, Ctrl ends the repeat there; the weft's count only takes a colour
// a pick was painted with, the warp's also one a kept end was pressed with.
TEST_F(TechEdit, BothColourStripsPaintPastTheRepeatKeepLockedThreadsAndEndTheRepeatWithCtrl) {
  struct {
    TSequenceDirection Direction;
    bool CountsKeptThread;
  } cases[] = {{TSequenceDirection::Warp, true}, {TSequenceDirection::Weft, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Direction == TSequenceDirection::Warp ? "warp" : "weft");
    Build(4, 6, 6);
    const bool warp = c.Direction == TSequenceDirection::Warp;
    // Taken after Build, which replaces the document. They are still read after UndoEdit, so undo
    // has to restore into the same document object.
    auto& seq = warp ? Doc().WarpSequence : Doc().WeftSequence;
    auto& repeat = warp ? Doc().WarpRepeat : Doc().WeftRepeat;
    auto& count = warp ? Doc().WarpColourCount : Doc().WeftColourCount;
    auto& current = warp ? dm_->CurrentWarpColour : dm_->CurrentWeftColour;
    auto& locks = warp ? dm_->WarpColourLocks : dm_->WeftColourLocks;
    for (int i = 0; i < 6; ++i) seq[std::size_t(i)] = std::uint8_t(i % 3);
    dm_->RepeatAllSequences();
    dm_->SetWarpColourCount(3);
    dm_->SetWeftColourCount(3);
    auto press = [&](int thread, bool ctrl) {
      // The warp strip is a row below the shafts, with the thread as column; the weft strip is a
      // column beside them, with the thread as row.
      TCellEvent e = Click(warp ? thread : 4 + 1, warp ? 4 + 1 : thread);
      e.Ctrl = ctrl;
      if (warp) edit_->DraftingDown(e);
      else edit_->PegPlanDown(e);
    };
    current = 5;
    press(9, false);
    EXPECT_EQ(repeat, 10);
    EXPECT_EQ(seq[9], 5);
    EXPECT_EQ(seq[6], 0) << "the old repeat continued up to the thread";
    EXPECT_EQ(seq[10], seq[0]) << "the new repeat continued past it";
    EXPECT_EQ(count, 6);

    // Thread 1 has colour 1, so locking that colour keeps it from being painted with 9. The warp
    // count still rises to 9 + 1 = 10, while the weft count stays at 6.
    locks[1] = true;
    current = 9;
    press(1, false);
    EXPECT_EQ(seq[1], 1);
    EXPECT_EQ(count, c.CountsKeptThread ? 10 : 6);

    press(2, true);
    EXPECT_EQ(repeat, 3);
    EXPECT_EQ(seq[3], seq[0]);
    // One undo takes back just the Ctrl press: the repeat returns to 10, not to the 6 of the
    // start.
    dm_->UndoEdit();
    EXPECT_EQ(repeat, 10);
  }
}

TEST_F(TechEdit, LineToolThreadsARunThatStartsAgainAfterTheSpan) {
  Build(8, 4, 8);
  edit_->Tools.LineTool = true;
  auto press = Click(10, 1);
  edit_->DraftingDown(press);
  auto move = Click(3, 4);
  edit_->DraftingMove(move);
  // The release draws the run from left to right although the drag went the other way: it climbs
  // one shaft per end from shaft 3 to 6, which takes four ends, and starts again at 3 for ends 7
  // to 10.
  edit_->DraftingUp(move);
  // Rows 1 and 4 are shafts 6 and 3 with the first shaft at the bottom.
  const int expected[8] = {3, 4, 5, 6, 3, 4, 5, 6};
  for (int e = 3; e <= 10; ++e) EXPECT_EQ(Doc().Drafting[e], expected[e - 3]) << e;
  EXPECT_EQ(Doc().DraftingRepeat, 11);
  EXPECT_EQ(edit_->Line.LineStartColumn, -1);
}

TEST_F(TechEdit, LineToolPressStartsAFreshLineWithoutTheEndOfOneNotDrawn) {
  Build(8, 4, 8);
  edit_->Tools.LineTool = true;
  // A line dragged out and back: released in its start column it draws nothing.
  edit_->DraftingDown(Click(10, 1));
  edit_->DraftingMove(Click(3, 4));
  edit_->DraftingMove(Click(10, 4));
  edit_->DraftingUp(Click(10, 4));
  const auto drafting = Doc().Drafting;
  const auto repeat = Doc().DraftingRepeat;
  // A click elsewhere starts a new line and ends nowhere yet.
  edit_->DraftingDown(Click(30, 2));
  EXPECT_EQ(edit_->Line.LineColumn, -1);
  edit_->DraftingUp(Click(30, 2));
  EXPECT_TRUE(Doc().Drafting == drafting);
  EXPECT_EQ(Doc().DraftingRepeat, repeat);
}

TEST_F(TechEdit, AClickOnAShaftCellChangesTheShaftThatCellShowsBeyondTheViewsShafts) {
  // A file may hold more shafts than the views show (256): a click must
  // still land on the shaft drawn under the pointer.
  for (const int shafts : {8, 300}) {
    Build(shafts, 4, 8);
    dm_->Settings.FirstShaftAtTop = false;
    dm_->Settings.FirstShaftAtRight = true;
    // S() is the number of shafts the views show, which is less than ShaftCount for 300 shafts.
    // With the first shaft at the bottom and at the right, the top row and the left column are
    // shaft S() - 1, not the fabric's last shaft.
    const int s = section_->S();
    edit_->DraftingDown(Click(5, 0));
    TCellGrid drafting;
    drafting.Resize(8, s + 5);
    section_->DrawDrafting(drafting, 0);
    const std::uint16_t mark = drafting.At(5, 0);
    EXPECT_TRUE(mark == 64 || mark >= 200) << shafts << " shows " << mark;
    EXPECT_EQ(Doc().Drafting[5], s - 1) << shafts;

    edit_->PegPlanDown(Click(0, 2));  // the left column: the last shaft shown
    TCellGrid plan;
    plan.Resize(section_->PegPlanColumns(), 4);
    section_->DrawPegPlan(plan, 0);
    // The drawing has pick 0 in its bottom row, so pick 2 of 4 is in row 1, whereas the click
    // gives the pick number directly.
    EXPECT_EQ(plan.At(0, 4 - 1 - 2), 254) << shafts;
    EXPECT_EQ(Doc().PegPlan[2][std::size_t(s - 1)], 0) << shafts;
  }
}

TEST_F(TechEdit, WeaveAltClickLiftsTheShaftOfTheEndAndSkipsEndsOnNoShaft) {
  Build(4, 4, 8);
  // Pick 3 of the twill raises shafts 3 and 0, so shaft 2 starts lowered and the click really
  // changes it.
  auto e = Click(6, 3);  // end 6 on shaft 2
  e.Alt = true;
  edit_->WeaveDown(e);
  EXPECT_EQ(Doc().PegPlan[3][2], 0);
  // -1 means the end is on no shaft. A click there has no plan column to write and must leave the
  // plan alone.
  Doc().Drafting[5] = -1;
  dm_->RepeatDrafting();
  const TMatrix before = Doc().PegPlan;
  e.X = 5;
  e.Left = false;
  e.Right = true;
  edit_->WeaveDown(e);
  EXPECT_EQ(Doc().PegPlan, before);
  edit_->WeaveDown(Click(6, 0, false));  // no Alt, no Ctrl: nothing
  EXPECT_EQ(Doc().PegPlan, before);
}

TEST_F(TechEdit, JacquardAltClickWritesTheCardAtTheEndsPlaceInTheRepeat) {
  Build(4, 4, 8);
  auto& d = Doc();
  d.JacquardMode = true;
  ResizeMatrix(d.WeaveMatrix, 4, 8, 1);
  section_->BuildColumnMap();
  auto e = Click(21, 2);  // end 21 shows card end 21 mod 8 = 5
  e.Alt = true;
  edit_->WeaveDown(e);
  EXPECT_EQ(d.WeaveMatrix[2][5], 0);
  // The card must not be widened to reach end 21; the write goes into its eight columns.
  EXPECT_EQ(d.WeaveMatrix[2].size(), 8u);
}

TEST_F(TechEdit, StatusTextsNameTheCellUnderThePointer) {
  Build(4, 8, 8);
  edit_->WeaveMove(Hover(6, 2));
  EXPECT_EQ(status_[2], "Fil : 7 | Duite : 3");
  edit_->PegPlanMove(Hover(1, 4));
  EXPECT_EQ(status_[2], "Cadre : 2 | Duite : 5");
  edit_->PegPlanMove(Hover(4 + 4, 1));
  EXPECT_EQ(status_[2], "Duite : 2 | Regulator Actif");
  // The shaft named is the one end 5 is threaded on, 5 mod 4 = 1 and so "2", not the one whose row
  // is under the pointer.
  edit_->DraftingMove(Hover(5, 0));
  EXPECT_EQ(status_[2], "Fil : 6 | Cadre : 2");
  edit_->PegPlanSelectionChange(1, 2, 3, 6);
  EXPECT_EQ(status_[1], "Selection : Cadre 2-3 | Duite 3-6");
  // A band started on the shafts and dragged into the colour rows keeps to the shafts.
  edit_->DraftingSelectionChange(0, 1, 4, 7);
  EXPECT_EQ(edit_->Selection.FirstRow, 0);
  EXPECT_EQ(edit_->Selection.LastRow, 2);
}

// --- Weave drop ---------------------------------------------------------------------

std::vector<std::uint8_t> TechEditWeavePicture(int w, int h, const std::vector<int>& rowsTopDown) {
  TDibImage dib;
  EXPECT_TRUE(dib.CreateDib(w, h, 8, BI_RGB, 256));
  for (int i = 0; i < h; ++i) {
    std::uint8_t* line = dib.GetScanLine(i);  // row 0 on top, as the library's bottom-up file shows it
    for (int j = 0; j < w; ++j) line[j] = (rowsTopDown[std::size_t(i)] >> j) & 1 ? 255 : 0;
  }
  std::ostringstream out;
  EXPECT_TRUE(dib.SaveToStream(out, true));
  const std::string s = out.str();
  return {s.begin(), s.end()};
}

TEST_F(TechEdit, DroppedWeaveTilesTheShaftSelectionAndGrowsThePlan) {
  Build(6, 4);
  edit_->Tools.SelectTool = true;
  Select(TTechView::Carton, 1, 2, 9, 6);  // columns past the shafts are sequences
  // 2 x 2 weave: pick 1 (bottom row) = raised, lowered; pick 2 = lowered, raised.
  auto picture = TechEditWeavePicture(2, 2, {0b01, 0b10});
  // The tiles start at the selection's corner, shaft 1 and pick 2, not at the cell dropped on. The
  // plan grows from 4 picks to 7 to reach pick 6, and the columns from 6 on are left out.
  ASSERT_TRUE(edit_->DropWeave(picture, 2, 3));
  ASSERT_EQ(Doc().PegPlanPicks, 7);
  for (int p = 2; p <= 6; ++p)
    for (int s = 1; s <= 5; ++s) EXPECT_EQ(Doc().PegPlan[p][s], ((p - 2) + (s - 1)) % 2) << p << " " << s;
  EXPECT_EQ(Doc().PegPlan[5][0], 1);  // new picks outside the selection are lowered
}

TEST_F(TechEdit, WeaveDropRefusesOtherColumnsEmptyAndBrokenPictures) {
  Build(6, 4);
  edit_->Tools.SelectTool = true;
  Select(TTechView::Carton, 7, 0, 8, 2);  // the weft columns
  EXPECT_FALSE(edit_->AcceptsWeaveDrop(7, 1));
  Select(TTechView::Carton, 0, 0, 3, 2);
  EXPECT_FALSE(edit_->AcceptsWeaveDrop(4, 1));  // outside the selection
  const TMatrix before = Doc().PegPlan;
  std::vector<std::uint8_t> broken = TechEditWeavePicture(2, 2, {1, 2});
  // Twenty bytes end inside the bitmap's headers, whereas the second picture is long enough but
  // holds nonsense.
  broken.resize(20);
  EXPECT_FALSE(edit_->DropWeave(broken, 1, 1));
  std::vector<std::uint8_t> garbage(64, 0x42);
  EXPECT_FALSE(edit_->DropWeave(garbage, 1, 1));
  EXPECT_EQ(Doc().PegPlan, before);
  // One message for each failed drop; AcceptsWeaveDrop refuses without a message.
  EXPECT_EQ(ui_.Messages.size(), 2u);
}

// --- Block commands -------------------------------------------------------------------

TEST_F(TechEdit, PlainWeaveFollowsTheAbsolutePhase) {
  Build(8, 8);
  Select(TTechView::Carton, 5, 3, 7, 6);
  edit_->FillPlainWeave();
  // A cell is (pick + shaft) mod 2: 3 + 5 = 8 gives 0, and one step in either direction gives 1.
  EXPECT_EQ(Doc().PegPlan[3][5], 0);
  EXPECT_EQ(Doc().PegPlan[3][6], 1);
  EXPECT_EQ(Doc().PegPlan[4][5], 1);
}

TEST_F(TechEdit, TwillAndSatinShiftTheModelPick) {
  Build(4, 4);
  Doc().PegPlan[0] = {0, 0, 1, 1};
  Select(TTechView::Carton, 0, 0, 3, 3);
  // Pick 0 is the model; each further pick is the one before it moved one shaft up, the last shaft
  // wrapping to the first: {0,0,1,1} gives {1,0,0,1}.
  edit_->FillTwill();
  const std::vector<std::vector<std::uint8_t>> twill = {{0, 0, 1, 1}, {1, 0, 0, 1}, {1, 1, 0, 0}, {0, 1, 1, 0}};
  for (int p = 0; p < 4; ++p) EXPECT_EQ(Doc().PegPlan[p], twill[p]) << p;

  Build(12, 8);
  for (auto& row : Doc().PegPlan) std::fill(row.begin(), row.end(), 1);
  // The step is read from the first two picks: shaft 2, then shaft 5, so 3. It wraps within the
  // eight selected shafts: pick 3 raises 2 + 9 mod 8 = 3. As 3 and 8 share no factor, each
  // selected shaft is raised once in eight picks.
  Doc().PegPlan[0][2] = 0;
  Doc().PegPlan[1][5] = 0;
  Select(TTechView::Carton, 2, 0, 9, 7);
  edit_->FillSatin();
  for (int k = 0; k < 8; ++k)
    for (int s = 2; s <= 9; ++s) EXPECT_EQ(Doc().PegPlan[k][s], s == 2 + (3 * k) % 8 ? 0 : 1) << k << " " << s;

  // Without a raised shaft in the second pick there is no step to read, so the command gives a
  // message and changes nothing.
  Doc().PegPlan[1].assign(12, 1);
  const TMatrix before = Doc().PegPlan;
  edit_->FillSatin();
  EXPECT_EQ(ui_.Messages.back(), "Decochement non spécifié !");
  EXPECT_EQ(Doc().PegPlan, before);
}

TEST_F(TechEdit, FlipAndSplitMoveShaftsAsTheTablesSay) {
  Build(6, 4, 6);
  const int before[6] = {2, 0, 3, 4, 5, 2};
  for (int e = 0; e < 6; ++e) Doc().Drafting[e] = before[e];
  Select(TTechView::Rentrage, 0, 2, 5, 4);
  // Within rows 2 to 4 shaft s becomes 2 + 4 - s, so 2 and 4 swap and 3 stays. Ends on shafts 0
  // and 5 lie outside the rectangle and keep them.
  edit_->Flip();
  const int flipped[6] = {4, 0, 3, 2, 5, 4};
  for (int e = 0; e < 6; ++e) EXPECT_EQ(Doc().Drafting[e], flipped[e]) << e;

  const int split[6] = {3, 1, 3, 3, 2, 3};
  for (int e = 0; e < 6; ++e) Doc().Drafting[e] = split[e];
  // The alternation counts the ends on shaft 3, not the end numbers: those are ends 0, 2, 3 and 5,
  // and the second and fourth of them move to shaft 7.
  edit_->SplitShaftAlternateEnds(3, 7);
  const int expected[6] = {3, 1, 7, 3, 2, 7};
  for (int e = 0; e < 6; ++e) EXPECT_EQ(Doc().Drafting[e], expected[e]) << e;
}

TEST_F(TechEdit, RepeatCountsPastTheSequencesAreRefusedWithoutOverflow) {
  Build(4, 4, 4);
  Select(TTechView::Rentrage, 0, 0, 1, 0);
  // The block of two ends plus 24999 copies makes 2 + 2 * 24999 = 50000 ends, exactly the largest
  // repeat; one more copy would make 50002.
  edit_->RepeatDraftingBlock(24999);  // ends 2..49999
  EXPECT_EQ(Doc().DraftingRepeat, 50000);
  Build(4, 4, 4);
  Select(TTechView::Rentrage, 0, 0, 1, 0);
  edit_->RepeatDraftingBlock(25000);  // one end too many
  EXPECT_EQ(Doc().DraftingRepeat, 4);
  EXPECT_EQ(ui_.Messages.size(), 1u);
  // Two ends times 3 * 2^31 is 3 * 2^32, whose low 32 bits are zero: computed in 32 bits the block
  // would seem to need no room and pass the limit.
  edit_->RepeatDraftingBlock(std::int64_t(3) << 31);  // would wrap in 32 bits
  EXPECT_EQ(Doc().DraftingRepeat, 4);
  Select(TTechView::Carton, 0, 0, 3, 1);
  edit_->RepeatPegPlanBlock(2147483647);
  EXPECT_EQ(Doc().PegPlanPicks, 4);
  ui_.InputAnswers = {std::string("abc")};
  edit_->RepeatPegPlan();  // no number: once
  // The two-pick block is copied once over picks 2 and 3, so the plan keeps its length.
  EXPECT_EQ(Doc().PegPlanPicks, 4);
  EXPECT_EQ(Doc().PegPlan[2], Doc().PegPlan[0]);
}

TEST_F(TechEdit, MirrorClearAndNoWeftClearingWorkOnTheirRectangles) {
  Build(4, 4, 6);
  const int before[6] = {0, 1, 2, 3, 0, 1};
  Select(TTechView::Rentrage, 1, 0, 4, 3);
  // Ends 1 to 4 hold 1, 2, 3, 0 and are reversed to 0, 3, 2, 1; ends 0 and 5 stay.
  edit_->Mirror();
  const int mirrored[6] = {0, 0, 3, 2, 1, 1};
  for (int e = 0; e < 6; ++e) EXPECT_EQ(Doc().Drafting[e], mirrored[e]) << before[e];

  Doc().WeftSequence[2] = 255;
  Doc().WeftRepeat = 3;  // differs from the plan's 4 picks
  const TMatrix plan = Doc().PegPlan;
  // With 3 weft entries against 4 picks a pick has no fixed weft, so the command refuses until the
  // repeats agree.
  edit_->ClearWeaveOnNoWeft();
  EXPECT_EQ(Doc().PegPlan, plan);
  EXPECT_EQ(ui_.Messages.size(), 1u);
  Doc().WeftRepeat = 4;
  edit_->ClearWeaveOnNoWeft();
  EXPECT_EQ(Doc().PegPlan[2], std::vector<std::uint8_t>(4, 1));
  EXPECT_EQ(Doc().PegPlan[1], plan[1]);

  // The answers are used up in order, one for each ClearPegPlan call below.
  ui_.Answers = {TAnswer::No, TAnswer::Yes};
  Select(TTechView::Carton, 0, 0, 1, 9);
  edit_->ClearPegPlan();  // answered no
  EXPECT_EQ(Doc().PegPlanPicks, 4);
  edit_->ClearPegPlan();  // the selection, grown to pick 10
  EXPECT_EQ(Doc().PegPlanPicks, 10);
  for (int p = 0; p < 10; ++p) EXPECT_EQ(Doc().PegPlan[p][0], 1) << p;
  EXPECT_EQ(Doc().PegPlan[0][2], plan[0][2]);
}

TEST_F(TechEdit, SelvedgeDraftingClicksThreadAndColourTheSelvedge) {
  Build(4, 4, 4);
  Doc().LeftSelvedgeEnds = 3;
  dm_->Settings.IndependentSelvedges = true;
  dm_->CurrentWarpColour = 4;
  edit_->SelvedgeDraftingDown(false, Click(2, 0));  // top row: shaft 4
  EXPECT_EQ(Doc().LeftSelvedgeDrafting[2], 3);
  edit_->SelvedgeDraftingDown(false, Click(1, 4 + 1));
  EXPECT_EQ(Doc().LeftSelvedgeColours[1], 4);
  EXPECT_EQ(Doc().WarpColourCount, 5);
  edit_->SelvedgeDraftingMove(false, Hover(1, 4 + 2));
  EXPECT_EQ(status_[2], "Fil : 2 |  Couleur : 5");
  auto ctrl = Click(0, 1);
  ctrl.Ctrl = true;
  // Ctrl on end 0 makes the selvedge's repeat one end long, so end 2 loses the shaft given to it
  // above unless both agree.
  edit_->SelvedgeDraftingDown(false, ctrl);  // the first end repeats over the table
  EXPECT_EQ(Doc().LeftSelvedgeDrafting[2], Doc().LeftSelvedgeDrafting[0]);
}

// --- Deleting and inserting -------------------------------------------------------------

TEST_F(TechEdit, DeletingPicksMovesTheSequencesWhenTheirRepeatsAgree) {
  Build(4, 10);
  const TMatrix old = Doc().PegPlan;
  Select(TTechView::Carton, 0, 3, 1, 4);
  // Picks 3 and 4 go and the later ones move down by two, so pick 3 now shows old pick 5. The four
  // repeats are equal, so the sequences follow without a question.
  edit_->DeletePicks();
  EXPECT_TRUE(ui_.Questions.empty());
  ASSERT_EQ(Doc().PegPlanPicks, 8);
  EXPECT_EQ(Doc().PegPlan[3], old[5]);
  EXPECT_EQ(Doc().WeftSequence[3], 5 % 3);
  EXPECT_EQ(Doc().DensitySequence[3], 5 % 4);
  EXPECT_EQ(Doc().WeftRepeat, 8);
  EXPECT_EQ(Doc().RegulatorRepeat, 8);
  EXPECT_EQ(Doc().DensityRepeat, 8);
}

TEST_F(TechEdit, DeletingPicksAsksWhenTheWeftRepeatDiffers) {
  Build(4, 10);
  Doc().WeftRepeat = 4;
  dm_->RepeatWeftSequence();
  ui_.Answers = {TAnswer::No};
  Select(TTechView::Carton, 0, 3, 1, 4);
  edit_->DeletePicks();
  ASSERT_EQ(ui_.Questions.size(), 1u);
  EXPECT_EQ(ui_.Questions[0].text, "Voulez vous supprimer aussi les sequences correspondantes ?");
  EXPECT_EQ(Doc().PegPlanPicks, 8);
  EXPECT_EQ(Doc().WeftRepeat, 4);
  EXPECT_EQ(Doc().RegulatorRepeat, 10);
  // The weft kept its place: entry 3 is still 0. Had it moved along, it would hold old entry 5,
  // which is entry 1 of the repeat of 4.
  EXPECT_EQ(Doc().WeftSequence[3], 0);
}

TEST_F(TechEdit, DeletingTheLastPickEndOrShaftIsRefused) {
  Build(4, 6, 4);
  Select(TTechView::Carton, 0, 0, 3, 9);
  // The selection covers more than the six picks, so nothing would be left. The same holds for the
  // four shafts and the four ends below, and each refusal adds one message.
  edit_->DeletePicks();
  EXPECT_EQ(Doc().PegPlanPicks, 6);
  edit_->DeleteColumns();
  EXPECT_EQ(Doc().ShaftCount, 4);
  EXPECT_EQ(ui_.Messages.back(),
            "Suppression de cadres impossible, vous devez avoir au moins un cadre dans le dessin !");
  Select(TTechView::Rentrage, 0, 0, 3, 0);
  edit_->DeleteColumns();
  EXPECT_EQ(Doc().DraftingRepeat, 4);
  EXPECT_EQ(ui_.Messages.size(), 3u);
}

TEST_F(TechEdit, DeletingShaftsLeavesTheirEndsOnNoShaftAndMovesTheOthersDown) {
  Build(6, 4, 6);
  const TMatrix old = Doc().PegPlan;
  Doc().LeftSelvedgeEnds = 2;
  Doc().LeftSelvedgeDrafting[0] = 1;
  Doc().LeftSelvedgeDrafting[1] = 5;
  Select(TTechView::Carton, 2, 0, 3, 3);
  // Shafts 4 and 5 become 2 and 3, in the selvedge's drafting as well, and ends on the deleted
  // shafts get -1.
  edit_->DeleteColumns();
  ASSERT_EQ(Doc().ShaftCount, 4);
  for (int p = 0; p < 4; ++p)
    EXPECT_EQ(Doc().PegPlan[p], (std::vector<std::uint8_t>{old[p][0], old[p][1], old[p][4], old[p][5]}));
  const int expected[6] = {0, 1, -1, -1, 2, 3};
  for (int e = 0; e < 6; ++e) EXPECT_EQ(Doc().Drafting[e], expected[e]) << e;
  EXPECT_EQ(Doc().LeftSelvedgeDrafting[1], 3);
  // The whole table is checked, not just the repeat: an old 4 or 5 left further on would point
  // past the plan's four columns.
  for (int e = 0; e < MaxSequenceEntries; ++e) {
    ASSERT_GE(Doc().Drafting[e], -1);
    ASSERT_LE(Doc().Drafting[e], 3);
  }
}

TEST_F(TechEdit, DeletingEndsShortensTheDraftingRepeatByWhatItHeld) {
  Build(4, 4, 7);
  Select(TTechView::Rentrage, 2, 0, 5, 0);
  edit_->DeleteColumns();
  EXPECT_EQ(Doc().DraftingRepeat, 3);
  Build(4, 4, 7);
  // Only ends 5 and 6 of the selected 5 to 9 are in the repeat of 7, so it shrinks by two, not by
  // five.
  Select(TTechView::Rentrage, 5, 0, 9, 0);
  edit_->DeleteColumns();
  EXPECT_EQ(Doc().DraftingRepeat, 5);
}

TEST_F(TechEdit, InsertingPicksAtPickZeroAndShaftsBeforeShaftTwo) {
  Build(4, 6);
  const TMatrix old = Doc().PegPlan;
  Select(TTechView::Carton, 0, 0, 1, 1);
  edit_->InsertPicks();
  ASSERT_EQ(Doc().PegPlanPicks, 8);
  EXPECT_EQ(Doc().PegPlan[0], std::vector<std::uint8_t>(4, 1));
  EXPECT_EQ(Doc().PegPlan[1], std::vector<std::uint8_t>(4, 1));
  EXPECT_EQ(Doc().PegPlan[2], old[0]);
  EXPECT_EQ(Doc().WeftSequence[0], 0);
  // Old pick 1 with colour 1 has moved up by two; the inserted picks have colour 0 and their
  // shafts lowered.
  EXPECT_EQ(Doc().WeftSequence[3], 1);
  EXPECT_EQ(Doc().WeftRepeat, 8);

  Build(4, 4, 4);
  // Here true inserts shafts and false, as in later tests, ends. The first number is how many stay
  // in front: shafts 2 and 3 move up by three to 5 and 6.
  edit_->InsertColumnsAfter(2, 3, true);
  ASSERT_EQ(Doc().ShaftCount, 7);
  const int expected[4] = {0, 1, 5, 6};
  for (int e = 0; e < 4; ++e) EXPECT_EQ(Doc().Drafting[e], expected[e]);
  EXPECT_EQ(Doc().PegPlan[0].size(), 7u);
  Build(4, 4, 4);
  // Three selected columns from 2 on insert three shafts before shaft 2, the same as the call
  // above.
  Select(TTechView::Carton, 2, 0, 4, 0);
  edit_->InsertColumns();
  for (int e = 0; e < 4; ++e) EXPECT_EQ(Doc().Drafting[e], expected[e]);
}

// Threads inserted and then deleted again at the same place, in both
// directions of the card and of the drafting: the sequences whose repeats
// agree move along and come back as they were.
TEST_F(TechEdit, ThreadsInsertedThenDeletedLeaveTheSequencesAsTheyWere) {
  auto letters = [](const TByteSequence& s, int n) {
    std::string t;
    for (int i = 0; i < n; ++i) t += char('A' + s[std::size_t(i)]);
    return t;
  };
  for (bool jacquard : {false, true}) {
    SCOPED_TRACE(jacquard ? "card" : "drafting");
    Build(4, 6, 6);
    auto& d = Doc();
    if (jacquard) {
      d.JacquardMode = true;
      ResizeMatrix(d.WeaveMatrix, 6, 6, 1);
      section_->BuildColumnMap();
    }
    // Six different values, shown as A to F, so that each end can be followed through the shifts.
    for (int i = 0; i < 6; ++i) d.WarpSequence[std::size_t(i)] = d.Denting[std::size_t(i)] = std::uint8_t(i);
    dm_->RepeatAllSequences();

    // On a Jacquard card the columns are ends, so the selection is in the card; otherwise ends are
    // selected in the drafting.
    Select(jacquard ? TTechView::Carton : TTechView::Rentrage, 2, 0, 3, 0);
    edit_->InsertColumns();
    EXPECT_EQ(d.DraftingRepeat, 8);
    EXPECT_EQ(d.WarpRepeat, 8);
    // The two new ends have colour 0, shown as A. The ninth letter lies past the repeat of 8 and
    // proves that the sequence was continued with the new length.
    EXPECT_EQ(letters(d.WarpSequence, 9), "ABAACDEFA");
    EXPECT_EQ(letters(d.Denting, 8), "ABAACDEF");
    Select(jacquard ? TTechView::Carton : TTechView::Rentrage, 2, 0, 3, 0);
    edit_->DeleteColumns();
    EXPECT_EQ(d.DraftingRepeat, 6);
    EXPECT_EQ(d.WarpRepeat, 6);
    EXPECT_EQ(d.DentingRepeat, 6);
    EXPECT_EQ(letters(d.WarpSequence, 7), "ABCDEFA");
    EXPECT_EQ(letters(d.Denting, 6), "ABCDEF");

    Select(TTechView::Carton, 0, 1, 0, 2);
    edit_->InsertPicks();
    EXPECT_EQ(d.PegPlanPicks, 8);
    EXPECT_EQ(d.WeftRepeat, 8);
    EXPECT_EQ(letters(d.WeftSequence, 8), "AAABCABC");
    EXPECT_EQ(letters(d.RegulatorSequence, 8), "AAABABAB");
    Select(TTechView::Carton, 0, 1, 0, 2);
    edit_->DeletePicks();
    EXPECT_EQ(d.PegPlanPicks, 6);
    EXPECT_EQ(d.WeftRepeat, 6);
    EXPECT_EQ(letters(d.WeftSequence, 7), "ABCABCA");
    EXPECT_EQ(letters(d.RegulatorSequence, 6), "ABABAB");
    EXPECT_TRUE(ui_.Questions.empty()) << "the repeats agree: nothing to ask";
  }
}

TEST_F(TechEdit, InsertionDialogCountsPastTheSequencesAreRefused) {
  Build(4, 6, 4);
  edit_->InsertRowsAfter(3, 100000000, true);
  EXPECT_EQ(Doc().PegPlanPicks, 6);
  // 6 + 49994 = 50000 is exactly the largest repeat and still allowed.
  edit_->InsertRowsAfter(3, 49994, true);
  EXPECT_EQ(Doc().PegPlanPicks, 50000);
  edit_->InsertColumnsAfter(1, 1000000, false);
  EXPECT_EQ(Doc().DraftingRepeat, 4);
  EXPECT_EQ(ui_.Messages.size(), 2u);
  edit_->InsertColumnsAfter(1, 2, false);
  EXPECT_EQ(Doc().DraftingRepeat, 6);
  // One end stays in front, two new ends on shaft 0 follow, and old end 1 is now end 3.
  EXPECT_EQ(Doc().Drafting[1], 0);
  EXPECT_EQ(Doc().Drafting[2], 0);
  EXPECT_EQ(Doc().Drafting[3], 1);
}

TEST_F(TechEdit, EndsInsertedAcrossOrPastTheDraftingRepeatStayInIt) {
  struct Case {
    int after, count, repeat;
    std::vector<int> drafting;
  } cases[] = {
      {2, 4, 8, {0, 1, 0, 0, 0, 0, 2, 3, 0}},  // straddles the last end: ends 2 and 3 move up
      {6, 2, 8, {0, 1, 2, 3, 0, 1, 0, 0, 0}},  // past it: the shown ends before them join the repeat
  };
  for (const auto& c : cases) {
    Build(4, 4, 4);
    edit_->InsertColumnsAfter(c.after, c.count, false);
    EXPECT_EQ(Doc().DraftingRepeat, c.repeat) << c.after;
    for (std::size_t e = 0; e < c.drafting.size(); ++e) EXPECT_EQ(Doc().Drafting[e], c.drafting[e]) << c.after << " " << e;
  }
}

TEST_F(TechEdit, UndoAfterAnEditRestoresTheFabric) {
  Build(4, 8, 8);
  const TMatrix plan = Doc().PegPlan;
  const auto drafting = Doc().Drafting;
  Select(TTechView::Carton, 1, 1, 2, 3);
  edit_->DeleteColumns();
  // Deleting shafts changes the plan, the shaft count and the drafting, and a single undo has to
  // bring back the three together.
  dm_->UndoEdit();
  EXPECT_EQ(Doc().PegPlan, plan);
  EXPECT_EQ(Doc().ShaftCount, 4);
  EXPECT_TRUE(Doc().Drafting == drafting);
}

}  // namespace
