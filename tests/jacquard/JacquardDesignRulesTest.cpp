/*
 * Exercises the rules that enable or refuse jacquard commands, the automatic lattage, the
 * synchronisation of repeats and the conversions between jacquard and dobby. The tests write
 * fields straight into the document behind dm, call a function, then read the same document back
 * through d. Functions that ask a question take their reply from ui.Answers, so the answers are
 * set before the call, and the text asked is read from ui.Questions afterwards. Image rows count
 * from the top while LatTable counts lines from the bottom, so several expectations turn the index
 * round.
 */
#include <gtest/gtest.h>

#include "document/DM.h"
#include "document/formats/MecPart.h"
#include "imaging/ZDataBitMap.h"
#include "platform/UserInterface.h"
#include "jacquard/JacquardDesignRules.h"

namespace {

std::shared_ptr<TZDataBitMap> Map8(int w, int h, int colours, std::uint8_t fill) {
  auto m = std::make_shared<TZDataBitMap>();
  m->AllocateInMemory(w, h, pf8bit, false, TPalArray(std::size_t(colours)));
  m->FillBytes(fill);
  return m;
}

// A jacquard design of `colours` colours, `lines` lines and 5 ends, with
// its weft colour usage map: line i uses the colours of uses[i].
void Design(TFabricDocument& d, int colours, const std::vector<std::vector<int>>& uses) {
  const int lines = int(uses.size());
  d.JacquardMode = true;
  d.DesignImage = Map8(5, lines, colours, 0);
  d.DesignColourCount = colours;
  d.DesignPickStrip = Map8(12, lines, 256, 255);
  d.DesignEndStrip = Map8(5, 10, 256, 255);
  // The usage maps start filled with the value `colours`, one past the last colour index, to mean
  // unused; that is why their palettes have one entry more than the design. With 3 colours the
  // filler is 3.
  d.WarpColourUsageMap = Map8(5, colours, colours + 1, std::uint8_t(colours));
  d.WeftColourUsageMap = Map8(colours, lines, colours + 1, std::uint8_t(colours));
  // Columns run from the last colour to the first: with 3 colours, colour 0 is written in column 2
  // and colour 2 in column 0.
  for (int i = 0; i < lines; ++i)
    for (int j : uses[std::size_t(i)]) d.WeftColourUsageMap->SetByte(colours - 1 - j, i, std::uint8_t(j));
}

// The member order matters: ui exists before dm and outlives it, and d can be bound only once dm
// holds its document.
struct JacquardRules : ::testing::Test {
  TScopedScriptedUI ui;
  TDM dm{std::make_unique<TFabricDocument>(7)};
  TFabricDocument& d = dm.Doc();
};

TEST_F(JacquardRules, KindsRefuseWhatTheirDesignCannotGive) {
  Design(d, 3, {{0}});
  auto photo = std::make_shared<TZDataBitMap>();
  photo->AllocateInMemory(4, 4, pf24bit, false);
  struct {
    int kind;
    bool trueColour, separated;
    const char* refusal;
  } cases[] = {
      {0, false, false, nullptr}, {1, false, false, nullptr}, {2, false, false, nullptr},
      {3, false, true, "This is not a True-colors picture !"}, {3, true, false, nullptr},
      {4, true, false, "This is not a color shaded picture !"}, {4, false, true, nullptr},
  };
  // Kept aside because the loop overwrites d.DesignImage on its way through the cases.
  const auto eightBit = d.DesignImage;
  for (const auto& c : cases) {
    d.DesignImage = c.trueColour ? photo : eightBit;
    // A non-empty palette stands for a colour-separated design. Kind 3 wants the true-colour image
    // and kind 4 the separation, so each is tried with just the other's input and must refuse.
    d.SeparationPalette = c.separated ? std::vector<TRGBQuad>(3) : std::vector<TRGBQuad>{};
    const char* refusal = JacquardKindRefusal(d, c.kind);
    // A null refusal means the kind is allowed; null becomes an empty string on both sides so that
    // one comparison serves both outcomes.
    EXPECT_STREQ(refusal ? refusal : "", c.refusal ? c.refusal : "") << c.kind;
  }
  d.DesignImage.reset();
  EXPECT_NE(JacquardKindRefusal(d, 3), nullptr) << "no design is no photograph";
  for (int kind = 0; kind < 5; ++kind) {
    EXPECT_EQ(TJacquardDesignRules::ShadingToolbarShown(kind), kind >= 2) << kind;
    EXPECT_EQ(TJacquardDesignRules::ForcesSingleLayers(kind), kind == 2) << kind;
  }
}

TEST_F(JacquardRules, EnablingFollowsTheFabricsState) {
  struct TState {
    const char* name;
    std::function<void(TFabricDocument&)> make;
    bool design, card, automatic, custom, jacquard;
    // Three outcomes: nullopt where there is no design at all, otherwise whether the statistics
    // are available.
    std::optional<bool> statistics;
  };
  auto photo = std::make_shared<TZDataBitMap>();
  photo->AllocateInMemory(4, 4, pf24bit, false);
  const TState states[] = {
      {"dobby", [](TFabricDocument& x) { x.JacquardMode = false; }, false, false, false, false, false, std::nullopt},
      {"jacquard without design", [](TFabricDocument& x) { x.JacquardMode = true; }, false, false, false, false, true,
       std::nullopt},
      {"8-bit design", [](TFabricDocument& x) { Design(x, 3, {{0}, {1, 2}}); }, true, false, true, true, true, true},
      {"11 colours", [](TFabricDocument& x) { Design(x, 11, {{0}}); }, true, false, false, true, true, true},
      {"true-colour design",
       [photo](TFabricDocument& x) {
         Design(x, 3, {{0}});
         // Swaps the image alone. Both strips from Design stay in place, and custom lattage is
         // still expected to be enabled.
         x.DesignImage = photo;
         x.WarpColourUsageMap.reset();
       },
       true, false, false, true, true, true},
      {"a card",
       [](TFabricDocument& x) {
         Design(x, 3, {{0}});
         // An allocated final weave map is what makes a card; no other state in the table has one.
         x.FinalWeaveMap = Map8(5, 1, 256, 34);
       },
       true, true, true, true, true, true},
      {"design without weft pattern",
       [](TFabricDocument& x) {
         Design(x, 3, {{0}});
         // Without the weft strip, custom lattage and statistics go off, but automatic lattage
         // stays on: it fills in the weft pattern itself.
         x.DesignPickStrip.reset();
       },
       true, false, true, false, true, false},
      {"design of 254 entries", [](TFabricDocument& x) { Design(x, 254, {{0}}); }, true, false, false, true, true, false},
  };
  for (const auto& s : states) {
    // Assigns into the existing document object, so d stays valid and nothing set by the previous
    // state remains.
    dm.Doc() = TFabricDocument(7);
    s.make(d);
    EXPECT_EQ(TJacquardDesignRules::DesignAllocated(d), s.design) << s.name;
    EXPECT_EQ(TJacquardDesignRules::CardAllocated(d), s.card) << s.name;
    EXPECT_EQ(TJacquardDesignRules::AutomaticLattageEnabled(d), s.automatic) << s.name;
    EXPECT_EQ(TJacquardDesignRules::CustomLattageEnabled(d), s.custom) << s.name;
    EXPECT_EQ(TJacquardDesignRules::LattageStatisticsEnabled(d), s.statistics) << s.name;
    EXPECT_EQ(TJacquardDesignRules::JacquardOnly(d), s.jacquard) << s.name;
    EXPECT_EQ(TJacquardDesignRules::DobbyOnly(d), !s.jacquard) << s.name;
  }
}

TEST_F(JacquardRules, AutomaticLattageGivesEachLineTheLatsOfItsColours) {
  // Line 0 (the top) uses colours 0 and 2, the others colour 1.
  Design(d, 3, {{0, 2}, {1}, {1}, {1}});
  // Gives colour 1 a two-lat pattern beforehand, so the last loop proves that the run replaces it
  // with the single lat 1.
  d.DesignColourWeftPatterns[1] = {3, 4};
  d.DesignColourWeftPatternLengths[1] = 2;
  ui.Answers = {TAnswer::Yes};
  ASSERT_TRUE(RunAutomaticLattage(dm));
  ASSERT_EQ(ui.Questions.size(), 1u);
  EXPECT_EQ(ui.Questions[0].text, LangText("IDS_192"));
  const TZDataBitMap& strip = *d.DesignPickStrip;
  std::vector<int> row0, row1;
  for (int x = 0; x < strip.Width(); ++x) {
    row0.push_back(strip.GetByte(x, 0));
    row1.push_back(strip.GetByte(x, 1));
  }
  // The lat columns, then the density and selvedge codes of the fresh pattern.
  EXPECT_EQ(row0, (std::vector<int>{200, 202, 255, 255, 255, 255, 255, 255, 255, 255, 230, 230}));
  // Colour c becomes lat code 200 + c, so colour 1 gives 201. The strip held 255 throughout before
  // the run, hence the two 230 codes were written by it.
  EXPECT_EQ(row1, (std::vector<int>{201, 255, 255, 255, 255, 255, 255, 255, 255, 255, 230, 230}));
  // Bottom line first: the top line's lats are the last row.
  ASSERT_EQ(d.LatTable.size(), 4u);
  EXPECT_EQ(d.LatTable[3], (std::vector<std::int32_t>{0, 2}));
  EXPECT_EQ(d.LatTable[0], (std::vector<std::int32_t>{1}));
  EXPECT_EQ(d.LatTable, BuildLatTable(d.DesignPickStrip.get()));
  // Three layers, although no line carries more than two lats: lats 0, 1 and 2 are all in use
  // across the design.
  EXPECT_EQ(d.JacquardWeftLayers, 3);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(d.DesignColourWeftPatterns[std::size_t(c)][0], c);
    EXPECT_EQ(d.DesignColourWeftPatternLengths[std::size_t(c)], 1);
  }
}

