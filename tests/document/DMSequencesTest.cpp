/*
 * Checks how the data module keeps the repeating sequences and the weave consistent: it fills the
 * tails from a repeat, exchanges shafts and colours, turns peg plan and drafting into a weave and
 * back, selects colourways and reverses the warp. Many tests set the first entries and the repeat
 * length, call a module method and then read the document, often at its last entry 49999. Shafts
 * and colours are numbered from 1 in the exchange calls but from 0 in the stored sequences.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "../support/EnglishTexts.h"
#include "DataModuleFixture.h"
#include "document/DM.h"
#include "platform/UserInterface.h"

namespace {

// Converts the entries to int, so sequences of different element types compare with one kind of
// vector. n must not exceed the sequence.
template <class Seq>
std::vector<int> Head(const Seq& s, int n) {
  std::vector<int> v;
  for (int i = 0; i < n; ++i) v.push_back(int(s[i]));
  return v;
}

// Peg plan from rows of '0' (raised) and '1' (lowered), one string per pick.
void SetPegPlan(TFabricDocument& d, std::vector<std::string> rows) {
  // The shaft count comes from the first row, so rows must not be empty and all its strings need
  // the same length.
  d.PegPlanPicks = std::int32_t(rows.size());
  d.ShaftCount = std::int32_t(rows[0].size());
  d.PegPlan.clear();
  for (const auto& r : rows) {
    std::vector<std::uint8_t> row;
    for (char c : r) row.push_back(std::uint8_t(c - '0'));
    d.PegPlan.push_back(row);
  }
}

}  // namespace

TEST(Repetition, DentingAlternatesOnlyWhenTheRepeatEndsInItsFirstDent) {
  // When the repeat ends in the dent it starts with, a plain copy would join two groups, so every
  // second copy swaps 0 and 1: 0 0 1 1 0 is followed by 1 1 0 0 1.
  struct Case {
    std::vector<int> repeat;
    std::vector<int> expected;
  } cases[] = {
      {{0, 0, 1, 1, 0}, {0, 0, 1, 1, 0, 1, 1, 0, 0, 1, 0, 0, 1, 1, 0, 1}},
      {{0}, {0, 1, 0, 1, 0, 1}},
      {{0, 1}, {0, 1, 0, 1, 0, 1}},
      {{0, 0, 1, 1, 0, 0}, {0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0}},
      {{2, 0, 2}, {2, 0, 2, 2, 1, 2, 2, 0, 2}},  // 2 and above never inverted
  };
  for (const auto& c : cases) {
    auto dm = MakeDM();
    auto& d = dm->Doc();
    SetRepeat(d.Denting, d.DentingRepeat, c.repeat);
    d.MissDents[0] = 3;
    dm->RepeatDenting();
    EXPECT_EQ(Head(d.Denting, int(c.expected.size())), c.expected);
    EXPECT_EQ(d.MissDents[std::size_t(c.repeat.size())], 3) << "miss-dents repeat with the denting";
    // The last entry follows the same rule as every copy.
    std::size_t r = c.repeat.size();
    // A plain and a swapped copy together span 2r entries, so for r = 5 entry 49999 equals entry
    // 9.
    EXPECT_EQ(d.Denting[49999], DentingAt(d.Denting, std::int32_t(r), 49999 % std::int64_t(2 * r)));
  }
}

TEST(Repetition, EveryTailHoldsTheRepeatContinuedToTheLastEntry) {
  auto dm = MakeDM();
  auto& d = dm->Doc();
  SetRepeat(d.WarpSequence, d.WarpRepeat, {0, 1, 2, 1, 3, 0, 2});
  SetRepeat(d.WeftSequence, d.WeftRepeat, {1, 255, 0});
  SetRepeat(d.Drafting, d.DraftingRepeat, {0, -1, 3, 2, 1});
  SetRepeat(d.DensitySequence, d.DensityRepeat, {0, 1, 1, 4});
  SetRepeat(d.PickRegulatorValues, d.RegulatorRepeat, {5, 6});
  SetRepeat(d.RegulatorSequence, d.RegulatorRepeat, {0, 1});
  dm->RepeatAllSequences();
  // 7 is the first entry after the longest repeat; the last two catch a fill that stops short of
  // the end.
  for (int i : {7, 1000, 49998, 49999}) {
    EXPECT_EQ(d.WarpSequence[i], d.WarpSequence[i % 7]);
    EXPECT_EQ(d.WeftSequence[i], d.WeftSequence[i % 3]);
    EXPECT_EQ(d.Drafting[i], d.Drafting[i % 5]);
    EXPECT_EQ(d.DensitySequence[i], d.DensitySequence[i % 4]);
    EXPECT_EQ(d.PickRegulatorValues[i], d.PickRegulatorValues[i % 2]);
    EXPECT_EQ(d.RegulatorSequence[i], d.RegulatorSequence[i % 2]);
  }
}

TEST(Repetition, AFullLengthRepeatIsLeftAlone) {
  auto dm = MakeDM();
  auto& d = dm->Doc();
  d.WarpRepeat = 50000;
  d.WarpSequence[49999] = 9;
  dm->RepeatWarpSequence();
  EXPECT_EQ(d.WarpSequence[49999], 9);
}

TEST(Repetition, DerivesRegulatorFlagsFromRepeatedPickValues) {
  struct Case {
    std::vector<int> values;
    // A flag is 1 when a pick has the value of the pick before it, counting round the repeat: in
    // 3, 1, 3 only pick 0 follows an equal value.
    std::vector<int> flags;
  } cases[] = {
      {{5, 5, 7}, {0, 1, 0}},  // pick 0 is compared with pick 2
      {{4}, {1}},              // one pick is compared with itself
      {{3, 1, 3}, {1, 0, 0}},
  };
  for (const auto& c : cases) {
    auto dm = MakeDM();
    auto& d = dm->Doc();
    SetRepeat(d.PickRegulatorValues, d.RegulatorRepeat, c.values);
    dm->DeriveRegulatorFlags();
    EXPECT_EQ(Head(d.RegulatorSequence, int(c.flags.size())), c.flags);
    EXPECT_EQ(d.RegulatorSequence[49999], d.RegulatorSequence[49999 % c.values.size()]);
  }
}

TEST(ColourCounts, CountSlotsUpToTheLargestUsedAndSkipPicksWithoutWeft) {
  auto dm = MakeDM();
  auto& d = dm->Doc();
  SetRepeat(d.WarpSequence, d.WarpRepeat, {0, 4, 2});
  SetRepeat(d.WeftSequence, d.WeftRepeat, {255, 255});
  // The count is the highest index plus 1, not the number of different colours: 0, 4, 2 gives 5.
  // The weft value 255 marks a pick without weft and is passed over, yet a repeat of nothing else
  // still counts 1.
  EXPECT_EQ(dm->CountWarpColoursUsed(), 5);
  EXPECT_EQ(dm->CountWeftColoursUsed(), 1);
  SetRepeat(d.WeftSequence, d.WeftRepeat, {255, 3, 1});
  EXPECT_EQ(dm->CountWeftColoursUsed(), 4);
  dm->SetWarpColourCount(200);
  EXPECT_EQ(d.WarpColourCount, MaxColourSlots) << "slot tables hold 32";
}

TEST(Exchanges, ShaftsSwapInDraftingAndPegPlan) {
  TScopedScriptedUI ui;
  auto dm = MakeDM();
  auto& d = dm->Doc();
  SetPegPlan(d, {"0011", "1001"});
  SetRepeat(d.Drafting, d.DraftingRepeat, {0, 1, 2, 3, -1});
  dm->RepeatDrafting();
  // Shafts 1 and 3 are entries 0 and 2. The drafting and the peg plan columns change together, so
  // each end keeps its lifts.
  ASSERT_TRUE(dm->ExchangeShafts(1, 3));
  EXPECT_EQ(Head(d.Drafting, 6), (std::vector<int>{2, 1, 0, 3, -1, 2}));
  EXPECT_EQ(d.PegPlan[0], (std::vector<std::uint8_t>{1, 0, 0, 1}));
  EXPECT_EQ(d.PegPlan[1], (std::vector<std::uint8_t>{0, 0, 1, 1}));
  EXPECT_TRUE(ui.Messages.empty());
}

TEST(Exchanges, RefusedShaftNumbersChangeNothing) {
  TEnglishTexts english;
  struct Case {
    int a, b;
    bool jacquard;
    bool message;
  } cases[] = {
      {2, 2, false, false},  // the same shaft: nothing, silently
      {1, 5, false, true},   // above the shaft count
      {0, 2, false, true},   // below 1
      {-3, 2, false, true},
      {1, 2, true, false},   // jacquard: no shafts to exchange
  };
  for (const auto& c : cases) {
    TScopedScriptedUI ui;
    auto dm = MakeDM();
    auto& d = dm->Doc();
    SetPegPlan(d, {"0011", "1001"});
    d.JacquardMode = c.jacquard;
    SetRepeat(d.Drafting, d.DraftingRepeat, {0, 1, 2, 3});
    dm->RepeatDrafting();
    const TIntSequence before = d.Drafting;
    const TMatrix pegBefore = d.PegPlan;
    EXPECT_FALSE(dm->ExchangeShafts(c.a, c.b));
    EXPECT_TRUE(d.Drafting == before);
    EXPECT_EQ(d.PegPlan, pegBefore);
    if (c.message) {
      ASSERT_EQ(ui.Messages.size(), 1u);
      EXPECT_EQ(ui.Messages[0], "You have edited a shaft number higher than the number of shafts.");
    } else {
      EXPECT_TRUE(ui.Messages.empty());
    }
  }
}

TEST(Exchanges, ShaftsPastAThousandSwapWithoutTouchingShaftOneThousand) {
  // A card of 1500 distinct ends gives 1500 shafts, so 1000 is a real shaft number.
  auto dm = MakeDM();
  auto& d = dm->Doc();
  d.ShaftCount = 1500;
  d.PegPlanPicks = 11;
  ResizeMatrix(d.PegPlan, 11, 1500);
  d.DraftingRepeat = 1500;
  // End i sits on shaft i, so any entry moved by mistake differs from its own index.
  std::iota(d.Drafting.data(), d.Drafting.data() + 1500, 0);
  dm->RepeatDrafting();
  ASSERT_TRUE(dm->ExchangeShafts(1001, 1200));
  EXPECT_EQ(d.Drafting[1000], 1199);
  EXPECT_EQ(d.Drafting[1199], 1000);
  EXPECT_EQ(d.Drafting[1], 1) << "shaft 2 (entry 1) is no longer pulled onto the temporary shaft";
  EXPECT_EQ(d.Drafting[999], 999);
}

TEST(Exchanges, WarpColoursSwapEndsAndBeamsButNotTheColours) {
  TEnglishTexts english;
  TScopedScriptedUI ui;
  auto dm = MakeDM();
  auto& d = dm->Doc();
  d.WarpColourCount = 3;
  SetRepeat(d.WarpSequence, d.WarpRepeat, {0, 1, 2, 0});
  d.WarpBeams[0] = 1;
  d.WarpBeams[2] = 5;
  const auto colours = d.WarpColours;
  // Slots 0 and 2 trade places in the repeat, and entries 4 and 5 show that the tail is filled
  // again.
  ASSERT_TRUE(dm->ExchangeWarpColours(1, 3));
  EXPECT_EQ(Head(d.WarpSequence, 6), (std::vector<int>{2, 1, 0, 2, 2, 1}));
  EXPECT_EQ(d.WarpBeams[0], 5);
  EXPECT_EQ(d.WarpBeams[2], 1);
  EXPECT_EQ(d.WarpColours, colours);

  // 3 is the highest number with 3 warp colours and 1 the lowest; both refusals use the same text,
  // while the weft has its own count and text.
  EXPECT_FALSE(dm->ExchangeWarpColours(1, 4));
  EXPECT_FALSE(dm->ExchangeWarpColours(0, 1));
  d.WeftColourCount = 2;
  EXPECT_FALSE(dm->ExchangeWeftColours(3, 1));
  EXPECT_EQ(ui.Messages, (std::vector<std::string>{
                             "You have edited a color number higher than the number of warp thread.",
                             "You have edited a color number higher than the number of warp thread.",
                             "You have edited a color number higher than the number of weft thread."}));
}

TEST(Weave, ComposesFromPegPlanAndDraftingWithEndsOnNoShaftLowered) {
  auto dm = MakeDM();
  auto& d = dm->Doc();
  SetPegPlan(d, {"01", "10"});
  SetRepeat(d.Drafting, d.DraftingRepeat, {0, 1, -1, 7});  // 7 is clamped to the last shaft
  // Each point is the peg plan value of its pick at the end's shaft. End 3, clamped from 7 to 1,
  // reads 1 and 0, and end 2 on no shaft reads 1 on both picks.
  dm->ComposeWeaveMatrix();
  EXPECT_EQ(d.WeaveMatrix, (TMatrix{{0, 1, 1, 1}, {1, 0, 1, 0}}));
  EXPECT_EQ(d.Drafting[3], 1);
  EXPECT_EQ(d.Drafting[7], 1) << "the clamp refills the tail";
  EXPECT_EQ(d.WeavePoint(2, 5), 1);
}

TEST(Weave, DobbyToJacquardToDobbyGivesTheMinimalShaftsInOrderOfFirstUse) {
  auto dm = MakeDM();
  auto& d = dm->Doc();
  // Six shafts whose last three repeat the first three, drafted out of order.
  SetPegPlan(d, {"010010", "001001", "100100"});
  SetRepeat(d.Drafting, d.DraftingRepeat, {3, 4, 5, 0, 1, 2, 4});
  dm->RepeatDrafting();
  dm->DobbyToJacquard();
  EXPECT_TRUE(d.JacquardMode);
  EXPECT_EQ(d.ShaftCount, 0);
  const TMatrix card = d.WeaveMatrix;
  dm->JacquardToDobby(true);
  EXPECT_FALSE(d.JacquardMode);
  EXPECT_EQ(d.ShaftCount, 3);
  // Ends with the same column in the card share a shaft, numbered as they first appear: old shafts
  // 3, 4, 5 become 0, 1, 2, and old shaft 0, equal to 3, joins the new 0.
  EXPECT_EQ(Head(d.Drafting, 7), (std::vector<int>{0, 1, 2, 0, 1, 2, 1}));
  dm->ComposeWeaveMatrix();
  EXPECT_EQ(d.WeaveMatrix, card) << "the same weave on fewer shafts";
}

TEST(Weave, JacquardToDobbyOnlyFromJacquardLeavesADobbyFabric) {
  auto dm = MakeDM();
  auto& d = dm->Doc();
  SetPegPlan(d, {"01", "10"});
  dm->JacquardToDobby(true);
  EXPECT_EQ(d.ShaftCount, 2);
  EXPECT_EQ(d.PegPlan, (TMatrix{{0, 1}, {1, 0}}));
}

TEST(CommonRepeat, IsTheLeastCommonMultipleCappedBelowTheSequenceSize) {
  struct Case {
    int a, b, expected;
  } cases[] = {{4, 6, 12}, {6, 4, 12}, {300, 299, 49999}, {5, 5, 5}, {1, 7, 7},
               {50000, 50000, 50000}, {49999, 2, 49999}, {46340, 46341, 49999}, {0, 3, 3}};
  // Unequal repeats are capped at 49999, so 300 and 299 with 89700 end there; equal ones come back
  // as they are, even 50000. The product of 46340 and 46341 is 2147441940, just under the largest
  // 32-bit int. A zero yields the other value.
  for (const auto& c : cases) EXPECT_EQ(CommonRepeat(c.a, c.b), c.expected) << c.a << ", " << c.b;
}

TEST(BasePalette, HoldsTheSixteenBaseColours) {
  const int rgb[16][3] = {{0, 0, 0},     {255, 0, 0},     {0, 255, 0},   {255, 128, 0},
                          {0, 0, 255},   {255, 0, 255},   {0, 255, 255}, {128, 0, 0},
                          {0, 128, 0},   {128, 128, 0},   {0, 0, 128},   {128, 0, 128},
                          {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 255, 0}};
  auto p = BuildBasePalette16();
  ASSERT_EQ(p.size(), 16u);
  for (int i = 0; i < 16; ++i) {
    // TRGBQuad starts with blue, so the table's red, green, blue order is reversed.
    EXPECT_EQ(p[i], (TRGBQuad{std::uint8_t(rgb[i][2]), std::uint8_t(rgb[i][1]), std::uint8_t(rgb[i][0]), 0}))
        << "slot " << i;
  }
}

TEST(Colourways, SelectingCopiesTheColourwayAndTellsTheWindows) {
  // Records the calls in order, including WarpPattern, which selecting a colourway is expected to
  // leave out.
  struct TRecorder : IFabricObserver {
    std::vector<std::string> calls;
    void DrawTissu() override { calls.push_back("DrawTissu"); }
    void ColourwayCaptionChanged(const std::string& c) override { calls.push_back(c); }
    void RepaintColourBox() override { calls.push_back("ColourBox"); }
    void DrawWarpPatternView() override { calls.push_back("WarpPattern"); }
  } recorder;
  auto dm = MakeDM();
  auto& d = dm->Doc();
  dm->AttachObserver(&recorder);
  d.WarpColourCount = 2;
  d.WeftColourCount = 1;
  d.CurrentColourway = 2;
  d.ColourwayWarpColours[2][0] = 0x112233;
  d.ColourwayWarpColours[2][1] = 0x445566;
  d.ColourwayWarpColours[2][2] = 0x778899;  // beyond the warp colour count
  d.ColourwayWeftColours[2][0] = 0xABCDEF;
  const TColor third = d.WarpColours[2];
  // Colourway index 2 is shown as number 3, hence the caption; only the slots below the colour
  // counts are copied, two for the warp and one for the weft.
  dm->SelectColourway();
  EXPECT_EQ(d.WarpColourway, 2);
  EXPECT_EQ(d.WeftColourway, 2);
  EXPECT_EQ(d.WarpColours[0], 0x112233u);
  EXPECT_EQ(d.WarpColours[1], 0x445566u);
  EXPECT_EQ(d.WarpColours[2], third);
  EXPECT_EQ(d.WeftColours[0], 0xABCDEFu);
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"Variante 3", "DrawTissu", "ColourBox"}));
  dm->DetachObserver(&recorder);
}

TEST(Colourways, TheCaptionNamesTheColourwayInTheChosenLanguage) {
  struct TCaption : IFabricObserver {
    std::string caption;
    void ColourwayCaptionChanged(const std::string& c) override { caption = c; }
  } recorder;
  const struct {
    int language;
    const char* caption;
  } cases[] = {{2, "Colorway 3"}, {3, "Farbstellung 3"}, {8, "配色 3"}};
  auto dm = MakeDM();
  dm->AttachObserver(&recorder);
  dm->Doc().CurrentColourway = 2;
  // The language belongs to the shared store, so it is kept and put back; otherwise later tests
  // would get their texts in language 8.
  const int old = TTranslationStore::Instance().Language();
  for (const auto& c : cases) {
    TTranslationStore::Instance().SetLanguage(c.language);
    dm->SelectColourway();
    EXPECT_EQ(recorder.caption, c.caption) << c.language;
  }
  TTranslationStore::Instance().SetLanguage(old);
  dm->DetachObserver(&recorder);
}

TEST(Reversal, ReversingTwiceGivesTheWarpBackEvenWiderThanTheSequences) {
  // 60001 ends are more than the 50000 entries, so the last end has to be found through the
  // repeat: 60000 % 7 = 3 for the warp sequence.
  for (int totalEnds : {10, 60001}) {
    auto dm = MakeDM();
    auto& d = dm->Doc();
    d.TotalEnds = totalEnds;
    SetRepeat(d.WarpSequence, d.WarpRepeat, {0, 1, 2, 3, 4, 5, 6});
    SetRepeat(d.Drafting, d.DraftingRepeat, {0, -1, 2});
    SetRepeat(d.Denting, d.DentingRepeat, {0, 0, 1, 1, 0});
    SetRepeat(d.MissDents, d.DentingRepeat, {0, 1, 0, 0, 2});
    dm->RepeatAllSequences();
    const TFabricDocument before = d;
    dm->ReverseWarpColours();
    dm->ReverseDraftingAndDenting();
    EXPECT_EQ(d.WarpSequence[0], SequenceAt(before.WarpSequence, totalEnds - 1, 7));
    EXPECT_EQ(d.Drafting[0], SequenceAt(before.Drafting, totalEnds - 1, 3));
    // Denting needs its own lookup because this repeat ends in its first dent and so alternates:
    // 60000 falls at position 0 of the period of 10.
    EXPECT_EQ(d.Denting[0], DentingAt(before, totalEnds - 1));
    dm->ReverseWarpColours();
    dm->ReverseDraftingAndDenting();
    EXPECT_TRUE(d.WarpSequence == before.WarpSequence) << totalEnds;
    EXPECT_TRUE(d.Drafting == before.Drafting);
    EXPECT_TRUE(d.Denting == before.Denting);
    EXPECT_TRUE(d.MissDents == before.MissDents);
  }
}
