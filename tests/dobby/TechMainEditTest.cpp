/*
 * Exercises the editing commands of the weave design views (clipboard, moves, mirror and flip,
 * drafts, sequences, library weaves, undo) on small fabrics made in memory. A test calls Build for
 * a document with recognisable cells, places a selection with Select, runs one command through
 * edit_ and compares the document with a copy taken before. Dialogs are answered by ui_, whose
 * answers must be set before the command that asks. In the matrices a 0 is a raised point and a 1
 * one that is not raised. Selections count columns and rows from 0, whereas PasteAt counts ends
 * and picks from 1.
 */
#include "dobby/TechMainEdit.h"

#include <gtest/gtest.h>

#include "document/DM.h"
#include "imaging/DibImage.h"
#include "imaging/ZDataBitMap.h"
#include "platform/UserInterface.h"

namespace {

// Takes the first n entries whether or not they lie inside the drafting repeat, so a test can also
// look at how the repeat runs on. There is no check of n against the size of Drafting.
std::vector<int> TechMainDraftOf(const TFabricDocument& d, int n) { return std::vector<int>(d.Drafting.begin(), d.Drafting.begin() + n); }

// A fabric of S shafts (dobby) or S ends (jacquard) and P picks whose
// cell (p, c) holds (p * 16 + c) % 251, so that every cell can be told apart.
class TechMainEdit : public ::testing::Test {
protected:
  // Replaces the document and the editor together, so the clipboard and the undo state start
  // afresh on each call. ui_, sel_ and redraws_ belong to the fixture and carry over, which
  // matters to tests that call Build in a loop.
  void Build(int width, int picks, bool jacquard = false) {
    dm_ = std::make_unique<TDM>(std::make_unique<TFabricDocument>(7));
    auto& d = Doc();
    d.JacquardMode = jacquard;
    d.ShaftCount = jacquard ? 0 : width;
    d.PegPlanPicks = picks;
    // Drafting, warp, weft and regulator repeats all equal the matrix size here. Insertion moves
    // the sequences along only while the weft and regulator repeats match the pick count, so tests
    // of the unlinked case shorten one afterwards.
    d.DraftingRepeat = d.DentingRepeat = d.WarpRepeat = width;
    d.WeftRepeat = d.RegulatorRepeat = picks;
    d.TotalEnds = width;
    d.LeftSelvedgeEnds = d.RightSelvedgeEnds = 0;
    TMatrix& m = jacquard ? d.WeaveMatrix : d.PegPlan;
    ResizeMatrix(m, picks, width);
    for (int p = 0; p < picks; ++p)
      for (int c = 0; c < width; ++c) m[p][c] = Cell(p, c);
    // A straight draft puts end e on shaft e, so a peg plan column is also the lift of the end
    // with the same number. Jacquard ends have no shaft and hold -1.
    for (int e = 0; e < width; ++e) d.Drafting[e] = jacquard ? -1 : e;
    // Weft entries start at 10 and regulator entries at 100, so a value found later tells both its
    // sequence and its old pick: 17 is the weft of pick index 7.
    for (int p = 0; p < picks; ++p) d.WeftSequence[p] = std::uint8_t(10 + p);
    for (int p = 0; p < picks; ++p) d.RegulatorSequence[p] = std::uint8_t(100 + p);
    // Must follow the filling of the repeats above, since it copies them on over the rest of each
    // sequence.
    dm_->RepeatAllSequences();
    edit_ = std::make_unique<TTechMainEdit>(*dm_);
    // The editor works on the fixture's own selection through this pointer, so a command that
    // orders or clips the selection changes sel_ and the test can read the result there.
    edit_->Selection = &sel_;
    // Only the view last given to Select counts as showing a selection, which is how a command
    // finds out whether it works on the peg plan, the weave or the drafting.
    edit_->SelectionShown = [this](TTechView v) { return v == shown_; };
    edit_->Redraw = [this](unsigned) { ++redraws_; };
  }
  static std::uint8_t Cell(int p, int c) { return std::uint8_t((p * 16 + c) % 251); }
  TFabricDocument& Doc() { return dm_->Doc(); }
  // Picks the matrix the current mode edits, so one test body can serve dobby and jacquard. The
  // reference belongs to the present document and does not outlive the next Build.
  TMatrix& M() { return Doc().JacquardMode ? Doc().WeaveMatrix : Doc().PegPlan; }
  // Stores the corners as given, both included and x before y. Reversed or oversized corners are
  // passed on deliberately, because ordering and clipping are the commands' work.
  void Select(TTechView v, int x1, int y1, int x2, int y2) {
    shown_ = v;
    sel_ = {x1, y1, x2, y2};
  }

