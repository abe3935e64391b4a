/*
 * Checks the texts a report prints for thread repeats, drafting, the peg plan, yarn names and the
 * weave. Each test writes entries straight into a document and compares what the builders return
 * with literal strings. Tests that build a drafting or peg plan notation set the entries and
 * repeat lengths first and then call RepeatAllSequences, because the builders read the document
 * and not the test's lists. The notations share one form, a count followed by a number in angle
 * brackets, and the token parsers turn that number back into an index.
 */
#include "reports/NotationTexts.h"

#include <gtest/gtest.h>

#include "ReportsFixture.h"
#include "platform/Translation.h"

// Values become letters from A, a run becomes its length and letter, and a repeated group is
// folded behind its count. Folding nests: 0,0,0,1,1 twice and then a 2 gives 2(3A2B)1C, and that
// whole stretch twice gives 2(2(3A2B)1C).
TEST(RepeatText, RunsAndFoldedGroups) {
  struct {
    std::vector<std::uint8_t> repeat;
    const char* text;
  } cases[] = {
      {{0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 2}, "2(3A2B)1C"},
      {{0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 2, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 2}, "2(2(3A2B)1C)"},
      // One end is one thread of its own colour.
      {{2}, "1C"},
      {{0, 1, 0, 1, 0, 1}, "3(1A1B)"},
  };
  for (const auto& c : cases) {
    TReportsFixture f;
    auto& d = f.D();
    // Warp and weft get the same sequence, so one expected text serves both builders.
    d.WarpRepeat = d.WeftRepeat = std::int32_t(c.repeat.size());
    for (std::size_t i = 0; i < c.repeat.size(); ++i) d.WarpSequence[i] = d.WeftSequence[i] = c.repeat[i];
    EXPECT_EQ(BuildWarpRepeatText(f.Dm), c.text);
    EXPECT_EQ(BuildWeftRepeatText(f.Dm), c.text);
  }
}

TEST(RepeatText, EndsLeftAfterTheLastWholeRepeat) {
  TReportsFixture f;
  auto& d = f.D();
  SetEntries(d.WarpSequence, d.WarpRepeat, {0, 0, 1, 1, 1});
  // Without selvedge ends the remainder depends on TotalEnds and the repeat alone: 500 is 100
  // repeats of 5, with 0 left.
  d.LeftSelvedgeEnds = d.RightSelvedgeEnds = 0;
  d.TotalEnds = 500;
  EXPECT_EQ(BuildExtraWarpSequenceText(f.Dm), "0");
  // 503 is 100 x 5 + 3, and the ends left over take the first three entries 0, 0, 1, hence 2A1B.
  d.TotalEnds = 503;
  EXPECT_EQ(BuildExtraWarpSequenceText(f.Dm), "2A1B");
  d.TotalEnds = 501;
  EXPECT_EQ(BuildExtraWarpSequenceText(f.Dm), "1A");
  // A repeat of one end can leave nothing over; the text is then empty, not the "0" of a longer
  // repeat that divides evenly.
  d.WarpRepeat = 1;
  EXPECT_EQ(BuildExtraWarpSequenceText(f.Dm), "");
}

namespace {

// Four ends of one kind: one shaft, all in dents of value 0.
void OneKindOfEnd(TReportsFixture& f) {
  auto& d = f.D();
  d.TotalEnds = 4;
  d.LeftSelvedgeEnds = d.RightSelvedgeEnds = 0;
  SetEntries(d.Drafting, d.DraftingRepeat, {0});
  SetEntries(d.Denting, d.DentingRepeat, {0, 0, 0, 0});
  SetEntries(d.MissDents, d.DraftingRepeat, {0});
  SetEntries(d.WarpSequence, d.WarpRepeat, {0});
  // Comes last because it works from the entries and repeat lengths written above.
  f.Dm.RepeatAllSequences();
}

}  // namespace

TEST(DraftingNotation, FoldedWithGroupAndOneItemPerEndWithout) {
  TReportsFixture f;
  OneKindOfEnd(f);
  // The last argument turns folding on: four equal items become two groups of two. Without it each
  // end keeps its own item, though all four are still one kind.
  EXPECT_EQ(BuildDraftingNotation(f.Dm, 4, false, false, false, true).Text, "2(1<1>1<1>)");
  const auto n = BuildDraftingNotation(f.Dm, 4, false, false, false, false);
  EXPECT_EQ(n.Text, "1<1>1<1>1<1>1<1>");
  EXPECT_EQ(n.KindCount, 1);
  EXPECT_EQ(n.Shafts.size(), 4u) << "sized from the ends described";
  EXPECT_EQ(BuildDraftingNotation(f.Dm, 1, false, false, false, true).Text, "1<1>");
}

