/*
 * Checks how text entries for a fabric's repeats become changes to the document. A test fills
 * TWeaveRepeatEntries from the current fabric, edits one or more fields and passes them to
 * ApplyWeaveRepeats, which resizes the weave and peg plan and tiles the sequences. The checks then
 * read the document directly through the reference into the TDM. Denting, reduction to the
 * smallest repeat and the jacquard design height are tested on the same document type.
 */
#include "assistants/WeaveRepeat.h"

#include <gtest/gtest.h>

#include <memory>

#include "document/DM.h"
#include "platform/UserInterface.h"

namespace {

// A dobby twill of 4 ends and 4 picks on 4 shafts, drafting straight.
struct TwillFabric : ::testing::Test {
  // Member order matters: dm must be built before d, which refers to the document that dm owns.
  TScopedScriptedUI ui;
  TDM dm{std::make_unique<TFabricDocument>(7)};
  TFabricDocument& d = dm.Doc();
  void SetUp() override {
    d.ShaftCount = 4;
    dm.NewDobbyFabric();
    for (int p = 0; p < 4; ++p)
      for (int s = 0; s < 4; ++s) d.PegPlan[p][s] = (s == p) ? 0 : 1;
    // The 16 cells get the distinct values 0 to 15, so a tiled or cut matrix shows which source
    // cell each value came from.
    ResizeMatrix(d.WeaveMatrix, 4, 4, 1);
    for (int p = 0; p < 4; ++p)
      for (int e = 0; e < 4; ++e) d.WeaveMatrix[p][e] = std::uint8_t(p * 4 + e);
  }
  // Gives entries that match the fabric as it stands, so a test that edits one field asks for that
  // change alone.
  TWeaveRepeatEntries Current() const {
    return {std::to_string(d.DraftingRepeat), std::to_string(d.PegPlanPicks), std::to_string(d.WarpRepeat),
            std::to_string(d.WeftRepeat), d.ShaftCount, d.RegulatorRepeat};
  }
};

TEST(WeaveRepeatText, KeepsTheCurrentValueForATextThatIsNoWholeNumber) {
  // The second argument, 5, is the fallback for text that is not a whole number. Whole numbers are
  // limited instead: "0" and "-3" rise to 1, and "99999" drops to 50000.
  struct {
    const char* text;
    std::int32_t expected;
  } cases[] = {{"8", 8}, {" 12 ", 12}, {"", 5}, {"abc", 5}, {"4.5", 5}, {"0", 1}, {"-3", 1}, {"99999", 50000}};
  for (auto& c : cases) EXPECT_EQ(RepeatFromText(c.text, 5), c.expected) << c.text;
}

TEST_F(TwillFabric, DoublingTheEndsTilesTheWeaveAndHalvingThePicksCutsIt) {
  TWeaveRepeatEntries e = Current();
  e.DraftingRepeat = "8";
  e.PegPlanPicks = "2";
  // The result is false here because the shaft count stays the same; the calls that change it from
  // 4 to 8 and back return true.
  EXPECT_FALSE(ApplyWeaveRepeats(dm, e));
  ASSERT_EQ(d.WeaveMatrix.size(), 2u);
  for (int p = 0; p < 2; ++p) {
    ASSERT_EQ(d.WeaveMatrix[p].size(), 8u);
    // End 5 of pick 1 repeats end 1, so it holds 1 * 4 + 5 % 4 = 5.
    for (int end = 0; end < 8; ++end) EXPECT_EQ(d.WeaveMatrix[p][end], p * 4 + end % 4) << p << "," << end;
  }
  // Reads past the new repeat of 8, since the drafting has to continue beyond its first repeat.
  for (int end = 0; end < 12; ++end) EXPECT_EQ(d.Drafting[end], end % 4) << end;
  EXPECT_EQ(d.PegPlan.size(), 2u);
  EXPECT_EQ(d.PegPlan[1][1], 0);
  // The snapshot was taken before the change.
  dm.RestoreUndoSnapshot();
  EXPECT_EQ(d.DraftingRepeat, 4);
  EXPECT_EQ(d.PegPlanPicks, 4);
}

TEST_F(TwillFabric, FewerShaftsPutHigherShaftsOnTheLastAndCutThePegPlan) {
  // 8 shafts, 8 ends drafted straight.
  TWeaveRepeatEntries grow = Current();
  grow.ShaftCount = 8;
  grow.DraftingRepeat = "8";
  EXPECT_TRUE(ApplyWeaveRepeats(dm, grow));
  for (int end = 0; end < 8; ++end) d.Drafting[end] = end;
  // 10 * p + s is unique for each pick and shaft, so the check after shrinking can tell a cut on
  // the right from moved columns.
  for (int p = 0; p < 4; ++p)
    for (int s = 0; s < 8; ++s) d.PegPlan[p][s] = std::uint8_t(10 * p + s);
  // Only the first 8 entries were written by hand; this carries them through the rest of the
  // sequence before the shrink.
  dm.RepeatDrafting();
  TWeaveRepeatEntries shrink = Current();
  shrink.ShaftCount = 4;
  EXPECT_TRUE(ApplyWeaveRepeats(dm, shrink));
  EXPECT_EQ(d.ShaftCount, 4);
  const int expected[] = {0, 1, 2, 3, 3, 3, 3, 3};
  for (int end = 0; end < 8; ++end) EXPECT_EQ(d.Drafting[end], expected[end]) << end;
  // The very last entry is limited as well, so no end beyond the first repeat still points to a
  // removed shaft.
  EXPECT_EQ(d.Drafting[MaxSequenceEntries - 1], 3);
  ASSERT_EQ(d.PegPlan[0].size(), 4u);
  for (int p = 0; p < 4; ++p)
    for (int s = 0; s < 4; ++s) EXPECT_EQ(d.PegPlan[p][s], 10 * p + s);
}

TEST_F(TwillFabric, AShaftCountOutsideTheFieldsRangeStaysWhenNotChanged) {
  // Fabrics of 1 or of 120 shafts are dobby fabrics too: changing another
  // repeat keeps their shafts, their drafting and their peg plan.
  for (const int shafts : {1, 120, 300}) {
    d.ShaftCount = shafts;
    ResizeMatrix(d.PegPlan, 4, shafts, 1);
    for (int p = 0; p < 4; ++p)
      for (int s = 0; s < shafts; ++s) d.PegPlan[p][s] = std::uint8_t((p + s) % 2);
    // Starts on the highest shaft, where any limiting would show: 120 shafts give 119, 118, 117,
    // 116. The modulo keeps the value at 0 when there is one shaft.
    for (int e = 0; e < 4; ++e) d.Drafting[e] = shafts - 1 - e % shafts;
    dm.RepeatDrafting();
    const TMatrix plan = d.PegPlan;
    TWeaveRepeatEntries e = Current();
    e.WeftRepeat = "6";
    EXPECT_FALSE(ApplyWeaveRepeats(dm, e)) << shafts;
    EXPECT_EQ(d.ShaftCount, shafts);
    EXPECT_EQ(d.PegPlan, plan) << shafts;
    EXPECT_EQ(d.Drafting[0], shafts - 1);
    EXPECT_EQ(d.WeftRepeat, 6);
  }
}

TEST_F(TwillFabric, SequencesTileOverGrownRepeatsAndInvalidTextsKeepTheirRepeat) {
  d.WarpRepeat = 3;
  d.WarpSequence[0] = 1, d.WarpSequence[1] = 2, d.WarpSequence[2] = 3;
  d.RegulatorRepeat = 2;
  d.RegulatorSequence[0] = 0, d.RegulatorSequence[1] = 1;
  dm.RepeatWarpSequence();
  dm.RepeatRegulator();
  // The sequence 0, 1 holds a single 1; after growing to 0, 1, 0, 1, 0 the count is 2.
  EXPECT_EQ(CountRegulatorPicks(d), 1);
  TWeaveRepeatEntries e = Current();
  e.WarpRepeat = "";
  e.WeftRepeat = "x";
  e.RegulatorRepeat = 5;
  ApplyWeaveRepeats(dm, e);
  EXPECT_EQ(d.WarpRepeat, 3);
  EXPECT_EQ(d.WeftRepeat, 1);
  EXPECT_EQ(d.RegulatorRepeat, 5);
  const int regulator[] = {0, 1, 0, 1, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(d.RegulatorSequence[i], regulator[i]) << i;
  EXPECT_EQ(CountRegulatorPicks(d), 2);
  // The same entries are applied again, so the weft text is still "x" and only the warp repeat
  // changes, from 3 to 6.
  e.WarpRepeat = "6";
  ApplyWeaveRepeats(dm, e);
  const int warp[] = {1, 2, 3, 1, 2, 3, 1};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(d.WarpSequence[i], warp[i]) << i;
}

TEST_F(TwillFabric, RegularDentingNeedsASubMultipleOfTheDraftingRepeat) {
  TWeaveRepeatEntries e = Current();
  e.DraftingRepeat = "8";
  ApplyWeaveRepeats(dm, e);
  const int before = d.DentingRepeat;
  // 3 does not divide the repeat of 8 and 0 is refused too; a refused call leaves the denting
  // repeat as it was.
  EXPECT_FALSE(ApplyRegularDenting(dm, 3));
  EXPECT_FALSE(ApplyRegularDenting(dm, 0));
  EXPECT_EQ(d.DentingRepeat, before);
  ASSERT_TRUE(ApplyRegularDenting(dm, 4));
  EXPECT_EQ(d.DentingRepeat, 8);
  // The value flips at each new dent: four ends of 1, four of 0, then 1 again at end 8, where the
  // repeat restarts.
  const int dents[] = {1, 1, 1, 1, 0, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(d.Denting[i], dents[i]) << i;
  EXPECT_EQ(dm.GetRegularEndsPerDent(true), 4);
}

TEST_F(TwillFabric, AutoReductionFindsTheSmallestWeaveRepeat) {
  TWeaveRepeatEntries e = Current();
  e.DraftingRepeat = "8";
  e.PegPlanPicks = "8";
  // Tiles the 4 by 4 weave to 8 by 8, which gives the reduction a repeat to find.
  ApplyWeaveRepeats(dm, e);
  CompressWeaveRepeats(dm);
  EXPECT_EQ(d.DraftingRepeat, 4);
  EXPECT_EQ(d.PegPlanPicks, 4);
}

TEST(WeaveRepeatJacquard, EndsWithNoShaftsWhateverTheShaftEntry) {
  TScopedScriptedUI ui;
  TDM dm{std::make_unique<TFabricDocument>(7)};
  dm.NewJacquardFabric();
  // Asks for 4 ends, 6 picks and 12 shafts; the shaft entry has no effect on a jacquard fabric.
  TWeaveRepeatEntries e{"4", "6", "1", "1", 12, 1};
  EXPECT_FALSE(ApplyWeaveRepeats(dm, e));
  auto& d = dm.Doc();
  EXPECT_EQ(d.ShaftCount, 0);
  ASSERT_EQ(d.WeaveMatrix.size(), 6u);
  // The 2 x 2 plain weave tiled.
  for (int p = 0; p < 6; ++p)
    for (int end = 0; end < 4; ++end) EXPECT_EQ(d.WeaveMatrix[p][end], (p + end) % 2) << p << "," << end;
}

TEST(WeaveRepeatJacquard, DesignHeightIsTheFinishedWeftRepeat) {
  TDM dm{std::make_unique<TFabricDocument>(7)};
  dm.NewJacquardFabric();
  auto& d = dm.Doc();
  d.WeftDensities[0] = 20;
  // With no shrinkage the height is just picks divided by weft density: 50 / 20 = 2.5.
  d.Shrinkage = 0;
  d.PegPlanPicks = 50;
  auto h = JacquardDesignHeight(d);
  ASSERT_TRUE(h);
  EXPECT_NEAR(*h, 50.0 / 20.0, 1e-9);
  EXPECT_EQ(DesignHeightText(*h), "2.5");
  // The second argument is the decimal separator. The text keeps four decimals here, while 2.5
  // above is written without trailing zeros.
  EXPECT_EQ(DesignHeightText(1.0 / 3.0, ','), "0,3333");
  d.WeftDensities[0] = 0;
  EXPECT_FALSE(JacquardDesignHeight(d));
  // The density is put back first, so the missing height below comes from the jacquard mode alone.
  d.WeftDensities[0] = 20;
  d.JacquardMode = false;
  EXPECT_FALSE(JacquardDesignHeight(d));
}

}  // namespace
