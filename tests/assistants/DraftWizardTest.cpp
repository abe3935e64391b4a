/*
 * Checks the draft assistant on a small in-memory fabric: opening it, entering shafts and dents at
 * a cursor, adding empty dents, undo, and the limits of the 50000-end warp. The fixture fills a
 * document with a short draft and denting, repeats them, and the cases then build a TDraftWizard
 * over the TDM and a cursor variable. The wizard moves that variable itself, so a case can read or
 * set the position directly. Building the wizard may already lengthen both repeats, so a case sets
 * the repeats it needs beforehand.
 */
#include "assistants/DraftWizard.h"

#include <gtest/gtest.h>

#include "document/DM.h"
#include "document/FabricDocument.h"
#include "platform/UserInterface.h"

namespace {

struct DraftWizard : ::testing::Test {
  TScopedScriptedUI ui;
  TDM dm{std::make_unique<TFabricDocument>(7)};
  std::int32_t cursor = 0;
  // A straight draft over four shafts, the denting 0 0 1 1 repeated.
  void SetUp() override {
    auto& d = dm.Doc();
    d.ShaftCount = d.PegPlanPicks = 4;
    ResizeMatrix(d.PegPlan, 4, 4);
    // Six ends over four shafts store 0 1 2 3 0 1. With the denting repeat of 4 below, an opening
    // brings both repeats to 12 unless a case changes one of them first.
    d.DraftingRepeat = 6;
    for (int i = 0; i < 6; ++i) d.Drafting[std::size_t(i)] = i % 4;
    d.DentingRepeat = 4;
    const std::uint8_t dents[] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) d.Denting[std::size_t(i)] = dents[i];
    dm.RepeatDrafting();
    dm.RepeatDenting();
  }
  std::vector<int> Denting(int n) const {
    std::vector<int> v;
    for (int i = 0; i < n; ++i) v.push_back(dm.Doc().Denting[std::size_t(i)]);
    return v;
  }
};

TEST_F(DraftWizard, OpeningGivesBothRepeatsOneThatKeepsEveryEndsShaftAndDent) {
  struct Case {
    std::int32_t Drafting, Denting, Common;
  };
  // The common multiple, or both kept when it would pass the warp's 50000 ends.
  for (const Case c : {Case{6, 4, 12}, Case{8, 4, 8}, Case{3, 6, 6}, Case{5, 5, 5}, Case{7919, 7907, 0}}) {
    // The last case has two primes whose common multiple is their product, 62615533, far past
    // 50000. Its Common of 0 means that both repeats must stay as they were.
    TDM fabric{std::make_unique<TFabricDocument>(7)};
    auto& d = fabric.Doc();
    d.DraftingRepeat = c.Drafting;
    d.DentingRepeat = c.Denting;
    for (int i = 0; i < c.Drafting; ++i) d.Drafting[std::size_t(i)] = i % 3;
    // Cuts the repeat into up to seven stretches of alternating 0 and 1; for a repeat of 4 this
    // gives 0 1 1 1.
    for (int i = 0; i < c.Denting; ++i) d.Denting[std::size_t(i)] = std::uint8_t(i * 7 / c.Denting % 2);
    d.MissDents[std::size_t(c.Denting - 1)] = 2;
    fabric.RepeatDrafting();
    fabric.RepeatDenting();
    // Taken before the wizard opens, so the comparisons below show whether a longer repeat altered
    // even one end.
    const auto drafting = d.Drafting;
    const auto denting = d.Denting;
    const auto missDents = d.MissDents;
    std::int32_t at = 0;
    TDraftWizard wizard(fabric, at);
    EXPECT_EQ(d.DraftingRepeat, c.Common ? c.Common : c.Drafting) << c.Drafting << " " << c.Denting;
    EXPECT_EQ(d.DentingRepeat, c.Common ? c.Common : c.Denting) << c.Drafting << " " << c.Denting;
    // Repeating the sequences, as the next edit does, changes no end.
    fabric.RepeatDrafting();
    fabric.RepeatDenting();
    fabric.RepeatMissDents();
    EXPECT_TRUE(d.Drafting == drafting) << c.Drafting << " " << c.Denting;
    EXPECT_TRUE(d.Denting == denting) << c.Drafting << " " << c.Denting;
    EXPECT_TRUE(d.MissDents == missDents) << c.Drafting << " " << c.Denting;
    // Opening may lengthen the repeats, but it must not count as an edit of the document.
    EXPECT_FALSE(fabric.Modified());
  }
}

TEST_F(DraftWizard, DentsAlternateAndTheLastOneCountsTheFirstDentOfTheNextRepeat) {
  // The denting was already repeated from 0 0 1 1, so ends 0 to 5 hold 0 0 1 1 0 0. Both repeats
  // are now 6 and opening leaves them alone.
  dm.Doc().DentingRepeat = 6;
  TDraftWizard wizard(dm, cursor);
  EXPECT_EQ(dm.Doc().DentingRepeat, 6);
  EXPECT_EQ(wizard.EnterDent(2), 2);
  EXPECT_EQ(wizard.EnterDent(2), 2);
  // Its dent (0) runs on into the first dent of the next repeat: 2 + 2 ends.
  EXPECT_EQ(wizard.EnterDent(2), 4);
  EXPECT_EQ(Denting(6), (std::vector<int>{0, 0, 1, 1, 0, 0}));
  EXPECT_EQ(cursor, 6);
  EXPECT_EQ(dm.Doc().DentingRepeat, 6);
}