TEST_F(JacquardRules, AutomaticLattageChangesNothingWithoutYesOrWithElevenColours) {
  for (TAnswer answer : {TAnswer::No, TAnswer::Cancel}) {
    Design(d, 3, {{0, 2}, {1}});
    // Differs from the 3 layers that an accepted run gives a three-colour design, so an unwanted
    // write would show.
    d.JacquardWeftLayers = 1;
    const auto strip = d.DesignPickStrip;
    const auto lats = d.LatTable;
    ui.Answers = {answer};
    EXPECT_FALSE(RunAutomaticLattage(dm));
    // Compares pointers: the document must still hold the same strip object.
    EXPECT_EQ(d.DesignPickStrip, strip);
    EXPECT_EQ(d.LatTable, lats);
    EXPECT_EQ(d.JacquardWeftLayers, 1);
  }
  Design(d, 11, {{0}});
  // Drops the questions left by the loop. With Yes waiting as the answer, the empty list then
  // shows that eleven colours are refused before anything is asked.
  ui.Questions.clear();
  ui.Answers = {TAnswer::Yes};
  EXPECT_FALSE(RunAutomaticLattage(dm));
  EXPECT_TRUE(ui.Questions.empty());
}

// A dobby fabric of 4 shafts: drafting repeat `ends` (a straight draft),
// a peg plan of `picks` picks whose row p raises shaft p mod 4.
void Dobby(TDM& dm, int ends, int picks, int warpRepeat, int weftRepeat) {
  auto& d = dm.Doc();
  d.JacquardMode = false;
  d.ShaftCount = 4;
  d.DraftingRepeat = ends;
  for (int e = 0; e < ends; ++e) d.Drafting[std::size_t(e)] = e % 4;
  d.PegPlanPicks = picks;
  ResizeMatrix(d.PegPlan, picks, 4, 1);
  // A 0 in the peg plan is a raised shaft, so pick 5 raises shaft 1.
  for (int p = 0; p < picks; ++p) d.PegPlan[std::size_t(p)][std::size_t(p % 4)] = 0;
  d.WarpRepeat = warpRepeat;
  d.WeftRepeat = weftRepeat;
  for (int e = 0; e < warpRepeat; ++e) d.WarpSequence[std::size_t(e)] = std::uint8_t(e % 3);
  for (int p = 0; p < weftRepeat; ++p) d.WeftSequence[std::size_t(p)] = std::uint8_t(p % 2);
  // Comes last because the repeats and the sequences it extends must be set first.
  dm.RepeatAllSequences();
}