  // Declared first, so it is in place before any document exists and goes last. Questions and
  // messages pile up in it over all the cases of one test.
  TScopedScriptedUI ui_;
  std::unique_ptr<TDM> dm_;
  std::unique_ptr<TTechMainEdit> edit_;
  TTechSelection sel_;
  TTechView shown_ = TTechView::Carton;
  int redraws_ = 0;
};

// --- Clipboard ------------------------------------------------------------------

TEST_F(TechMainEdit, CopyOrdersAReversedSelectionAndClipsItToThePegPlan) {
  Build(4, 8);
  // Ordered, the corners are columns 1 to 5 and rows 2 to 9. A plan of 4 shafts and 8 picks cuts
  // that to columns 1 to 3 and rows 2 to 7, hence a block of 3 x 6.
  Select(TTechView::Carton, 5, 9, 1, 2);
  edit_->Copy();
  EXPECT_EQ(sel_.FirstColumn, 1);
  EXPECT_EQ(sel_.FirstRow, 2);
  EXPECT_EQ(sel_.LastColumn, 3);
  EXPECT_EQ(sel_.LastRow, 7);
  ASSERT_EQ(edit_->Clip.ClipWidth, 3);
  ASSERT_EQ(edit_->Clip.ClipHeight, 6);
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(edit_->Clip.ClipBlock[r][c], Cell(r + 2, c + 1));
  EXPECT_EQ(redraws_, 0);
}

TEST_F(TechMainEdit, BlockCommandsOnAFabricOfMoreShaftsThanTheViewsKeepEveryShaft) {
  // The views stop at 256 shafts; the plan's other shafts are the user's all the same.
  Build(300, 4);
  const TMatrix plan = M();
  Select(TTechView::Carton, 0, 0, 3, 3);
  edit_->Copy();
  EXPECT_TRUE(M() == plan);
  // The move turns only columns 0 to 3, so shafts 4 to 299 must still hold their first values when
  // the insertion below is checked.
  edit_->Move(TTechMove::Up, 1);
  ASSERT_EQ(M()[0].size(), 300u);
  for (int p = 0; p < 4; ++p)
    for (int s = 4; s < 300; ++s) ASSERT_EQ(M()[p][s], Cell(p, s)) << p << " " << s;
  // Pasted with insertion at the third pick: the picks from there move up whole.
  edit_->PasteAt(1, 3, true);
  ASSERT_EQ(Doc().PegPlanPicks, 8);
  for (int p = 0; p < 8; ++p) ASSERT_EQ(M()[p].size(), 300u) << p;
  // The block has 4 picks and goes in at row 2, so old row 2 is now row 6. Shafts past the fourth,
  // which the block does not cover, show that whole rows moved.
  for (int s = 4; s < 300; ++s) ASSERT_EQ(M()[6][s], Cell(2, s)) << s;
}

TEST_F(TechMainEdit, CopyOfASelectionPastTheMatrixCopiesNothing) {
  Build(4, 8);
  // Column 4 is already past the last column, 3, so clipping leaves no width at all, although the
  // rows are valid.
  Select(TTechView::Carton, 4, 0, 6, 3);
  edit_->Copy();
  EXPECT_EQ(edit_->Clip.ClipWidth, 0);
}

TEST_F(TechMainEdit, CutLeavesTheCellsNotRaisedAndUndoBringsThemBack) {
  for (bool jacquard : {false, true}) {
    SCOPED_TRACE(jacquard);
    Build(6, 8, jacquard);
    const TMatrix before = M();
    Select(jacquard ? TTechView::Armure : TTechView::Carton, 1, 2, 2, 4);
    edit_->Cut();
    for (int p = 0; p < 8; ++p)
      for (int c = 0; c < 6; ++c) {
        const bool inside = p >= 2 && p <= 4 && c >= 1 && c <= 2;
        // Cut cells become 1, not 0, because 0 would raise them.
        EXPECT_EQ(M()[p][c], inside ? 1 : Cell(p, c));
      }
    EXPECT_EQ(edit_->Clip.ClipBlock[0][0], Cell(2, 1));
    dm_->UndoEdit();
    EXPECT_EQ(M(), before);
  }
}

TEST_F(TechMainEdit, CutOfDraftingEndsCopiesThemThenDeletesThem) {
  Build(6, 4);
  int deleted = 0;
  // Cutting ends is split in two: the editor fills the clipboard itself and leaves the deletion to
  // this callback. The stub only counts, so the drafting stays as it was.
  edit_->DeleteSelectedEnds = [&] { ++deleted; };
  Select(TTechView::Rentrage, 4, 0, 2, 1);
  edit_->Cut();
  EXPECT_EQ(edit_->Clip.ClipDraftCount, 3);
  // The corners came in reversed, 4 before 2, yet the shafts are stored from the lowest end up.
  EXPECT_EQ(edit_->Clip.DraftingClipboard, (std::vector<std::int32_t>{2, 3, 4}));
  EXPECT_EQ(deleted, 1);
}

TEST_F(TechMainEdit, PasteOfASmallBlockIntoALargerSelectionRepeatsItOnlyWhenAsked) {
  // The first answer is about repeating across the width, the second about the height. With Yes
  // and No the 2 x 3 block fills 5 ends but only 3 picks.
  struct TCase {
    TAnswer width, height;
    int pastedWidth, pastedHeight;
  } cases[] = {{TAnswer::Yes, TAnswer::Yes, 5, 7}, {TAnswer::No, TAnswer::No, 2, 3},
               {TAnswer::Yes, TAnswer::No, 5, 3}, {TAnswer::No, TAnswer::Yes, 2, 7}};
  for (const auto& c : cases) {
    Build(10, 12, true);
    Select(TTechView::Armure, 0, 0, 1, 2);  // 2 ends x 3 picks
    edit_->Copy();
    const TMatrix before = M();
    ui_.Answers = {c.width, c.height};
    Select(TTechView::Armure, 3, 4, 7, 10);  // 5 x 7
    edit_->Paste();
    // The list is not emptied between cases, so the check is that its length stays even, as two
    // questions per paste make it.
    EXPECT_EQ(ui_.Questions.size() % 2, 0u);
    for (int p = 0; p < 12; ++p)
      for (int e = 0; e < 10; ++e) {
        const bool pasted = p >= 4 && p < 4 + c.pastedHeight && e >= 3 && e < 3 + c.pastedWidth;
        // The block starts again from the selection's corner, not from the matrix origin: pick 8,
        // end 6 takes block row 4 % 3 = 1 and column 3 % 2 = 1, so Cell(1, 1) = 17.
        EXPECT_EQ(M()[p][e], pasted ? Cell((p - 4) % 3, (e - 3) % 2) : before[p][e]) << p << "," << e;
      }
  }
}

TEST_F(TechMainEdit, PasteIntoASmallerSelectionPastesTheBlocksFirstCellsWithoutAQuestion) {
  Build(8, 8);
  Select(TTechView::Carton, 0, 0, 3, 3);
  edit_->Copy();
  // A 2 x 2 selection takes the top left quarter of the 4 x 4 block. Cell (7, 7) lies just outside
  // and keeps its 119.
  Select(TTechView::Carton, 5, 5, 6, 6);
  edit_->Paste();
  EXPECT_TRUE(ui_.Questions.empty());
  EXPECT_EQ(M()[5][5], Cell(0, 0));
  EXPECT_EQ(M()[6][6], Cell(1, 1));
  EXPECT_EQ(M()[7][7], Cell(7, 7));
}

TEST_F(TechMainEdit, DraftingPastePastTheRepeatEndsTheRepeatThereAndAnEmptyClipboardPastesNothing) {
  Build(6, 4);
  ui_.DefaultAnswer = TAnswer::Yes;
  Select(TTechView::Rentrage, 2, 0, 2, 5);
  // Nothing has been copied since Build, so even with every question answered Yes the draft must
  // stay straight.
  edit_->Paste();
  EXPECT_EQ(TechMainDraftOf(Doc(), 6), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  edit_->Copy();  // one end: shaft 2
  // The selection reaches end 7 while the repeat has 6 ends. The single copied shaft fills ends 4
  // to 7 and the repeat grows to 8.
  Select(TTechView::Rentrage, 4, 0, 7, 0);
  edit_->Paste();
  EXPECT_EQ(TechMainDraftOf(Doc(), 8), (std::vector<int>{0, 1, 2, 3, 2, 2, 2, 2}));
  EXPECT_EQ(Doc().DraftingRepeat, 8);
  // A paste inside the repeat must not shorten it to the pasted end.
  Select(TTechView::Rentrage, 0, 0, 0, 0);
  edit_->Paste();
  EXPECT_EQ(Doc().DraftingRepeat, 8);
}

// Pasting at pick 8 of 10 leaves room for 3 of the block's 8 rows. Without insertion only those
// are written. With it a jacquard fabric gains just those 3 picks, giving 13 and room for 6 rows,
// while a dobby fabric gains all 8, giving 18 and room for the whole block.
TEST_F(TechMainEdit, PasteAtPositionOfAnEightPickBlock) {
  struct TCase {
    bool jacquard, insert;
    int picks;           // after the paste
    int firstBlockRows;  // block rows pasted from row 7
  } cases[] = {{true, false, 10, 3}, {false, false, 10, 3}, {true, true, 13, 6}, {false, true, 18, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.jacquard) + std::to_string(c.insert));
    Build(4, 10, c.jacquard);
    Select(c.jacquard ? TTechView::Armure : TTechView::Carton, 0, 0, 1, 7);  // 2 x 8
    edit_->Copy();
    const TMatrix before = M();
    edit_->PasteAt(2, 8, c.insert);
    ASSERT_EQ(Doc().PegPlanPicks, c.picks);
    ASSERT_EQ(int(M().size()), c.picks);
    for (int k = 0; k < c.firstBlockRows; ++k) {
      EXPECT_EQ(M()[7 + k][1], Cell(k, 0));
      EXPECT_EQ(M()[7 + k][2], Cell(k, 1));
      const int inserted = c.picks - 10;
      // End 0 lies beside the block, so it shows what insertion does by itself: the new picks are
      // not raised, then the old ones follow. In the jacquard case k = 3 is row 10, which holds
      // old row 7.
      EXPECT_EQ(M()[7 + k][0], !c.insert ? before[7 + k][0] : k < inserted ? 1 : before[7 + k - inserted][0]);
    }
    if (c.insert) {
      const int inserted = c.picks - 10;
      EXPECT_EQ(M()[c.picks - 1][0], before[9][0]);  // the old last pick moved along
      EXPECT_EQ(Doc().WeftRepeat, c.picks);          // linked: the sequences follow
      EXPECT_EQ(Doc().WeftSequence[7 + inserted], 17);
      EXPECT_EQ(Doc().WeftSequence[7], 0);
    }
  }
}

TEST_F(TechMainEdit, InsertionWithUnlinkedRepeatsMovesNoSequenceButZeroesTheInsertedPicks) {
  Build(4, 10);
  // One shortened repeat is enough to unlink both sequences: the weft repeat still equals the 10
  // picks, yet the weft is not moved along either. The entries of the two inserted picks are
  // overwritten with 0 where they stand.
  Doc().RegulatorRepeat = 5;
  Select(TTechView::Carton, 0, 0, 1, 1);
  edit_->Copy();
  edit_->PasteAt(1, 3, true);
  EXPECT_EQ(Doc().PegPlanPicks, 12);
  EXPECT_EQ(Doc().WeftRepeat, 10);
  EXPECT_EQ(Doc().RegulatorRepeat, 5);
  EXPECT_EQ(Doc().WeftSequence[2], 0);
  EXPECT_EQ(Doc().WeftSequence[3], 0);
  EXPECT_EQ(Doc().RegulatorSequence[2], 0);
  EXPECT_EQ(Doc().WeftSequence[4], 14);  // not moved along
}

TEST_F(TechMainEdit, InsertionPastFiftyThousandPicksIsRefusedAndChangesNothing) {
  Build(4, 8);
  Select(TTechView::Carton, 0, 0, 1, 7);
  edit_->Copy();
  // The block is copied while the plan is still small, then the plan is enlarged to leave room for
  // 4 more picks. Inserting 8 would pass the limit, so the command must stop with one message
  // before it changes anything.
  Doc().PegPlanPicks = MaxSequenceEntries - 4;
  ResizeMatrix(Doc().PegPlan, Doc().PegPlanPicks, 4, 1);
  const TMatrix before = M();
  edit_->PasteAt(1, 1, true);
  EXPECT_EQ(Doc().PegPlanPicks, MaxSequenceEntries - 4);
  EXPECT_EQ(M(), before);
  EXPECT_EQ(ui_.Messages.size(), 1u);
}

// --- Moves, mirror and flip -----------------------------------------------------

TEST_F(TechMainEdit, FourMovesUpOfAFourPickBlockComeBackToTheStart) {
  Build(4, 8);
  const TMatrix before = M();
  Select(TTechView::Carton, 0, 2, 3, 5);
  edit_->Move(TTechMove::Up, 1);
  EXPECT_EQ(M()[3][0], before[2][0]);
  EXPECT_EQ(M()[2][0], before[5][0]);
  // Up sends each row to the next higher index and the last selected row back to the first. One
  // step and then three make four, a full turn of the 4 selected rows.
  edit_->Move(TTechMove::Up, 3);
  EXPECT_EQ(M(), before);
  edit_->Move(TTechMove::Left, 1);
  EXPECT_EQ(M()[2][0], before[2][1]);
  EXPECT_EQ(M()[2][3], before[2][0]);
  // A single undo takes back just the last move, the one to the left, and the full turn before it
  // already equals the start.
  dm_->UndoEdit();
  EXPECT_EQ(M(), before);
}

TEST_F(TechMainEdit, DraftingMovesChangeShaftsCyclicallyAndRotateTheRun) {
  // Up and Down change the shaft numbers modulo the shaft count, whereas Left and Right rotate the
  // entries and carry an empty end along unchanged. End 0 is outside the selection and keeps its
  // shaft in each case.
  struct TCase {
    TTechMove move;
    std::vector<int> draft;
  } cases[] = {{TTechMove::Up, {0, 2, 3, 0, 0}},  // -1 goes to shaft 0 with Up and to S - 2 with Down
               {TTechMove::Down, {0, 0, 1, 2, 2}},
               {TTechMove::Left, {0, 2, 3, -1, 1}},
               {TTechMove::Right, {0, -1, 1, 2, 3}}};
  for (const auto& c : cases) {
    Build(4, 4);
    Doc().DraftingRepeat = 5;
    for (int e = 0; e < 5; ++e) Doc().Drafting[e] = std::vector<int>{0, 1, 2, 3, -1}[e];
    Select(TTechView::Rentrage, 1, 0, 4, 3);
    edit_->Move(c.move, 1);
    EXPECT_EQ(TechMainDraftOf(Doc(), 5), c.draft);
  }
}

TEST_F(TechMainEdit, DraftingMovesCountEveryShaftOfAFabricOfMoreThan256) {
  // Wrapping happens at 300 shafts, not at the 256 the views show: Up turns 299 into 0 and Down
  // turns 0 into 299.
  struct TCase {
    TTechMove move;
    std::vector<int> draft;
  } cases[] = {{TTechMove::Up, {281, 0, 1}}, {TTechMove::Down, {279, 298, 299}}};
  for (const auto& c : cases) {
    Build(300, 4);
    Doc().DraftingRepeat = 3;
    for (int e = 0; e < 3; ++e) Doc().Drafting[e] = std::vector<int>{280, 299, 0}[e];
    Select(TTechView::Rentrage, 0, 0, 2, 3);
    edit_->Move(c.move, 1);
    EXPECT_EQ(TechMainDraftOf(Doc(), 3), c.draft);
  }
}

TEST_F(TechMainEdit, MirrorReversesTheDraftingAndKeepsThePegPlan) {
  Build(4, 4);
  Doc().DraftingRepeat = 5;
  for (int e = 0; e < 5; ++e) Doc().Drafting[e] = std::vector<int>{0, 1, 2, 3, 3}[e];
  // The warp repeat is shorter than the drafting repeat, so each must be reversed within its own
  // length: 1, 2, 3 becomes 3, 2, 1.
  Doc().WarpRepeat = 3;
  Doc().WarpSequence[0] = 1;
  Doc().WarpSequence[1] = 2;
  Doc().WarpSequence[2] = 3;
  const TMatrix before = M();
  edit_->MirrorDesign();
  EXPECT_EQ(TechMainDraftOf(Doc(), 5), (std::vector<int>{3, 3, 2, 1, 0}));
  EXPECT_EQ(Doc().WarpSequence[0], 3);
  EXPECT_EQ(Doc().WarpSequence[2], 1);
  EXPECT_EQ(Doc().WarpSequence[3], 3);  // the ends past the repeat follow it
  EXPECT_EQ(Doc().Drafting[5], 3);
  EXPECT_EQ(M(), before);
}

TEST_F(TechMainEdit, FlipReversesPicksAndTheWeftRepeatFromTheLastPick) {
  // New entry k is old entry (picks - 1 - k) modulo the repeat, because the last pick becomes the
  // first. With 7 picks and a repeat of 3 the old indices are 6, 5, 4, that is 0, 2, 1. With 8
  // picks and a repeat of 12 the index turns negative from k = 8 and wraps to 11.
  struct TCase {
    int picks, repeat;
    std::vector<int> weft;  // entries of the repeat after the flip, as indices of the old ones
  } cases[] = {{6, 3, {2, 1, 0}}, {7, 3, {0, 2, 1}}, {8, 12, {7, 6, 5, 4, 3, 2, 1, 0, 11, 10, 9, 8}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picks);
    Build(3, c.picks, true);
    Doc().WeftRepeat = c.repeat;
    for (int k = 0; k < c.repeat; ++k) Doc().WeftSequence[k] = std::uint8_t(k);
    const TMatrix before = M();
    edit_->FlipDesign();
    for (int k = 0; k < c.repeat; ++k) EXPECT_EQ(Doc().WeftSequence[k], c.weft[k]) << k;
    EXPECT_EQ(Doc().WeftSequence[c.repeat], c.weft[0]);
    EXPECT_EQ(M()[0], before[c.picks - 1]);
  }
}

TEST_F(TechMainEdit, FlipOfADobbyFabricDoesNothing) {
  Build(4, 6);
  const TMatrix before = M();
  edit_->FlipDesign();
  EXPECT_EQ(M(), before);
  // Refusing must also leave the document unmarked, or the user would be asked to save a fabric
  // that has not changed.
  EXPECT_FALSE(dm_->Modified());
}

// --- Drafts and shafts ----------------------------------------------------------

TEST_F(TechMainEdit, PointedDraft) {
  // The draft goes up over all shafts and back without repeating the two end shafts, 2S - 2 ends:
  // 6 for 4 shafts and 2 for 2 shafts. One shaft would give an empty repeat, which the next test
  // expects to be refused.
  struct TCase {
    int shafts;
    std::vector<int> draft;
  } cases[] = {{4, {0, 1, 2, 3, 2, 1}}, {2, {0, 1}}};
  for (const auto& c : cases) {
    Build(c.shafts, 4);
    edit_->PointedDraft();
    EXPECT_EQ(Doc().DraftingRepeat, int(c.draft.size()));
    EXPECT_EQ(TechMainDraftOf(Doc(), int(c.draft.size())), c.draft);
    EXPECT_EQ(Doc().Drafting[c.draft.size()], 0);  // repeated on
  }
}

TEST_F(TechMainEdit, PointedDraftOnOneShaftIsRefused) {
  Build(1, 4);
  edit_->PointedDraft();
  EXPECT_EQ(Doc().DraftingRepeat, 1);
  EXPECT_EQ(ui_.Messages.size(), 1u);
  EXPECT_FALSE(dm_->Modified());
}

TEST_F(TechMainEdit, AmalgamatedDraft) {
  // The draft takes every second shaft and then the ones left out. Yes starts at shaft 0 and goes
  // up, No starts at the last shaft and goes down: on 5 shafts 4, 2, 0 and then 3, 1.
  struct TCase {
    int shafts;
    TAnswer firstShafts;
    std::vector<int> draft;
  } cases[] = {{5, TAnswer::Yes, {0, 2, 4, 1, 3}},
               {5, TAnswer::No, {4, 2, 0, 3, 1}},
               {4, TAnswer::Yes, {0, 2, 1, 3}},
               {4, TAnswer::No, {3, 1, 2, 0}}};
  for (const auto& c : cases) {
    Build(c.shafts, 4);
    ui_.Answers = {TAnswer::No, c.firstShafts};  // keep the weave? first shafts?
    edit_->AmalgamatedDraft();
    EXPECT_EQ(TechMainDraftOf(Doc(), c.shafts), c.draft);
  }
}

TEST_F(TechMainEdit, AmalgamatedDraftKeepingTheWeaveLeavesEveryEndsLiftsAsTheyWere) {
  Build(5, 6);
  const TMatrix before = M();
  ui_.Answers = {TAnswer::Yes, TAnswer::Yes};
  edit_->AmalgamatedDraft();
  // The draft was straight before, so before[p][e] is the lift of end e. Keeping the weave means
  // the peg plan columns are rearranged with the draft, and looking up through the new draft finds
  // the same lift.
  for (int p = 0; p < 6; ++p)
    for (int e = 0; e < 5; ++e) EXPECT_EQ(M()[p][Doc().Drafting[e]], before[p][e]);
  dm_->UndoEdit();
  EXPECT_EQ(M(), before);
  EXPECT_EQ(TechMainDraftOf(Doc(), 5), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(TechMainEdit, HeddleOptimisationSplitsTheTwoDenseShaftsOfEight) {
  Build(8, 4);
  auto& d = Doc();
  d.DraftingRepeat = 10;
  const std::vector<int> draft{0, 0, 1, 1, 2, 3, 4, 5, 6, 7};
  for (int e = 0; e < 10; ++e) d.Drafting[e] = draft[e];
  dm_->RepeatDrafting();
  // 100 ends are 10 repeats of 10, so a shaft with two ends per repeat carries 20. Over a reed
  // space of 1 that exceeds the 15 entered below, while the other shafts stay under it.
  d.TotalEnds = 100;  // shafts 0 and 1 hold 20 ends, the others 10
  d.ReedSpace = 1;
  ui_.InputAnswers = {std::string("15")};
  edit_->OptimiseHeddleDensity();
  ASSERT_EQ(d.ShaftCount, 10);
  EXPECT_EQ(d.DraftingRepeat, 20);
  // Ends of a dense shaft go alternately to the old shaft and its new partner, 0 to 8 and 1 to 9,
  // leaving 10 ends on each. The repeat is written out twice.
  EXPECT_EQ(TechMainDraftOf(d, 20), (std::vector<int>{0, 8, 1, 9, 2, 3, 4, 5, 6, 7, 0, 8, 1, 9, 2, 3, 4, 5, 6, 7}));
  for (int p = 0; p < 4; ++p) {
    // The new shafts must lift exactly like the ones they relieve, otherwise the moved ends would
    // weave differently.
    EXPECT_EQ(d.PegPlan[p][8], d.PegPlan[p][0]);
    EXPECT_EQ(d.PegPlan[p][9], d.PegPlan[p][1]);
  }
  EXPECT_EQ(ui_.Messages, (std::vector<std::string>{"Cadre 1 trop dense !", "Cadre 2 trop dense !"}));
}

TEST_F(TechMainEdit, HeddleOptimisationRefusesWhatItCannotDo) {
  // In the last case each of the 255 shafts has 10 ends on a reed space of 0.01, a density of 1000
  // against a limit of 12. That gives one message per dense shaft and one for the refusal, 256 in
  // all.
  struct TCase {
    const char* what;
    long double reedSpace;
    int shafts;
    std::size_t messages;
  } cases[] = {{"reed width 0", 0, 8, 1}, {"no dense shaft", 1000, 8, 1}, {"past 256 shafts", 0.01L, 255, 256}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Build(c.shafts, 4);
    Doc().ReedSpace = c.reedSpace;
    Doc().TotalEnds = c.shafts * 10;
    ui_.Messages.clear();
    ui_.InputAnswers = {std::string("12")};
    const TMatrix before = M();
    edit_->OptimiseHeddleDensity();
    EXPECT_EQ(Doc().ShaftCount, c.shafts);
    EXPECT_EQ(Doc().DraftingRepeat, c.shafts);
    EXPECT_EQ(M(), before);
    EXPECT_EQ(ui_.Messages.size(), c.messages);
  }
}

TEST_F(TechMainEdit, LeaseCheckReportsTheShaftsThatHoldEndsOfBothParities) {
  Build(3, 4);
  // Three shafts in a straight draft put ends 1 and 4, one odd and one even, on the same shaft.
  // With 8 shafts the repeat is even, so a shaft keeps to one parity however many ends follow.
  Doc().TotalEnds = 4;  // ends 1 and 4 on shaft 1
  edit_->CheckLease();
  EXPECT_EQ(ui_.Messages, (std::vector<std::string>{"Envergure impossible, problem décelé sur le cadre 1"}));
  Build(8, 4);
  Doc().TotalEnds = 800;
  ui_.Messages.clear();
  edit_->CheckLease();
  EXPECT_EQ(ui_.Messages, (std::vector<std::string>{"Aucun probleme decelé"}));
}

// --- Sequences ------------------------------------------------------------------

TEST_F(TechMainEdit, WarpFromWeftSkipsPicksWithoutWeft) {
  Build(4, 4);
  Doc().WeftRepeat = 3;
  Doc().WeftSequence[0] = 0;
  // 255 marks a pick without weft. It has no colour to hand to an end, so it is left out and the
  // warp repeat is 2 rather than 3.
  Doc().WeftSequence[1] = 255;
  Doc().WeftSequence[2] = 1;
  edit_->WarpFromWeft();
  EXPECT_EQ(Doc().WarpRepeat, 2);
  EXPECT_EQ(Doc().WarpSequence[0], 0);
  EXPECT_EQ(Doc().WarpSequence[1], 1);
  EXPECT_EQ(Doc().WarpSequence[2], 0);  // repeated on
  EXPECT_EQ(Doc().WarpColourCount, Doc().WeftColourCount);
}

TEST_F(TechMainEdit, WeftFromWarpCopiesTheRepeatAndCountsTheColours) {
  Build(4, 4);
  Doc().WarpRepeat = 3;
  Doc().WarpSequence[0] = 1;
  Doc().WarpSequence[1] = 1;
  Doc().WarpSequence[2] = 2;
  edit_->WeftFromWarp();
  EXPECT_EQ(Doc().WeftRepeat, 3);
  EXPECT_EQ(Doc().WeftSequence[2], 2);
  EXPECT_EQ(Doc().WeftSequence[3], 1);
  EXPECT_EQ(Doc().WeftColourCount, Doc().WarpColourCount);
}

TEST_F(TechMainEdit, WarpFromAWeftWithoutColourIsRefused) {
  Build(4, 4);
  Doc().WeftRepeat = 2;
  // With each pick skipped the warp repeat would be empty, so the command refuses and the 4 ends
  // from Build remain.
  Doc().WeftSequence[0] = Doc().WeftSequence[1] = 255;
  edit_->WarpFromWeft();
  EXPECT_EQ(Doc().WarpRepeat, 4);
  EXPECT_EQ(ui_.Messages.size(), 1u);
}

TEST_F(TechMainEdit, ClearingTheDesignLeavesOneEndAndOnePickOfColourZero) {
  Build(4, 4);
  Doc().WarpRepeat = 2;
  Doc().WarpSequence[1] = 3;
  // A No must leave both repeats alone, so the refusal is tried first on the same fabric that the
  // Yes then clears.
  ui_.Answers = {TAnswer::No};
  edit_->ClearDesign();
  EXPECT_EQ(Doc().WarpRepeat, 2);
  ui_.Answers = {TAnswer::Yes};
  edit_->ClearDesign();
  EXPECT_EQ(Doc().WarpRepeat, 1);
  EXPECT_EQ(Doc().WeftRepeat, 1);
  EXPECT_EQ(Doc().WarpSequence[1], 0);
  EXPECT_EQ(Doc().WeftSequence[7], 0);
}

TEST_F(TechMainEdit, ResettingTheJacquardWeavesGivesEveryColourAndLayerAGroundWeave) {
  Build(4, 4, true);
  auto& d = Doc();
  auto design = std::make_shared<TZDataBitMap>();
  // The palette's three colours decide how many weaves are made: 3 colours x 2 warp layers x 1
  // weft layer. Colour index 3 is past the palette and must stay without one.
  TPalArray palette(3);
  design->AllocateInMemory(4, 4, pf8bit, false, palette);
  d.DesignImage = design;
  d.JacquardWarpLayers = 2;
  d.JacquardWeftLayers = 1;
  // An old library name left behind would no longer match the new weave, so the reset has to empty
  // it as well.
  d.JacquardCellWeaveNames[1][1][0] = "twill";
  ui_.Answers = {TAnswer::Yes};
  edit_->ResetJacquardWeaves();
  for (int c = 0; c < 3; ++c)
    for (int l = 0; l < 2; ++l) {
      const auto& w = d.JacquardCellWeaves[c][l][0];
      ASSERT_TRUE(w) << c << "," << l;
      EXPECT_EQ(w->GetWidth(), 1);
      EXPECT_EQ(w->GetScanLine(0)[0], 255);
    }
  EXPECT_FALSE(d.JacquardCellWeaves[3][0][0]);
  EXPECT_TRUE(d.JacquardCellWeaveNames[1][1][0].empty());
}

// --- Library weave --------------------------------------------------------------

// An 8-bit bitmap file of 4 x 6, bottom row first: pick p raises shaft p mod 4.
std::vector<std::uint8_t> TechMainWeaveBitmap() {
  std::vector<std::uint8_t> b = {
      0x42, 0x4D, 0x56, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3E, 0x00, 0x00, 0x00,  // file header: 86 bytes, pixels at 62
      0x28, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00,              // 40-byte header, 4 x 6
      0x01, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x18, 0x00, 0x00, 0x00,              // 1 plane, 8 bits, 24 bytes
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,              // 2 colours
      0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00,  // black, white
      0x00, 0x01, 0x01, 0x01,  // pick 1
      0x01, 0x00, 0x01, 0x01,
      0x01, 0x01, 0x00, 0x01,
      0x01, 0x01, 0x01, 0x00,
      0x00, 0x01, 0x01, 0x01,
      0x01, 0x00, 0x01, 0x01,  // pick 6, the top row
  };
  return b;
}

TEST_F(TechMainEdit, LibraryWeaveBecomesThePegPlanWithAStraightDraft) {
  // With the first shaft at the right the picture's columns are read mirrored, s taking column 3 -
  // s, while the draft stays straight. Pick 1 then raises shaft index 2 instead of 1.
  for (bool right : {false, true}) {
    Build(8, 10);
    dm_->Settings.FirstShaftAtRight = right;
    ASSERT_TRUE(edit_->WeaveToPegPlan(TechMainWeaveBitmap()));
    auto& d = Doc();
    EXPECT_EQ(d.ShaftCount, 4);
    EXPECT_EQ(d.PegPlanPicks, 6);
    EXPECT_EQ(d.DraftingRepeat, 4);
    EXPECT_EQ(TechMainDraftOf(d, 6), (std::vector<int>{0, 1, 2, 3, 0, 1}));
    for (int p = 0; p < 6; ++p)
      for (int s = 0; s < 4; ++s) EXPECT_EQ(d.PegPlan[p][s], (right ? 3 - s : s) == p % 4 ? 0 : 1) << p << "," << s;
  }
}

TEST_F(TechMainEdit, LibraryWeaveThatCannotBeReadOrHasNoWidthChangesNothing) {
  std::vector<std::uint8_t> empty = TechMainWeaveBitmap();
  // Byte 18 is the low byte of the width in a BMP header. The cut to 40 bytes below ends inside
  // the headers, so one picture fails on its size and the other on its length.
  empty[18] = 0;  // width 0
  std::vector<std::uint8_t> truncated = TechMainWeaveBitmap();
  truncated.resize(40);
  for (const auto& picture : {empty, truncated}) {
    Build(8, 10);
    const TMatrix before = M();
    EXPECT_FALSE(edit_->WeaveToPegPlan(picture));
    EXPECT_EQ(Doc().ShaftCount, 8);
    EXPECT_EQ(Doc().PegPlanPicks, 10);
    EXPECT_EQ(M(), before);
  }
}

// --- Undo -----------------------------------------------------------------------

TEST_F(TechMainEdit, UndoTwiceRestoresTheSameStateOnDobbyAndJacquard) {
  for (bool jacquard : {false, true}) {
    SCOPED_TRACE(jacquard);
    Build(4, 6, jacquard);
    const TMatrix before = M();
    const int weft0 = Doc().WeftSequence[0];
    Select(jacquard ? TTechView::Armure : TTechView::Carton, 0, 0, 3, 5);
    edit_->Cut();
    // Written after Cut saved its state, without an undo point of its own. The undo must bring it
    // back too, so the saved state covers the sequences and not only the matrix.
    Doc().WeftSequence[0] = 99;
    dm_->UndoEdit();
    EXPECT_EQ(M(), before);
    // The saved state has to survive its own use: a change made directly after the first undo is
    // removed by a second one.
    M()[0][0] = 77;
    dm_->UndoEdit();
    EXPECT_EQ(M(), before);
    EXPECT_EQ(Doc().WeftSequence[0], weft0);
  }
}

}  // namespace