TEST(DraftingNotation, EmptyDentsBeforeAnEndAddTheirItem) {
  TReportsFixture f;
  auto& d = f.D();
  d.TotalEnds = 2;
  d.LeftSelvedgeEnds = d.RightSelvedgeEnds = 0;
  SetEntries(d.Drafting, d.DraftingRepeat, {0, 1});
  SetEntries(d.Denting, d.DentingRepeat, {0, 1});
  SetEntries(d.MissDents, d.DraftingRepeat, {2, 0});
  SetEntries(d.WarpSequence, d.WarpRepeat, {0, 1});
  f.Dm.RepeatAllSequences();
  const auto n = BuildDraftingNotation(f.Dm, 2, true, false, false, false);
  EXPECT_EQ(n.Text, "1<1>2<Ø>1<2>");
  // The index is the number in brackets less one, so <2> gives 1, which is also where the second
  // kind stands in the arrays below. An item for empty dents describes no end and gives -1.
  EXPECT_EQ(ParseDraftingIndexToken("2<Ø>"), -1);
  EXPECT_EQ(ParseDraftingIndexToken("1<2>"), 1);
  // The second kind's values at its first end.
  EXPECT_EQ(n.Colours[1], 1);
  EXPECT_EQ(n.Shafts[1], 1);
  EXPECT_EQ(n.DentValues[1], 1);
  // The dent number counts empty dents too: without the two of them the second end would be in
  // dent 1.
  EXPECT_EQ(n.DentNumbers[1], 3);
  EXPECT_EQ(n.SelvedgeFlags[1], 0);
}

TEST(DraftingNotation, SelvedgeEndsAreKindsOfTheirOwn) {
  TReportsFixture f;
  OneKindOfEnd(f);
  auto& d = f.D();
  d.TotalEnds = 6;
  d.LeftSelvedgeEnds = 1;
  d.RightSelvedgeEnds = 1;
  const auto n = BuildDraftingNotation(f.Dm, 6, false, false, true, false);
  // The number in brackets is the position of the first end of that kind, not a running number of
  // kinds. The right selvedge end is the sixth end, so it reads <6> although it is only the third
  // kind.
  EXPECT_EQ(n.Text, "1<1>1<2>1<2>1<2>1<2>1<6>");
  EXPECT_EQ(n.SelvedgeFlags[0], 1);
  // A selvedge end has no dent number and gets -1; counting starts at 0 with the first end after
  // it.
  EXPECT_EQ(n.DentNumbers[0], -1);
  EXPECT_EQ(n.DentNumbers[1], 0);
}

TEST(PegPlanNotation, IdenticalPicksMergedIntoOneKind) {
  TReportsFixture f;
  auto& d = f.D();
  d.ShaftCount = 2;
  d.PegPlanPicks = 4;
  d.PegPlan = {{0, 1}, {0, 1}, {0, 1}, {1, 0}};
  // Density, regulator and weft are the same for every pick, so only the peg plan rows can tell
  // picks apart.
  SetEntries(d.DensitySequence, d.DensityRepeat, {0});
  SetEntries(d.RegulatorSequence, d.RegulatorRepeat, {0});
  SetEntries(d.WeftSequence, d.WeftRepeat, {0});
  f.Dm.RepeatAllSequences();
  // Picks 1 to 3 have equal rows and merge under the number of the first; the fourth keeps its own
  // position, 4. With the last argument false each pick is numbered by itself.
  EXPECT_EQ(BuildPegPlanNotation(f.Dm, 4, true, true), "3(1<1>)1<4>");
  EXPECT_EQ(BuildPegPlanNotation(f.Dm, 4, true, false), "1<1>1<2>1<3>1<4>");
  EXPECT_EQ(BuildPegPlanNotation(f.Dm, 1, true, true), "1<1>");
  EXPECT_EQ(ParsePegPlanIndexToken("1<4>"), 3);
}

// Shafts are stored from 0 and printed from 1, and a run is written as count x shaft: 2, 2 gives
// 2x3. A folded group is followed by the next item without a comma, as in 2(1,2)3x4.
TEST(CompactDrafting, ShaftNumbersAndRunCounts) {
  struct {
    std::vector<std::int32_t> shafts;  // 0-based
    const char* text;
  } cases[] = {
      {{0, 1, 2, 2}, "1,2,2x3"},
      {{0, 1, 0, 1, 3, 3, 3}, "2(1,2)3x4"},
      {std::vector<std::int32_t>(11, 2), "11x3"},
      {{4}, " 1 "},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, "21x1,2"},
  };
  for (const auto& c : cases) {
    TReportsFixture f;
    auto& d = f.D();
    d.DraftingRepeat = std::int32_t(c.shafts.size());
    for (std::size_t i = 0; i < c.shafts.size(); ++i) d.Drafting[i] = c.shafts[i];
    f.Dm.RepeatDrafting();
    // Both bounds are inclusive, hence the repeat less one.
    EXPECT_EQ(BuildCompactDraftingText(f.Dm, 0, d.DraftingRepeat - 1), c.text);
  }
}

TEST(DraftingSections, CutAtAChangeOfEndsPerDentAndAtEmptyDents) {
  TReportsFixture f;
  auto& d = f.D();
  // Dents of 2, 2 and 1 end; one empty dent after end 4.
  SetEntries(d.Drafting, d.DraftingRepeat, {0, 1, 2, 3, 0, 1});
  // A change of value starts a new dent. 0,0 and 1,1 are two dents of two ends, while the closing
  // 0 and 1 are two dents of one end, which is why the last section reads 1/||.
  SetEntries(d.Denting, d.DentingRepeat, {0, 0, 1, 1, 0, 1});
  d.MissDents.fill(0);
  d.MissDents[4] = 1;
  const std::vector<TDraftingString> expected = {
      {"1,2,3,4", "2/||"}, {"----", "1-Ø"}, {"1,2", "1/||"}};
  EXPECT_EQ(BuildDraftingSections(f.Dm), expected);
}