TEST_F(JacquardRules, SynchronisationExtendsTheShorterRepeats) {
  Dobby(dm, 8, 6, 12, 4);
  // The shorter repeat grows to the longer one, not to a common multiple: drafting 8 against warp
  // 12 gives 12, and weft 4 against 6 picks gives 6.
  SynchroniseWeaveRepeats(dm);
  EXPECT_EQ(d.DraftingRepeat, 12);
  // The added ends restart the old draft: end 8 takes the shaft of end 0, and end 11 that of end
  // 3.
  for (int e = 8; e < 12; ++e) EXPECT_EQ(d.Drafting[std::size_t(e)], e % 8 % 4) << e;
  EXPECT_EQ(d.WeftRepeat, 6);
  EXPECT_EQ(d.WeftSequence[4], d.WeftSequence[0]);
  EXPECT_EQ(d.PegPlanPicks, 6);
  EXPECT_EQ(d.PegPlan.size(), 6u);
  ASSERT_EQ(d.WeaveMatrix.size(), 6u);
  EXPECT_EQ(d.WeaveMatrix[5].size(), 12u) << "the weave follows the longer drafting";

  // A drafting repeat longer than the warp repeat stays; the plan grows to the weft repeat.
  Dobby(dm, 8, 4, 4, 10);
  // A copy, since the synchronisation lengthens the plan in place. Row 9 of the result must equal
  // row 9 % 4 = 1 of this one.
  const TMatrix plan = d.PegPlan;
  SynchroniseWeaveRepeats(dm);
  EXPECT_EQ(d.DraftingRepeat, 8);
  EXPECT_EQ(d.WeftRepeat, 10);
  ASSERT_EQ(d.PegPlanPicks, 10);
  ASSERT_EQ(d.PegPlan.size(), 10u);
  for (int p = 0; p < 10; ++p) EXPECT_EQ(d.PegPlan[std::size_t(p)], plan[std::size_t(p % 4)]) << p;
  // Undo gives the repeats back.
  dm.UndoEdit();
  // The test takes no snapshot, so the synchronisation must have taken its own. The weft repeat
  // was already 10 before it ran and therefore stays 10.
  EXPECT_EQ(d.PegPlanPicks, 4);
  EXPECT_EQ(d.WeftRepeat, 10);
}

