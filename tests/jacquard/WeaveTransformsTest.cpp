// Weave transforms and fills on small weaves written as rows from the top:
// '0' warp up, '1' weft up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/ZDataBitMap.h"
#include "jacquard/WeavePicture.h"
#include "jacquard/WeaveTransforms.h"
#include "platform/UserInterface.h"

namespace {

using TransformRows = std::vector<std::string>;

void TransformWeave(TZDataBitMap& w, const TransformRows& rowsFromTop) {
  // Width is taken from the first row: the list must not be empty, and a longer row further down
  // would be written past its end.
  AllocateWeave(w, int(rowsFromTop[0].size()), int(rowsFromTop.size()));
  for (std::size_t y = 0; y < rowsFromTop.size(); ++y)
    for (std::size_t x = 0; x < rowsFromTop[y].size(); ++x) w.Rows()[y][x] = rowsFromTop[y][x] == '0' ? 0 : 255;
}

// Letters for cell values, to follow where each cell goes.
void LetterWeave(TZDataBitMap& w, const TransformRows& rowsFromTop) {
  AllocateWeave(w, int(rowsFromTop[0].size()), int(rowsFromTop.size()));
  for (std::size_t y = 0; y < rowsFromTop.size(); ++y)
    for (std::size_t x = 0; x < rowsFromTop[y].size(); ++x) w.Rows()[y][x] = std::uint8_t(rowsFromTop[y][x]);
}

// Without letters, 0 reads as '0' and any other value as '1', so a weave filled by LetterWeave has
// to be read with letters set or it comes back as ones.
TransformRows TransformText(const TZDataBitMap& w, bool letters = false) {
  TransformRows rows;
  for (int y = 0; y < w.Height(); ++y) {
    std::string r;
    for (int x = 0; x < w.Width(); ++x)
      r += letters ? char(w.Rows()[std::size_t(y)][x]) : (w.Rows()[std::size_t(y)][x] == 0 ? '0' : '1');
    rows.push_back(r);
  }
  return rows;
}

// The corners are cell indices and both ends are included, hence the - 1: a 4 x 4 weave gives 0,
// 0, 3, 3.
TWeaveSelection WholeOf(const TZDataBitMap& w) { return {0, 0, w.Width() - 1, w.Height() - 1}; }

}  // namespace

TEST(WeaveTransforms, InvertMirrorAndRotationsComeBackToTheWeave) {
  TZDataBitMap original, w;
  // Four ends by three picks, so a quarter turn has to change the size as well, and no two of the
  // rows are alike.
  TransformWeave(original, {"0110", "1101", "0001"});
  CopyWeave(original, w);
  InvertWeave(w);
  EXPECT_EQ(TransformText(w), (TransformRows{"1001", "0010", "1110"}));
  InvertWeave(w);
  EXPECT_TRUE(WeavesEqual(w, original));
  for (bool horizontal : {true, false}) {
    MirrorWeave(w, horizontal);
    // Checked between the two mirrors, since a mirror that did nothing would also pass the
    // comparison after the second one.
    EXPECT_FALSE(WeavesEqual(w, original));
    MirrorWeave(w, horizontal);
    EXPECT_TRUE(WeavesEqual(w, original));
  }
  // Four clockwise turns go through 3 x 4 and back twice, so a mix-up of width and height would
  // show.
  for (int i = 0; i < 4; ++i) RotateWeave90(w, true);
  EXPECT_TRUE(WeavesEqual(w, original));
  RotateWeave90(w, true);
  RotateWeave90(w, false);
  EXPECT_TRUE(WeavesEqual(w, original));
}

TEST(WeaveTransforms, MirrorsReverseEndsOrPicks) {
  TZDataBitMap w;
  LetterWeave(w, {"ABC", "DEF"});
  MirrorWeave(w, true);
  EXPECT_EQ(TransformText(w, true), (TransformRows{"CBA", "FED"}));
  // Works on the result of the first mirror, so the expected text is the original turned by half a
  // turn.
  MirrorWeave(w, false);
  EXPECT_EQ(TransformText(w, true), (TransformRows{"FED", "CBA"}));
}

TEST(WeaveTransforms, ClockwiseTurnOfThreeByTwoPutsTheOldBottomLeftTopLeft) {
  TZDataBitMap w;
  LetterWeave(w, {"ABC", "DEF"});
  RotateWeave90(w, true);
  ASSERT_EQ(w.Width(), 2);
  ASSERT_EQ(w.Height(), 3);
  // Clockwise, the new top row is the old left column read from the bottom: D, then A.
  EXPECT_EQ(TransformText(w, true), (TransformRows{"DA", "EB", "FC"}));
  // Filled anew because the first turn left the weave two ends wide and three picks high.
  LetterWeave(w, {"ABC", "DEF"});
  RotateWeave90(w, false);
  // The other way, the new top row is the old right column read from the top: C, then F.
  EXPECT_EQ(TransformText(w, true), (TransformRows{"CF", "BE", "AD"}));
}