TEST(YarnNames, FileNameWithoutFolderAndExtensionUnlessVirtual) {
  TReportsFixture f;
  auto& d = f.D();
  d.WarpYarnFiles[1][2] = "C:\\Yarns\\Coton 40.fil";
  d.WarpYarnParams[1][2].IsVirtual = false;
  d.WarpYarnParams[1][2].CountText = "Nm 40/2";
  d.WeftYarnFiles[0][0] = "My yarn";
  // A virtual yarn has no file behind its name, so the name is shown whole.
  d.WeftYarnParams[0][0].IsVirtual = true;
  EXPECT_EQ(GetWarpYarnDisplayName(f.Dm, 1, 2), "Coton 40");
  EXPECT_EQ(GetWarpYarnLongName(f.Dm, 1, 2), "Nm 40/2 Coton 40");
  EXPECT_EQ(GetWeftYarnDisplayName(f.Dm, 0, 0), "My yarn");
}

TEST(PegPlanWeave, BasicFamiliesAreNamedAndOthersGiveTheirSize) {
  TTranslationStore::Instance().SetLanguage(2);
  TDM dm{std::make_unique<TFabricDocument>(7)};
  auto& d = dm.Doc();
  // Rows are picks, a 0 a raised shaft.
  struct {
    std::vector<std::vector<std::uint8_t>> PegPlan;
    const char* Name;
  } cases[] = {
      {{{0, 1}, {1, 0}}, "Plain"},
      {{{0, 1, 0, 1}, {1, 0, 1, 0}, {0, 1, 0, 1}, {1, 0, 1, 0}}, "Plain"},
      {{{0, 0, 1, 1}, {1, 0, 0, 1}, {1, 1, 0, 0}, {0, 1, 1, 0}}, "Twill 2/2"},
      {{{0, 1, 1}, {1, 1, 0}, {1, 0, 1}}, "Twill 1/2"},
      {{{0, 0, 0, 1}, {0, 0, 1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}}, "Twill 3/1"},
      {{{0, 1, 1, 1, 1}, {1, 1, 0, 1, 1}, {1, 1, 1, 1, 0}, {1, 0, 1, 1, 1}, {1, 1, 1, 0, 1}}, "Satin 5"},
      {{{0, 1, 1}, {0, 1, 1}}, "3 shafts x 2 picks"},
      {{{0, 0, 1, 1}, {1, 0, 0, 1}, {1, 1, 0, 0}, {1, 1, 1, 0}}, "4 shafts x 4 picks"},
  };
  for (const auto& c : cases) {
    // A twill is named raised/lowered, and its rows may shift one shaft either way: 2/2 moves
    // right, 1/2 moves left. In Satin 5 the raised shaft goes 0, 2, 4, 1, 3, two further at each
    // pick. The second case shows that a plan holding several repeats is named like its smallest
    // one.
    d.PegPlan = c.PegPlan;
    d.PegPlanPicks = std::int32_t(c.PegPlan.size());
    d.ShaftCount = std::int32_t(c.PegPlan[0].size());
    EXPECT_EQ(DescribePegPlanWeave(dm), c.Name) << c.Name;
  }
  d.JacquardMode = true;
  EXPECT_EQ(DescribePegPlanWeave(dm), "") << "a jacquard fabric has no peg plan";
  TTranslationStore::Instance().SetLanguage(1);
  d.JacquardMode = false;
  d.PegPlan = {{0, 1}, {1, 0}};
  d.PegPlanPicks = d.ShaftCount = 2;
  EXPECT_EQ(DescribePegPlanWeave(dm), "Toile") << "in the active language";
}

TEST(YarnDisplayName, FileWithoutExtensionIsWholeAndAYarnWithoutFileGoesByItsRecord) {
  EXPECT_EQ(YarnFileDisplayName("C:\\yarns\\Coton 30.fil", false), "Coton 30");
  EXPECT_EQ(YarnFileDisplayName("Nouveau tissu 1", false), "Nouveau tissu 1");
  EXPECT_EQ(YarnFileDisplayName("White", true), "White");
  TDM dm{std::make_unique<TFabricDocument>(7)};
  auto& d = dm.Doc();
  // With no file the name falls back to the description, and to the count text once that is empty
  // too.
  d.WarpYarnFiles[0][1].clear();
  d.WarpYarnParams[0][1].Description = "Ecru twist";
  d.WarpYarnParams[0][1].CountText = "Nm 30";
  EXPECT_EQ(GetWarpYarnDisplayName(dm, 0, 1), "Ecru twist");
  d.WarpYarnParams[0][1].Description.clear();
  EXPECT_EQ(GetWarpYarnDisplayName(dm, 0, 1), "Nm 30");
}