TEST_F(JacquardRules, SynchronisationRepeatsAJacquardCardWithTheRepeats) {
  dm.NewJacquardFabric();
  // Two picks of two ends are tiled to three picks of four ends: columns 2 and 3 repeat columns 0
  // and 1, and row 2 repeats row 0.
  d.WeaveMatrix = {{0, 1}, {1, 1}};
  d.WarpRepeat = 4;
  d.WeftRepeat = 3;
  SynchroniseWeaveRepeats(dm);
  EXPECT_EQ(d.DraftingRepeat, 4);
  EXPECT_EQ(d.PegPlanPicks, 3);
  EXPECT_EQ(d.WeaveMatrix, (TMatrix{{0, 1, 0, 1}, {1, 1, 1, 1}, {0, 1, 0, 1}}));
  EXPECT_TRUE(d.JacquardMode);
}

TEST_F(JacquardRules, ConversionsAskFirstAndUndoGivesTheFabricBack) {
  dm.NewJacquardFabric();
  d.WeaveMatrix = {{0, 1}, {1, 0}};
  ui.Answers = {TAnswer::No};
  EXPECT_FALSE(ConvertJacquardToDobby(dm));
  EXPECT_TRUE(d.JacquardMode);
  EXPECT_EQ(d.ShaftCount, 0);
  // Refused because of the mode, without asking: the count of questions below is still the one
  // from the declined conversion.
  EXPECT_FALSE(ConvertDobbyToJacquard(dm)) << "not on a jacquard fabric";
  ASSERT_EQ(ui.Questions.size(), 1u);
  EXPECT_EQ(ui.Questions[0].text, "Voulez-vous réellement Convertir le dessin Jacquard en armuré?");

  // A full copy to compare with, because the conversion rewrites d in place.
  const TFabricDocument before = d;
  ui.Answers = {TAnswer::Yes};
  ASSERT_TRUE(ConvertJacquardToDobby(dm));
  EXPECT_FALSE(d.JacquardMode);
  // The two ends weave differently, so each needs a shaft of its own.
  EXPECT_EQ(d.ShaftCount, 2);
  EXPECT_EQ(ui.Messages.back(), "2 cadres générés ");
  dm.UndoEdit();
  EXPECT_TRUE(d.JacquardMode);
  EXPECT_EQ(d.ShaftCount, 0);
  EXPECT_EQ(d.WeaveMatrix, before.WeaveMatrix);
  EXPECT_EQ(d.PegPlan, before.PegPlan);
  EXPECT_EQ(d.Drafting, before.Drafting);
  // Undo must not swing back to the dobby fabric when called again.
  dm.UndoEdit();
  EXPECT_TRUE(d.JacquardMode) << "a second Undo gives the same fabric";

  // Back to dobby, then to jacquard and undone: the dobby fabric with its shafts.
  ui.Answers = {TAnswer::Yes, TAnswer::Yes};
  // Two answers are queued because each of the two conversions asks its own question.
  ASSERT_TRUE(ConvertJacquardToDobby(dm));
  const TFabricDocument dobby = d;
  ASSERT_TRUE(ConvertDobbyToJacquard(dm));
  EXPECT_EQ(ui.Questions.back().text, "Voulez-vous réellement Convertir le tissu Armuré en tissu Jacquard?");
  EXPECT_TRUE(d.JacquardMode);
  EXPECT_EQ(d.ShaftCount, 0);
  // The mode has to come back together with the shafts, plan and draft; a jacquard fabric has a
  // shaft count of 0.
  dm.UndoEdit();
  EXPECT_FALSE(d.JacquardMode);
  EXPECT_EQ(d.ShaftCount, 2);
  EXPECT_EQ(d.PegPlan, dobby.PegPlan);
  EXPECT_EQ(d.WeaveMatrix, dobby.WeaveMatrix);
  EXPECT_EQ(d.Drafting, dobby.Drafting);
}

TEST_F(JacquardRules, AnEditAfterAConversionIsUndoneInTheNewMode) {
  dm.NewJacquardFabric();
  ui.Answers = {TAnswer::Yes};
  ASSERT_TRUE(ConvertJacquardToDobby(dm));
  // The field is edited directly below, so the snapshot is taken by hand. It is later than the
  // conversion, and Undo must therefore stop at the dobby state, with the warp repeat back at 1.
  dm.TakeUndoSnapshot();
  d.WarpRepeat = 5;
  dm.UndoEdit();
  EXPECT_FALSE(d.JacquardMode);
  EXPECT_EQ(d.WarpRepeat, 1);
  EXPECT_GT(d.ShaftCount, 0);
}

}  // namespace