TEST(WeaveTransforms, CyclicMovesWrapAndAmountsBeyondTheSizeWrapRound) {
  struct Case {
    TWeaveMove move;
    int amount;
    TransformRows expected;
  };
  // Amounts count modulo the size in the direction of the move. Right 7 on four ends is right 3,
  // the same as left 1; left 9 is left 1; up 3 on two picks is up 1; up 100 is no move.
  const Case cases[] = {
      {TWeaveMove::Right, 1, {"DABC", "HEFG"}}, {TWeaveMove::Right, 4, {"ABCD", "EFGH"}},
      {TWeaveMove::Right, 7, {"BCDA", "FGHE"}}, {TWeaveMove::Right, 3, {"BCDA", "FGHE"}},
      {TWeaveMove::Left, 1, {"BCDA", "FGHE"}},  {TWeaveMove::Left, 9, {"BCDA", "FGHE"}},
      {TWeaveMove::Down, 1, {"EFGH", "ABCD"}},  {TWeaveMove::Up, 3, {"EFGH", "ABCD"}},
      {TWeaveMove::Up, 100, {"ABCD", "EFGH"}},
  };
  for (const auto& c : cases) {
    TZDataBitMap w;
    LetterWeave(w, {"ABCD", "EFGH"});
    MoveWeave(w, c.move, c.amount);
    EXPECT_EQ(TransformText(w, true), c.expected) << int(c.move) << " by " << c.amount;
  }
  // With two picks, up 1 and down 1 give the same rows, so three picks are needed to tell the
  // directions apart: down 1 brings the last row to the top.
  TZDataBitMap tall;
  LetterWeave(tall, {"A", "B", "C"});
  MoveWeave(tall, TWeaveMove::Down, 1);
  EXPECT_EQ(TransformText(tall, true), (TransformRows{"C", "A", "B"}));
}

TEST(WeaveTransforms, TwillAndSatinRepeatTheBottomRowShifted) {
  TZDataBitMap w;
  // Only the bottom row matters. Each pick above repeats it one end further to the right, so the
  // raised end climbs 1, 2, 3, 4 from the bottom.
  TransformWeave(w, {"1111", "1111", "1111", "0111"});
  FillSerge(w, WholeOf(w));
  EXPECT_EQ(TransformText(w), (TransformRows{"1110", "1101", "1011", "0111"}));

  TScopedScriptedUI ui;
  // The two bottom rows set the step: end 1 is raised on pick 1 and end 3 on pick 2, a step of 2.
  // Counting on wraps at five ends, so 5 + 2 becomes end 2.
  TransformWeave(w, {"11111", "11111", "11111", "11011", "01111"});
  ASSERT_TRUE(FillSatin(w, WholeOf(w)));
  // Raised ends from the bottom: 1, 3, 5, 2, 4.
  EXPECT_EQ(TransformText(w), (TransformRows{"11101", "10111", "11110", "11011", "01111"}));
  EXPECT_TRUE(ui.Messages.empty());
}

TEST(WeaveTransforms, SatinWithoutAStepShowsIds19AndChangesNothing) {
  TScopedScriptedUI ui;
  TZDataBitMap w, before;
  // The second row from the bottom has no raised end, so there is no step to read. The raised end
  // in the top row is there to show that the refused fill has not overwritten it.
  TransformWeave(w, {"10111", "11111", "01111"});
  CopyWeave(w, before);
  EXPECT_FALSE(FillSatin(w, WholeOf(w)));
  ASSERT_EQ(ui.Messages.size(), 1u);
  // Compared through the same lookup the code uses, so the test holds whichever language is set.
  EXPECT_EQ(ui.Messages[0], FlipWeaveText("IDS_19"));
  EXPECT_TRUE(WeavesEqual(w, before));
}

TEST(WeaveTransforms, FillsWorkInsideTheClippedSelectionOnly) {
  TZDataBitMap w;
  TransformWeave(w, {"1111", "1111", "1111"});
  // Both corners are included, so this covers 2 x 2 cells. Of these, (0, 0) and (1, 1) are raised,
  // the ones with an even x + y.
  FillToile(w, {0, 0, 1, 1});
  EXPECT_EQ(TransformText(w), (TransformRows{"0111", "1011", "1111"}));
  // A selection reaching past the weave is clipped; one right of it does nothing.
  TransformWeave(w, {"1111", "1111", "1111"});
  FillToile(w, {2, 1, 9, 9});
  // The clipped selection is ends 2 to 3 on rows 1 to 2. Raised are (3, 1) and (2, 2), again with
  // an even x + y.
  EXPECT_EQ(TransformText(w), (TransformRows{"1111", "1110", "1101"}));
  // This selection starts one end right of the weave and the next one starts one row below it.
  // Neither may be pulled back onto the last end or row.
  FillToile(w, {4, 0, 6, 2});
  FillToile(w, {0, 3, 3, 5});
  EXPECT_EQ(TransformText(w), (TransformRows{"1111", "1110", "1101"}));
  // A twill of a two-end selection wraps inside it.
  TransformWeave(w, {"1111", "1111", "1011"});
  FillSerge(w, {1, 0, 2, 2});
  // The selection is ends 1 to 2 and its bottom row reads "01". Shifted once it is "10", shifted
  // twice it is "01" again, while ends 0 and 3 stay weft up.
  EXPECT_EQ(TransformText(w), (TransformRows{"1011", "1101", "1011"}));
  ClearWeave(w);
  EXPECT_EQ(TransformText(w), (TransformRows{"1111", "1111", "1111"}));
}