TEST_F(DraftWizard, ARepeatOfOneDentNeverCountsOnAcrossTheRepeat) {
  dm.Doc().DraftingRepeat = 3;
  TDraftWizard wizard(dm, cursor);
  // The three ends are all dent 0, and the returned count is just those 3, without the first dent
  // of the following repeat added.
  EXPECT_EQ(wizard.EnterDent(3), 3);
  EXPECT_EQ(Denting(3), (std::vector<int>{0, 0, 0}));
}

TEST_F(DraftWizard, ShaftsGoInAtTheCursorAndOkMakesOneCommonRepeat) {
  dm.Doc().DraftingRepeat = 8;
  TDraftWizard wizard(dm, cursor);
  ASSERT_EQ(dm.Doc().DentingRepeat, 8);
  // Shafts are entered counting from 1 and stored counting from 0, so 4 3 2 1 becomes 3 2 1 0.
  // Twelve entries run past the opening repeat of 8 and stretch the drafting repeat to 12, while
  // the denting repeat waits for Ok.
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(wizard.EnterShaft(4 - i % 4));
  EXPECT_EQ(cursor, 12);
  EXPECT_EQ(dm.Doc().DraftingRepeat, 12);
  EXPECT_EQ(dm.Doc().DentingRepeat, 8);
  // Both repeats end at 12 here, not at 24, the least common multiple of 12 and 8.
  wizard.Ok();
  const auto& d = dm.Doc();
  EXPECT_EQ(d.DraftingRepeat, 12);
  EXPECT_EQ(d.DentingRepeat, 12);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(d.Drafting[std::size_t(i)], 3 - i % 4) << i;
}

TEST_F(DraftWizard, OnlyTheFirstChangeOfAnOpeningIsTheUndoPoint) {
  TDraftWizard wizard(dm, cursor);
  wizard.EnterShaft(3);
  wizard.EnterShaft(3);
  wizard.EnterDent(2);
  // One undo takes back all three entries, so ends 0 and 1 show the shafts from SetUp again.
  dm.UndoEdit();
  EXPECT_EQ(dm.Doc().Drafting[0], 0);
  EXPECT_EQ(dm.Doc().Drafting[1], 1);
  // A new opening makes a new undo point.
  TDraftWizard again(dm, cursor);
  // The entries must land on end 0, the end checked after the undo. Had the second entry set an
  // undo point of its own, end 0 would still hold 1.
  cursor = 0;
  again.EnterShaft(2);
  again.EnterShaft(4);
  dm.UndoEdit();
  EXPECT_EQ(dm.Doc().Drafting[0], 0);
}

TEST_F(DraftWizard, EmptyDentsGoAfterTheLastEnteredEnd) {
  TDraftWizard wizard(dm, cursor);
  EXPECT_FALSE(wizard.CanAddMissDent());  // at position 0
  EXPECT_FALSE(wizard.AddMissDent());
  // Three ends put the cursor at 3, so the empty dents are counted on end 2, the one just before
  // it.
  wizard.EnterDent(3);
  ASSERT_TRUE(wizard.CanAddMissDent());
  ASSERT_TRUE(wizard.AddMissDent());
  ASSERT_TRUE(wizard.AddMissDent());
  EXPECT_EQ(dm.Doc().MissDents[2], 2);
  EXPECT_TRUE(dm.HasMissDents());
  wizard.ClearMissDents();
  EXPECT_FALSE(dm.HasMissDents());
}

TEST_F(DraftWizard, AnEmptyDentPastTheLargestCountIsRefused) {
  TDraftWizard wizard(dm, cursor);
  wizard.EnterDent(3);
  dm.Doc().MissDents[2] = INT32_MAX;
  EXPECT_FALSE(wizard.AddMissDent());
  EXPECT_EQ(dm.Doc().MissDents[2], INT32_MAX);
}

TEST_F(DraftWizard, TheCursorStaysOnTheWarpsFiftyThousandEnds) {
  TDraftWizard wizard(dm, cursor);
  wizard.Previous();
  EXPECT_EQ(cursor, 0);
  // Positions count from 1 and the cursor from 0, so 25 gives 24 and 50000 gives 49999. A refused
  // position leaves the cursor where the last accepted one put it.
  struct {
    std::int64_t position;
    bool taken;
    std::int32_t cursor;
  } const gotos[] = {{25, true, 24}, {0, false, 24}, {-3, false, 24}, {50001, false, 24}, {50000, true, 49999}};
  for (const auto& g : gotos) {
    EXPECT_EQ(wizard.GoTo(g.position), g.taken) << g.position;
    EXPECT_EQ(cursor, g.cursor) << g.position;
  }
  EXPECT_FALSE(wizard.EnterDent(2));  // would end past the last end
  // One end is left at cursor 49999, enough for a shaft. The cursor then rests at 50000, one past
  // the last end, where further entries are refused and Next stays put.
  EXPECT_TRUE(wizard.EnterShaft(2));
  EXPECT_EQ(cursor, 50000);
  EXPECT_EQ(dm.Doc().DraftingRepeat, 50000);
  EXPECT_FALSE(wizard.EnterShaft(2));
  EXPECT_FALSE(wizard.EnterDent(1));
  wizard.Next();
  EXPECT_EQ(cursor, 50000);
  wizard.Reset();
  EXPECT_EQ(cursor, 0);
}

}  // namespace
