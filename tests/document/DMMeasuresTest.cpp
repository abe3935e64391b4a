/*
 * Checks the figures the data module derives from a fabric: weft and warp densities, dents in the
 * reed, raised picks and interlacings, ends and warp length per beam, heddles per shaft, and the
 * conformity checks. The tests fill in short repeats whose results can be worked out by hand, then
 * call the calculation and read either its return value or the fields it updates. Several cases
 * sit where a division by zero or a read past a table would threaten, and expect 0 or an unchanged
 * value there. The conformity tests also switch the shared translation store and put its language
 * back at the end.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "DataModuleFixture.h"
#include "document/DM.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"

TEST(Densities, MeanWeftDensityIsHarmonicOverThePicks) {
  auto dm = MakeDM();
  auto& d = dm->Doc();
  SetRepeat(d.DensitySequence, d.DensityRepeat, {0, 1});
  d.WeftDensities[0] = 20;
  d.WeftDensities[1] = 40;
  // The two picks take 1/20 + 1/40 = 0.075 together, and 2 / 0.075 is 26.67, not the plain average
  // of 30.
  EXPECT_NEAR(double(dm->GetMeanWeftDensity()), 26.6667, 1e-4);
  EXPECT_EQ(dm->CountPicksWithDensityIndex(1), 1);
  d.Shrinkage = 50;
  // Shrinkage of 50 % halves the length, so the same picks lie twice as close: 26.67 / 0.5 =
  // 53.33.
  EXPECT_NEAR(double(dm->GetMeanWeftDensityFinished()), 53.3333, 1e-4);
  d.WeftDensities[1] = 0;  // a density of 0 is left out
  // Only the sum skips the zero density. Both picks still count, which gives 2 / (1/20) = 40 and
  // not 20.
  EXPECT_NEAR(double(dm->GetMeanWeftDensity()), 40.0, 1e-9);
}

// A 1 in the regulator sequence marks a pick on which the take-up stands still. The loom density
// of an index is its density times its picks, divided by those that advance.
TEST(Densities, RegulatorPicksRaiseTheLoomDensityOfTheirIndex) {
  auto dm = MakeDM();
  auto& d = dm->Doc();
  SetRepeat(d.DensitySequence, d.DensityRepeat, {0, 1});
  SetRepeat(d.RegulatorSequence, d.RegulatorRepeat, {1, 0, 0});
  d.WeftDensities[0] = 18;
  d.WeftDensities[1] = 30;
  // Picks 0 and 2 have index 0; only pick 2 advances the take-up.
  EXPECT_DOUBLE_EQ(double(dm->GetLoomWeftDensity(0)), 2 * 18.0 / 1);
  // Index 1 belongs to pick 1 alone, which does advance, so its density is unchanged.
  EXPECT_DOUBLE_EQ(double(dm->GetLoomWeftDensity(1)), 30.0);
  // With no pick to divide by, the answer is 0.
  EXPECT_EQ(dm->GetLoomWeftDensity(5), 0) << "an index used by no pick";
  EXPECT_EQ(dm->GetFinishedWeftDensity(5), 0);
}

TEST(Densities, ShrinkageRaisesTheFinishedDensityAndAllShrinkageGivesZero) {
  // Finished density is the loom density divided by the share of length that remains, as in 19 /
  // 0.95 = 20. At 100 % nothing remains, and 0 takes the place of an infinite value.
  struct Case {
    long double shrinkage, loom, finished;
  } cases[] = {{5, 19, 20}, {0, 20, 20}, {50, 10, 20}, {100, 20, 0}};
  for (const auto& c : cases) {
    auto dm = MakeDM();
    auto& d = dm->Doc();
    d.Shrinkage = c.shrinkage;
    d.WeftDensities.fill(c.loom);
    EXPECT_NEAR(double(dm->GetFinishedWeftDensity(0)), double(c.finished), 1e-12);
    dm->UpdateWeftDensities();
    EXPECT_NEAR(double(d.WeftFinishedDensity), double(c.finished), 1e-12);
    EXPECT_TRUE(std::isfinite(double(d.WeftFinishedDensities[3])));
  }
}

TEST(Densities, WarpFinishedDensityFollowsTheWidthUnlessItIsZero) {
  auto dm = MakeDM();
  auto& d = dm->Doc();
  d.TotalEnds = 3100;
  d.FinishedWidth = 155;
  dm->UpdateWarpDensity();
  EXPECT_DOUBLE_EQ(double(d.WarpFinishedDensity), 20.0);
  // 3100 ends over 155 gave 20. A width of 0 can't be divided by, so the last density is kept.
  d.FinishedWidth = 0;
  dm->UpdateWarpDensity();
  EXPECT_DOUBLE_EQ(double(d.WarpFinishedDensity), 20.0);
}

// A new dent starts wherever the denting value changes, so equal values count as one dent only
// while they are adjacent: 0 0 1 1 0 0 is three dents.
TEST(Dents, CountsTheDentsOfTheWholeWarp) {
  auto dm = MakeDM();
  auto& d = dm->Doc();
  SetRepeat(d.Denting, d.DentingRepeat, {0, 0, 1, 1, 0, 0});
  d.TotalEnds = 6;
  EXPECT_EQ(dm->CountTotalDents(), 3);
  // The test sets the total only; the number of body ends is worked out as part of the count.
  EXPECT_EQ(d.BodyEnds, 6);
  // An empty dent after end 1 and two selvedges of two dents each.
  d.MissDents[1] = 1;
  d.TotalEnds = 6 + 4 + 3;
  d.LeftSelvedgeEnds = 4;
  d.RightSelvedgeEnds = 3;
  // The six body ends fill three dents and the empty one makes four; the selvedges add two each.
  EXPECT_EQ(dm->CountTotalDents(), 4 + 2 + 2);
  EXPECT_EQ(dm->CountLeftSelvedgeDents(4), 2) << "the change after the fourth end counts";
  EXPECT_EQ(dm->CountLeftSelvedgeDents(0), 0);
  EXPECT_EQ(dm->CountRightSelvedgeDents(MaxSelvedgeEnds), dm->CountRightSelvedgeDents(MaxSelvedgeEnds - 1));
}

TEST(Dents, WideWarpsAreCountedThroughTheRepeat) {
  auto dm = MakeDM();
  auto& d = dm->Doc();
  SetRepeat(d.Denting, d.DentingRepeat, {0, 0, 1, 1});
  d.TotalEnds = 60000;
  // Every four ends fill two dents, so 60000 ends need 30000, and counting over the reed must
  // agree.
  EXPECT_EQ(dm->CountTotalDents(), 30000);
  EXPECT_EQ(dm->CountReedDents(60000), 30000);
}

// 999 stands for a denting without one regular number of ends per dent. An empty dent also makes
// it irregular unless the caller accepts those.
TEST(Dents, RegularEndsPerDent) {
  struct Case {
    std::vector<int> denting;
    int missDent;
    bool accept;
    int expected;
  } cases[] = {
      {{0, 0, 1, 1}, 0, false, 2},
      {{0, 0, 1}, 0, false, 999},
      {{0, 0, 1, 1}, 1, false, 999},
      {{0, 0, 1, 1}, 1, true, 2},
      {{0, 0, 0, 1, 1, 1}, 0, false, 3},
      {{1}, 0, false, 1},
  };
  for (const auto& c : cases) {
    auto dm = MakeDM();
    auto& d = dm->Doc();
    SetRepeat(d.Denting, d.DentingRepeat, c.denting);
    // The repeat of four brings the miss-dent at index 2 into the range that is examined.
    d.DraftingRepeat = 4;
    d.MissDents[2] = c.missDent;
    EXPECT_EQ(dm->GetRegularEndsPerDent(c.accept), c.expected);
  }
}

TEST(EndAnalysis, CountsRaisedPicksAndInterlacingsInBothModes) {
  auto dm = MakeDM();
  auto& d = dm->Doc();
  d.ShaftCount = 2;
  d.PegPlanPicks = 4;
  // A 0 in the peg plan means raised. End 0 on shaft 0 reads 0, 0, 1, 0 and so is raised on three
  // picks.
  d.PegPlan = {{0, 1}, {0, 0}, {1, 0}, {0, 1}};
  SetRepeat(d.Drafting, d.DraftingRepeat, {0, 1, -1});
  EXPECT_EQ(dm->CountEndRaisedPicks(0), 3);
  // The result is one more than the changes from pick to pick: raised, raised, lowered, raised has
  // two changes and gives 3, and an end that never changes gives 1.
  EXPECT_EQ(dm->CountEndInterlacings(0), 3);
  EXPECT_EQ(dm->CountEndRaisedPicks(2), 0) << "an end on no shaft is always lowered";
  EXPECT_EQ(dm->CountEndInterlacings(5), 1);
  // After the conversion the same questions are answered from the weave itself. End 4 repeats end
  // 1, which reads 1, 0, 0, 1.
  dm->DobbyToJacquard();
  EXPECT_EQ(dm->CountEndRaisedPicks(4), 2);
  EXPECT_EQ(dm->CountEndInterlacings(4), 3);
}

TEST(Beams, CountsEndsPerBeamAndTheWarpLengthOfEachUsedBeam) {
  auto dm = MakeDM();
  auto& d = dm->Doc();
  SetRepeat(d.WarpSequence, d.WarpRepeat, {0, 1, 1, 2});
  d.WarpBeams[0] = 0;
  d.WarpBeams[1] = 2;  // beam 1 stays empty
  d.WarpBeams[2] = 0;
  dm->RepeatWarpSequence();
  d.TotalEnds = 10;
  d.FinishedLength = 100;
  d.BeamWeavingIn[0] = 20;
  d.BeamWarpWaste[0] = 50;
  d.BeamWarpLoss[0] = 3;
  dm->ComputeBeamWarpLengths();
  // Ten ends are two full repeats plus slots 0 and 1. Slots 0 and 2 bring 3 + 2 ends to beam 0,
  // and slot 1 brings 5 to beam 2.
  EXPECT_EQ(dm->EndsPerBeam[0], 5);
  EXPECT_EQ(dm->EndsPerBeam[2], 5);
  // Counting stops at the first empty beam, so beam 2 isn't reached although it carries ends.
  EXPECT_EQ(dm->CountUsedBeams(), 1);
  // Take-up and waste are percentages that divide the length, while the loss is added as it
  // stands: 100 / 0.8 / 0.5 + 3 = 253.
  EXPECT_DOUBLE_EQ(double(d.BeamWarpLength[0]), 3 + 100 / 0.8 / 0.5);
  EXPECT_EQ(d.BeamWarpLength[2], 0) << "only the leading used beams get a length";
  EXPECT_EQ(dm->CountEndsOnBeamZero(), 5);
  EXPECT_EQ(dm->CountEndsOnBeam(2), 5);
  EXPECT_EQ(dm->CountEndsOnBeamZeroInRepeat(), 2);
  EXPECT_EQ(dm->CountEndsOnOtherBeamsInRepeat(), 2);
  d.BeamWeavingIn[0] = 100;
  EXPECT_EQ(dm->BeamWarpLength(0), 0) << "a take-up of 100 %";
  d.BeamWeavingIn[0] = 0;
  // Full shrinkage would make another divisor zero, and again the length is 0.
  d.Shrinkage = 100;
  EXPECT_EQ(dm->BeamWarpLength(0), 0);
}

TEST(Beams, WarpWiderThanTheSequencesAndSlotsOffTheTableAreSafe) {
  auto dm = MakeDM();
  auto& d = dm->Doc();
  SetRepeat(d.WarpSequence, d.WarpRepeat, {0, 40});  // slot 40 has no beam
  dm->RepeatWarpSequence();
  d.TotalEnds = 70000;
  dm->CountEndsPerBeam();
  // Half of the 70000 ends use slot 0. The others use a slot outside the beam table and are
  // counted on no beam.
  EXPECT_EQ(dm->EndsPerBeam[0], 35000);
  EXPECT_EQ(dm->CountEndsOnBeamZero(), 35000);
}

TEST(Heddles, SelvedgeEndsCountOnTheirShaftsBesideTheBody) {
  auto dm = MakeDM();
  auto& d = dm->Doc();
  SetRepeat(d.Drafting, d.DraftingRepeat, {0, 1, 2, -1});
  d.TotalEnds = 8 + 2 + 1;
  d.LeftSelvedgeEnds = 2;
  d.RightSelvedgeEnds = 1;
  d.LeftSelvedgeDrafting[0] = 3;
  d.LeftSelvedgeDrafting[1] = 3;
  d.RightSelvedgeDrafting[0] = 300;  // past the table: not counted
  dm->CountHeddlesPerShaft();
  EXPECT_EQ(d.BodyEnds, 8);
  EXPECT_EQ(dm->HeddlesPerShaft[0], 2);
  EXPECT_EQ(dm->HeddlesPerShaft[2], 2);
  // No body end runs on shaft 3, so both of its heddles come from the left selvedge. The -1 in the
  // drafting adds none.
  EXPECT_EQ(dm->HeddlesPerShaft[3], 2);
}

// Each case turns on at most one check and lists its exact messages, so a message from a check
// that is off fails the test too.
TEST(Conformity, EachEnabledCheckReportsItsMessage) {
  auto& store = TTranslationStore::Instance();
  const int language = store.Language();
  store.SetLanguage(2);
  struct Case {
    const char* name;
    void (*setup)(TDMSettings&, TFabricDocument&);
    bool passes;
    std::vector<std::string> messages;
  } cases[] = {
      {"nothing enabled",
       [](TDMSettings&, TFabricDocument& d) { d.WarpRepeat = 3; }, true, {}},
      {"odd",
       [](TDMSettings& s, TFabricDocument& d) { s.CheckOdd = true; d.WarpRepeat = 3; }, false,
       {"Odd warp pattern repeat !"}},
      {"multiple",
       [](TDMSettings& s, TFabricDocument& d) { s.CheckMultiple = true; d.WeftRepeat = 6; d.PegPlanPicks = 4; }, false,
       {"Peg-plan repeat doesn't match requirement !"}},
      {"multiple, weft shorter",
       [](TDMSettings& s, TFabricDocument& d) { s.CheckMultiple = true; d.WeftRepeat = 2; d.PegPlanPicks = 4; }, true,
       {}},
      {"selvedges",
       [](TDMSettings& s, TFabricDocument& d) {
         s.CheckMultipleSelvedges = true;
         d.LeftSelvedgeEnds = 3;
         d.RightSelvedgeEnds = 5;
       },
       false,
       {"Number of left selvedges not multiple with denting !", "Number of right selvedges not multiple with denting !"}},
      {"threading",
       [](TDMSettings& s, TFabricDocument& d) { s.CheckMultipleThreading = true; d.WarpRepeat = 6; }, false,
       {"Number of warp threads not multiple of 2x denting repeat !"}},
      {"yarn used",
       [](TDMSettings& s, TFabricDocument& d) {
         // Messages number the slots from 1. The warp uses slots 0 and 2, so slot 1 is reported as
         // thread 2; the weft uses slot 1 only, so slot 0 is weft 1. The 255 means no weft and
         // isn't taken for a colour.
         s.CheckYarnUsed = true;
         d.WarpRepeat = 2;
         d.WarpSequence[0] = 0;
         d.WarpSequence[1] = 2;
         d.WeftRepeat = 3;
         d.WeftSequence[0] = 1;
         d.WeftSequence[1] = 255;
         d.WeftSequence[2] = 1;
       },
       false, {"Thread 2 not used !", "Weft 1 not used !"}},
      {"shaft not used only warns",
       [](TDMSettings& s, TFabricDocument& d) {
         s.CheckShaftNotUsed = true;
         d.DraftingRepeat = 4;
         // The drafting becomes 0, 1, 0, 3, which leaves shaft index 2 without an end. This is
         // reported as shaft 3, but the fabric still passes.
         for (int i = 0; i < 4; ++i) d.Drafting[i] = i == 2 ? 0 : i;
         d.TotalEnds = 40;
       },
       true, {"Shaft 3 not used !"}},
  };
  for (const auto& c : cases) {
    struct TWarnings : IFabricObserver {
      std::vector<std::string> shown;
      void ShowLoadWarnings(const std::vector<std::string>& m) override { shown = m; }
    } window;
    auto dm = MakeDM();
    dm->AttachObserver(&window);
    c.setup(dm->Settings, dm->Doc());
    // A check starts with an empty list, so this older warning must not show up among its
    // messages.
    dm->AddLoadWarning("left from an earlier read");
    EXPECT_EQ(dm->CheckFabricConformity(), c.passes) << c.name;
    EXPECT_EQ(dm->LoadWarnings(), c.messages) << c.name;
    EXPECT_EQ(window.shown, c.messages) << c.name;
    dm->DetachObserver(&window);
  }
  store.SetLanguage(language);
}

TEST(Conformity, TheUnusedYarnAndShaftMessagesAreWholeSentencesInEachLanguage) {
  struct {
    int language;
    std::vector<std::string> messages;
  } cases[] = {{3, {"Faden 2 wird nicht benutzt!", "Schuss 1 wird nicht benutzt!", "Schaft 3 wird nicht benutzt!"}},
               {8, {"纱线 2 未使用！", "纬纱 1 未使用！", "综框 3 未使用！"}},
               {1, {"Le fil 2 n'est pas utilisé !", "La trame 1 n'est pas utilisée !", "La lame 3 n'est pas utilisée !"}}};
  auto& store = TTranslationStore::Instance();
  const int language = store.Language();
  for (const auto& c : cases) {
    store.SetLanguage(c.language);
    auto dm = MakeDM();
    auto& d = dm->Doc();
    dm->Settings.CheckYarnUsed = true;
    dm->Settings.CheckShaftNotUsed = true;
    SetRepeat(d.WarpSequence, d.WarpRepeat, {0, 2});
    // Using slot 1 twice leaves slot 0 as the unused weft. The messages come in the order warp,
    // weft, shaft.
    SetRepeat(d.WeftSequence, d.WeftRepeat, {1, 1});
    d.DraftingRepeat = 4;
    for (int i = 0; i < 4; ++i) d.Drafting[i] = i == 2 ? 0 : i;
    d.TotalEnds = 40;
    dm->CheckFabricConformity();
    EXPECT_EQ(dm->LoadWarnings(), c.messages) << c.language;
  }
  store.SetLanguage(language);
}

TEST(Conformity, TheYarnCheckSetsTheColourCountsFromTheSequences) {
  auto dm = MakeDM();
  auto& d = dm->Doc();
  dm->Settings.CheckYarnUsed = true;
  SetRepeat(d.WarpSequence, d.WarpRepeat, {0, 2});
  d.WeftColourCount = 5;
  dm->CheckFabricConformity();
  // The count is the highest slot used plus one, so slots 0 and 2 give 3 although only two yarns
  // occur.
  EXPECT_EQ(d.WarpColourCount, 3);
  // The 5 set above is overwritten, not kept as a minimum.
  EXPECT_EQ(d.WeftColourCount, 1);
}