TEST(WeaveTransforms, NewWeaveAnsweredNoKeepsEndOneAndPickOne) {
  TScopedScriptedUI ui;
  TZDataBitMap w;
  TransformWeave(w, {"01", "00"});
  // The answer is queued before the call, because NewWeave asks its question while it runs.
  ui.Answers.push_back(TAnswer::No);
  ASSERT_TRUE(NewWeave(w, 3, 3));
  ASSERT_EQ(ui.Questions.size(), 1u);
  EXPECT_EQ(ui.Questions[0].text, FlipWeaveText("IDS_22"));
  // The old cells stay at the bottom left, where end 1 and pick 1 are, and the new end and pick
  // come in weft up: "00" becomes "001" and "01" becomes "011".
  EXPECT_EQ(TransformText(w), (TransformRows{"111", "011", "001"}));
  ui.Answers.push_back(TAnswer::No);
  ASSERT_TRUE(NewWeave(w, 1, 2));
  // Shrinking keeps the same corner: of the three picks the two at the bottom remain, each with
  // its first end.
  EXPECT_EQ(TransformText(w), (TransformRows{"0", "0"}));
  ui.Answers.push_back(TAnswer::Yes);
  ASSERT_TRUE(NewWeave(w, 2, 1));
  EXPECT_EQ(TransformText(w), (TransformRows{"11"}));
  // A side must lie between 1 and MaxWeaveSide; zero and one past the limit are both refused.
  EXPECT_FALSE(NewWeave(w, 0, 3));
  EXPECT_FALSE(NewWeave(w, MaxWeaveSide + 1, 3));
  // Also sets the size: the 2 x 1 weave becomes a single cell with the given value.
  SolidWeave(w, 0);
  EXPECT_EQ(TransformText(w), (TransformRows{"0"}));
}

TEST(WeaveTransforms, SpreadPlacesEachCellAtEveryFactorthEndAndPick) {
  TZDataBitMap w;
  LetterWeave(w, {"AB", "CD"});
  ASSERT_TRUE(SpreadWeave(w, 2, 2));
  // Picks 1 and 3 from the bottom, ends 1 and 3; weft up (255) elsewhere.
  const std::string f(1, char(255));
  // An old cell lands on the first end and the lowest pick of its 2 x 2 group, so pick 1 stays at
  // the bottom: C goes from row 1 to row 3 counted from the top, and A from row 0 to row 1.
  EXPECT_EQ(TransformText(w, true), (TransformRows{f + f + f + f, "A" + f + "B" + f, f + f + f + f, "C" + f + "D" + f}));
  LetterWeave(w, {"AB", "CD"});
  // The first factor spreads the ends and the second the picks, so 3 and 1 widen the weave and
  // leave its height alone.
  ASSERT_TRUE(SpreadWeave(w, 3, 1));
  EXPECT_EQ(TransformText(w, true), (TransformRows{"A" + f + f + "B" + f + f, "C" + f + f + "D" + f + f}));
}

TEST(WeaveTransforms, SpreadBeyondTheLargestWeaveIsRefusedWithoutOverflow) {
  TScopedScriptedUI ui;
  TZDataBitMap w;
  AllocateWeave(w, 101, 2, 0);
  // 101 ends times 100 would be 10100, just over MaxWeaveSide. The refusal shows one message and
  // leaves the weave at its old size.
  EXPECT_FALSE(SpreadWeave(w, 100, 100));
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(w.Width(), 101);
  AllocateWeave(w, 100, 100, 0);
  // 100 times 100 reaches MaxWeaveSide exactly on both sides, which is still allowed.
  ASSERT_TRUE(SpreadWeave(w, 100, 100));
  EXPECT_EQ(w.Width(), MaxWeaveSide);
  EXPECT_EQ(w.Height(), MaxWeaveSide);
  // The bottom left cell keeps its value 0, and the end beside it is one of the weft-up cells put
  // in between.
  EXPECT_EQ(w.Rows()[MaxWeaveSide - 1][0], 0);
  EXPECT_EQ(w.Rows()[MaxWeaveSide - 1][1], 255);
}
