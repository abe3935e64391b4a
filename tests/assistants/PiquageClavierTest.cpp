// The denting keyboard entry on the fabric.
#include "assistants/PiquageClavier.h"

#include <gtest/gtest.h>

#include "document/DM.h"
#include "platform/UserInterface.h"

namespace {

// SetUp gives a straight draft on shafts 0 to 3 and a denting of two ends per dent, 0, 0, 1, 1.
// Denting holds the parity of the dent, not its number.
struct PiquageClavier : ::testing::Test {
  TScopedScriptedUI ui;
  TDM dm{std::make_unique<TFabricDocument>(7)};
  TFabricDocument& d = dm.Doc();
  void SetUp() override {
    d.DraftingRepeat = 4;
    for (int i = 0; i < 4; ++i) d.Drafting[i] = i;
    // The entries beyond the repeat are filled from it, so this has to follow the writing of the
    // first four.
    dm.RepeatDrafting();
    d.DentingRepeat = 4;
    for (int i = 0; i < 4; ++i) d.Denting[i] = std::uint8_t(i / 2);
    dm.RepeatDenting();
    // Clearing the flag last means that a later Modified comes from the denting entry and not from
    // this preparation.
    dm.SetModified(false);
  }
  std::vector<int> Range(const auto& seq, int n) { return std::vector<int>(seq.begin(), seq.begin() + n); }
};

}  // namespace

TEST_F(PiquageClavier, DentsOfTheTextBecomeTheDentingRepeat) {
  // The dents of 2, 2 and 3 ends make the repeat of 7. The 0 is an empty dent and takes no end: it
  // is noted on the end before it, index 3, and does not turn the parity.
  ASSERT_TRUE(ApplyDentingText(dm, "2-2-0-3-", true, true).Applied);
  EXPECT_EQ(d.DentingRepeat, 7);
  EXPECT_EQ(Range(d.Denting, 7), (std::vector<int>{0, 0, 1, 1, 0, 0, 0}));
  EXPECT_EQ(Range(d.MissDents, 7), (std::vector<int>{0, 0, 0, 1, 0, 0, 0}));
  // The drafting is lengthened by its own repeat to cover the denting.
  EXPECT_EQ(d.DraftingRepeat, 7);
  EXPECT_EQ(Range(d.Drafting, 7), (std::vector<int>{0, 1, 2, 3, 0, 1, 2}));
  // The next repeat starts with the other parity, so that the dents keep alternating.
  EXPECT_EQ(d.Denting[7], 1);
  EXPECT_TRUE(dm.Modified());
}

TEST_F(PiquageClavier, CapturedTextsFoldRepeatedDents) {
  const struct {
    const char* typed;
    const char* shown;
  } cases[] = {
      {"3-3-2-3-3-2-", "2(3-3-2-)"},
      {"3-3-3-3-", "2(3-3-)"},
      {"2-2-0-3-", "2-2-0-3-"},
      {"2(2-0-)1-", "2(2-0-)1-"},
      {"2(1-1(2-))", "2(1-2-)"},
      {" 3 - \n 4-", "3-4-"},
  };
  for (const auto& c : cases) {
    // Applying lengthens the drafting to cover the denting but was not seen to shorten it. After
    // the 16 ends of the first case, a longer drafting repeat would make the 12 ends of the next
    // read differently.
    d.DraftingRepeat = 1;
    ASSERT_TRUE(ApplyDentingText(dm, c.typed, true, false).Applied) << c.typed;
    EXPECT_EQ(CaptureDentingText(dm), c.shown) << c.typed;
  }
  // The denting still repeats over 7 ends, but with a drafting repeat of 1 only the first end is
  // captured.
  d.DraftingRepeat = 1;
  EXPECT_EQ(CaptureDentingText(dm), "1-");
}

TEST_F(PiquageClavier, TextsOfNoEndOrTooManyEndsChangeNothing) {
  const auto denting = d.Denting;
  d.MissDents[30] = 2;
  // Refused are texts without an end, with only empty dents or with more than 50000 ends. 25000
  // and 25001 make 50001, and the nested counts multiply to about 10 to the power 12, too large
  // for a 32-bit number.
  for (const char* text : {"", "0-0-", "abc", "50001-", "25000-25001-", "9999(9999(9999(1-)))"}) {
    EXPECT_FALSE(ApplyDentingText(dm, text, true, true).Applied) << text;
    EXPECT_TRUE(d.Denting == denting) << text;
    EXPECT_EQ(d.DentingRepeat, 4) << text;
    EXPECT_EQ(d.MissDents[30], 2) << "empty dents not cleared: " << text;
    EXPECT_FALSE(dm.Modified()) << text;
  }
  // Exactly 50000 ends are still accepted.
  EXPECT_TRUE(ApplyDentingText(dm, "25000-25000-", true, false).Applied);
  EXPECT_EQ(d.DentingRepeat, 50000);
}

TEST_F(PiquageClavier, AnEmptyDentBeforeTheFirstEndIsDropped) {
  ASSERT_TRUE(ApplyDentingText(dm, "0-2-", true, false).Applied);
  EXPECT_EQ(d.DentingRepeat, 2);
  // The empty dent has no end before it to be noted on, so neither end carries it.
  EXPECT_EQ(d.MissDents[0], 0);
  EXPECT_EQ(d.MissDents[1], 0);
}

TEST_F(PiquageClavier, OkTakesTheUndoSnapshotAndApplyDoesNot) {
  ApplyDentingText(dm, "1-1-1-", true, false);
  EXPECT_EQ(d.DentingRepeat, 3);
  // The last argument asks for the snapshot, which must be taken before the new denting is
  // written.
  ApplyDentingText(dm, "5-", true, true);
  EXPECT_EQ(d.DentingRepeat, 5);
  dm.RestoreUndoSnapshot();
  EXPECT_EQ(d.DentingRepeat, 3) << "undo goes back to what Apply wrote";
}
