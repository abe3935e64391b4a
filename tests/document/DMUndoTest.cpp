/*
 * Checks which parts of a document an undo brings back, which it leaves alone, and how edits drive
 * the modified flag. The tests follow one order: take the snapshot, change the document directly
 * or by a command, restore, compare. RestoreUndoSnapshot is used where only the data matters,
 * UndoEdit where observers must be told as well. Jacquard fabrics get tests of their own because
 * their card, the weave matrix, is restored with the repeats.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>

#include "DataModuleFixture.h"
#include "document/DM.h"
#include "platform/UserInterface.h"

namespace {

// Assigns each field that the comparison in the first test looks at, so a field missing from the
// snapshot shows up there. The shaft count and picks are set to fit the new 2 x 2 peg plan.
void EditEverythingInTheSet(TFabricDocument& d) {
  d.WarpRepeat = 3;
  d.WarpSequence[1] = 2;
  d.DraftingRepeat = 6;
  d.Drafting[5] = -1;
  d.DentingRepeat = 2;
  d.Denting[0] = 1;
  d.MissDents[3] = 2;
  d.WeftRepeat = 2;
  d.WeftSequence[0] = 255;
  d.RegulatorRepeat = 5;
  d.RegulatorSequence[2] = 1;
  d.DensityRepeat = 2;
  d.DensitySequence[1] = 3;
  d.ShaftCount = 2;
  d.PegPlanPicks = 2;
  d.PegPlan = {{1, 0}, {0, 1}};
  d.WarpColourCount = 3;
  d.WeftColourCount = 2;
}

}  // namespace

TEST(Undo, RestoringTwiceGivesTheSameFabric) {
  auto dm = MakeDM();
  auto& d = dm->Doc();
  // A 4 x 4 plan, so the 2 x 2 plan of the edit changes its size as well as its cells.
  d.PegPlan = {{0, 1, 1, 0}, {1, 0, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 0}};
  dm->TakeUndoSnapshot();
  // A separate copy of the document gives the expected values, so the comparison does not rely on
  // the undo code itself.
  const TFabricDocument saved = d;
  EditEverythingInTheSet(d);
  dm->RestoreUndoSnapshot();
  auto same = [&](const TFabricDocument& a) {
    EXPECT_EQ(a.WarpRepeat, saved.WarpRepeat);
    EXPECT_TRUE(a.WarpSequence == saved.WarpSequence);
    EXPECT_EQ(a.DraftingRepeat, saved.DraftingRepeat);
    EXPECT_TRUE(a.Drafting == saved.Drafting);
    EXPECT_EQ(a.DentingRepeat, saved.DentingRepeat);
    EXPECT_TRUE(a.Denting == saved.Denting);
    EXPECT_TRUE(a.MissDents == saved.MissDents);
    EXPECT_EQ(a.WeftRepeat, saved.WeftRepeat);
    EXPECT_TRUE(a.WeftSequence == saved.WeftSequence);
    EXPECT_EQ(a.RegulatorRepeat, saved.RegulatorRepeat);
    EXPECT_TRUE(a.RegulatorSequence == saved.RegulatorSequence);
    EXPECT_EQ(a.DensityRepeat, saved.DensityRepeat);
    EXPECT_TRUE(a.DensitySequence == saved.DensitySequence);
    EXPECT_EQ(a.ShaftCount, saved.ShaftCount);
    EXPECT_EQ(a.PegPlanPicks, saved.PegPlanPicks);
    EXPECT_EQ(a.PegPlan, saved.PegPlan);
    EXPECT_EQ(a.WarpColourCount, saved.WarpColourCount);
    EXPECT_EQ(a.WeftColourCount, saved.WeftColourCount);
  };
  same(d);
  // The second round catches a restore that moves or swaps the stored data out: the first
  // comparison would pass, but the snapshot would then be spent or hold the edited values.
  EditEverythingInTheSet(d);
  dm->RestoreUndoSnapshot();
  same(d);
}

TEST(Undo, LeavesWhatIsOutsideTheSet) {
  auto dm = MakeDM();
  auto& d = dm->Doc();
  dm->TakeUndoSnapshot();
  // These two belong to the set and must go back, which proves that the restore ran; the fields
  // changed after them must keep their new values.
  d.WarpRepeat = 2;
  d.WarpSequence[1] = 1;
  d.WarpColours[0] = 0x123456;
  d.TotalEnds = 100;
  d.LeftSelvedgeDrafting[0] = 3;
  d.PileHeightSequence[0] = 4;
  d.PickRegulatorValues[0] = 9;
  d.ReedSpace = 99;
  d.WeaveName = "twill";
  d.WeaveMatrix = {{0, 1}};
  dm->RestoreUndoSnapshot();
  EXPECT_EQ(d.WarpRepeat, 1);
  EXPECT_EQ(d.WarpSequence[1], 0);
  EXPECT_EQ(d.WarpColours[0], 0x123456u);
  EXPECT_EQ(d.TotalEnds, 100);
  EXPECT_EQ(d.LeftSelvedgeDrafting[0], 3);
  EXPECT_EQ(d.PileHeightSequence[0], 4);
  EXPECT_EQ(d.PickRegulatorValues[0], 9);
  EXPECT_EQ(d.ReedSpace, 99);
  EXPECT_EQ(d.WeaveName, "twill");
  EXPECT_EQ(d.WeaveMatrix, (TMatrix{{0, 1}})) << "a dobby fabric recomposes its weave";
}

TEST(Undo, RestoresTheCardOfAJacquardFabricWithItsRepeats) {
  auto dm = MakeDM();
  auto& d = dm->Doc();
  // The new fabric starts with a 2 x 2 card, 0,1 over 1,0, and repeats of 2; the edit below takes
  // all of them to 3.
  dm->NewJacquardFabric();
  dm->TakeUndoSnapshot();
  // An edit that grows the card: without the card in the set, the restored
  // repeats would no longer match it.
  d.PegPlanPicks = 3;
  d.DraftingRepeat = 3;
  d.WeaveMatrix = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
  dm->RestoreUndoSnapshot();
  EXPECT_EQ(d.PegPlanPicks, 2);
  EXPECT_EQ(d.DraftingRepeat, 2);
  EXPECT_EQ(d.WeaveMatrix, (TMatrix{{0, 1}, {1, 0}}));
}

TEST(Undo, AfterConvertingJacquardToDobbyRestoresNoShafts) {
  auto dm = MakeDM();
  auto& d = dm->Doc();
  dm->NewJacquardFabric();
  dm->TakeUndoSnapshot();  // the conversion command takes it before converting
  dm->JacquardToDobby(true);
  const TMatrix converted = d.WeaveMatrix;
  // The mode is not restored, so the document stays a dobby one, while the shaft count and peg
  // plan return to what the jacquard fabric had: 0 shafts, and two picks with no shafts in them.
  dm->RestoreUndoSnapshot();
  EXPECT_FALSE(d.JacquardMode);
  EXPECT_EQ(d.WeaveMatrix, converted);
  EXPECT_EQ(d.ShaftCount, 0);
  EXPECT_EQ(d.PegPlan, (TMatrix{{}, {}}));
}

TEST(Undo, TheMainWindowUndoRestoresJacquardAndDobbyFabricsAndRedraws) {
  struct TRecorder : IFabricObserver {
    int draws = 0, layers = 0, resizes = 0;
    void DrawTissu() override { ++draws; }
    void FillLayers() override { ++layers; }
    void TechnicalSectionResize() override { ++resizes; }
  } recorder;
  auto dm = MakeDM();
  auto& d = dm->Doc();
  dm->AttachObserver(&recorder);
  dm->NewJacquardFabric();
  d.WeaveMatrix = TMatrix{{1, 1}, {1, 1}};
  dm->TakeUndoSnapshot();
  // Clears the counts left by the setup, so that only the undos below are counted. The object
  // stays at the same address and so remains attached.
  recorder = {};
  // The snapshot of a jacquard fabric holds its card: a cut of the card is undone.
  d.WarpRepeat = 9;
  d.WeaveMatrix[1][1] = 0;
  dm->UndoEdit();
  EXPECT_EQ(d.WarpRepeat, 1);
  EXPECT_EQ(d.WeaveMatrix[1][1], 1);
  EXPECT_EQ(recorder.draws, 1);
  // Switching the flag by hand, without a conversion, lets the same recorder cover a dobby undo;
  // the final counts of 2 are the sum of both undos.
  d.JacquardMode = false;
  d.WarpRepeat = 9;
  dm->TakeUndoSnapshot();
  d.WarpRepeat = 3;
  dm->UndoEdit();
  EXPECT_EQ(d.WarpRepeat, 9);
  EXPECT_EQ(recorder.draws, 2);
  EXPECT_EQ(recorder.layers, 2);
  EXPECT_EQ(recorder.resizes, 2);
  dm->DetachObserver(&recorder);
}

namespace {

// Keeps the announced values in order, so a missing or a repeated notice changes the list.
struct TModifiedLog : IFabricObserver {
  std::vector<bool> Changes;
  void ModifiedChanged(bool modified) override { Changes.push_back(modified); }
};

TEST(DMModified, EditsSetItNewFabricsAndSavesAndReadsClearIt) {
  TScopedScriptedUI ui;
  auto dm = MakeDM();
  TModifiedLog log;
  dm->AttachObserver(&log);
  EXPECT_FALSE(dm->Modified());
  dm->TakeUndoSnapshot();  // every editor takes it just before its edit
  EXPECT_TRUE(dm->Modified());
  dm->NewDobbyFabric();
  EXPECT_FALSE(dm->Modified());
  dm->Doc().WarpColourCount = 2;
  EXPECT_TRUE(dm->ExchangeWarpColours(1, 2));
  EXPECT_TRUE(dm->Modified());

  // The process id keeps test runs that share the temporary folder from writing the same file.
  const std::string path = ::testing::TempDir() + "modified-" + std::to_string(::getpid()) + ".zqf";
  ASSERT_TRUE(dm->SaveFabricFile(path));
  EXPECT_FALSE(dm->Modified());
  // An undo is a change too, even straight after a save, so it sets the flag again.
  dm->UndoEdit();
  EXPECT_TRUE(dm->Modified());
  ASSERT_TRUE(dm->LoadFabricFile(path));
  EXPECT_FALSE(dm->Modified());
  dm->DobbyToJacquard();
  EXPECT_TRUE(dm->Modified());
  std::remove(path.c_str());
  // Told once per change, not per edit.
  EXPECT_EQ(log.Changes, (std::vector<bool>{true, false, true, false, true, false, true}));
  dm->DetachObserver(&log);
}

}  // namespace
