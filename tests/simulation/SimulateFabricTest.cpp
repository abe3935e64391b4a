/*
 * Runs whole simulations on a small twill document and checks what a run refuses, what it reports
 * and what it leaves untouched. Each run validates its input, works on its own copy of the fabric
 * and then calls an output callback with the run's context; the callbacks here inspect that
 * context or record that they were reached. A scripted user interface collects the messages, and
 * snapshots taken before and after show whether the document changed. Only one run may be active
 * at a time, a state shared by all calls and queried through IsSimulationRunning.
 */
#include "simulation/SimulateFabric.h"

#include <gtest/gtest.h>

#include "document/DM.h"
#include "platform/UserInterface.h"
#include "SimulationFixture.h"

namespace {

// The run-relevant part of a document, to see that a run left it as it was.
struct TDocSnapshot {
  std::int32_t PegPlanPicks, WeftRepeat, RegulatorRepeat, DensityRepeat, WarpRepeat, ShaftCount;
  TMatrix PegPlan, WeaveMatrix;
  TByteSequence WeftSequence{0}, RegulatorSequence{0}, DensitySequence{0};
  std::array<long double, DensityIndexCount> WeftDensities;
  explicit TDocSnapshot(const TFabricDocument& d)
      : PegPlanPicks(d.PegPlanPicks), WeftRepeat(d.WeftRepeat), RegulatorRepeat(d.RegulatorRepeat),
        DensityRepeat(d.DensityRepeat), WarpRepeat(d.WarpRepeat), ShaftCount(d.ShaftCount), PegPlan(d.PegPlan),
        WeaveMatrix(d.WeaveMatrix), WeftSequence(d.WeftSequence), RegulatorSequence(d.RegulatorSequence),
        DensitySequence(d.DensitySequence), WeftDensities(d.WeftDensities) {}
  // The comparison goes member by member, so a document field is guarded only if it appears both
  // in the member list and in the constructor.
  bool operator==(const TDocSnapshot&) const = default;
};

TSimulationResult RunOn(const TFabricDocument& doc, TSimulationSettings settings, int mode,
                        const TSimulationOutput& output = {}) {
  // An empty output is replaced by one that accepts the run, so tests of the input checks need not
  // supply their own. The false before it asks for the front side of the fabric.
  return SimulateFabric(doc, settings, PlentyOfMemory(), RepeatRequest(mode), false,
                        output ? output : TSimulationOutput([](TSimulationContext&) { return true; }));
}

}  // namespace

TEST(SimulateFabric, MissingYarnIsReportedFirstWithItsDirectionAndLetter) {
  TEnglishTexts english;
  TScopedScriptedUI ui;
  auto doc = TwillFabric();
  doc->ReedNumber = 0;  // also wrong, but the yarns are checked first
  // The document has a yarn for weft A only, so raising the colour count to 2 makes B the missing
  // one.
  doc->WeftColourCount = 2;
  auto r = RunOn(*doc, TestSettings(), 1);
  EXPECT_FALSE(r.Completed);
  EXPECT_TRUE(r.SimulationAbort);
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(ui.Messages[0], "You must set all the yarns before launching simulation. yarn Weft B is missing !");

  doc->WeftColourCount = 1;
  // The weft is complete again and the reed number is still 0, so this also shows the warp yarns
  // being checked before the reed.
  doc->WarpYarnParams[0][0].Picture.reset();
  ui.Messages.clear();
  RunOn(*doc, TestSettings(), 1);
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(ui.Messages[0], "You must set all the yarns before launching simulation. yarn Warp A is missing !");
}

TEST(SimulateFabric, ChecksShowTheirMessagesAndModeSixStaysSilent) {
  TEnglishTexts english;
  struct {
    const char* name;
    void (*spoil)(TFabricDocument&, TSimulationSettings&);
    const char* message;  // nullptr: accepted
  } cases[] = {
      {"reed 0", [](TFabricDocument& d, TSimulationSettings&) { d.ReedNumber = 0; },
       "Cannot simulate a fabric that has a null reed density"},
      {"screen width 0", [](TFabricDocument&, TSimulationSettings& s) { s.DisplayWidthValue = 0; },
       "Incorrect parameter : Screen Resolution"},
      {"zoom too large for a Single", [](TFabricDocument&, TSimulationSettings& s) { s.ZoomFactor = 1e300; },
       "Incorrect parameter : Zoom"},
      {"zoom 0", [](TFabricDocument&, TSimulationSettings& s) { s.ZoomFactor = 0; }, "Incorrect parameter : Zoom"},
      {"separator 100", [](TFabricDocument& d, TSimulationSettings&) { d.SeparatorPercent = 100; }, nullptr},
      {"separator 100.01", [](TFabricDocument& d, TSimulationSettings&) { d.SeparatorPercent = 100.01L; },
       "Wrong parameter : separator to thick compare to size of dents"},
  };
  for (const auto& c : cases) {
    for (int mode : {1, 6}) {
      TScopedScriptedUI ui;
      // Each pass needs a fresh document and fresh settings, because the spoiling function changes
      // them in place. The separator cases pin the limit: exactly 100 percent is accepted, 100.01
      // is refused.
      auto doc = TwillFabric();
      TSimulationSettings s = TestSettings();
      c.spoil(*doc, s);
      auto r = RunOn(*doc, s, mode);
      // The mode decides only whether a message is shown. Mode 6 must refuse the same inputs as
      // mode 1, so this check applies to both.
      EXPECT_EQ(r.Completed, c.message == nullptr) << c.name;
      if (mode == 6 || !c.message) {
        EXPECT_TRUE(ui.Messages.empty()) << c.name << " mode " << mode;
      } else {
        ASSERT_EQ(ui.Messages.size(), 1u) << c.name;
        EXPECT_EQ(ui.Messages[0], c.message) << c.name;
      }
    }
  }
}

TEST(SimulateFabric, InputsThatWouldGiveInfiniteSizesAreRefusedBeforeAnyBuffer) {
  struct {
    const char* name;
    void (*spoil)(TFabricDocument&);
  } cases[] = {
      {"finished width 0", [](TFabricDocument& d) { d.FinishedWidth = 0; }},
      {"weft density 0", [](TFabricDocument& d) { d.WeftDensities[0] = 0; }},
      {"shrinkage 100", [](TFabricDocument& d) { d.Shrinkage = 100; }},
      {"yarn count 0", [](TFabricDocument& d) { d.WeftYarnParams[0][0].Nm = 0; }},
      {"material factor 0", [](TFabricDocument& d) { d.WarpYarnParams[0][0].Density = 0; }},
  };
  for (const auto& c : cases) {
    TScopedScriptedUI ui;
    auto doc = TwillFabric();
    c.spoil(*doc);
    bool reached = false;
    // The assignment also supplies the return value, so the callback would accept the run if it
    // were called. A false flag afterwards shows that the run stopped before its output.
    auto r = RunOn(*doc, TestSettings(), 1, [&](TSimulationContext&) { return reached = true; });
    EXPECT_FALSE(r.Completed) << c.name;
    EXPECT_FALSE(reached) << c.name;
    EXPECT_EQ(ui.Messages.size(), 1u) << c.name;
  }
}

TEST(SimulateFabric, NeedleLoomDoublesPicksOnTheRunsCopyOnly) {
  TScopedScriptedUI ui;
  for (bool jacquard : {false, true}) {
    // The second pass lets the output throw, to show that the document and the running state are
    // in order after an exception as well as after a normal return.
    for (bool raise : {false, true}) {
      auto doc = TwillFabric();
      doc->JacquardMode = jacquard;
      doc->WeaveMatrix = {{0, 1, 1, 0}, {0, 0, 1, 1}, {1, 0, 0, 1}, {1, 1, 0, 0}};
      doc->WeftRepeat = 3;
      // Doubling repeats each entry in place: 0, 255, 0 becomes 0, 0, 255, 255, 0, 0. The 255
      // therefore has to turn up at positions 2 and 3 of the run's copy. Four picks in the weave
      // become eight, and density 30 becomes 60, so twice the picks take up the same length.
      doc->WeftSequence[0] = 0, doc->WeftSequence[1] = 255, doc->WeftSequence[2] = 0;
      doc->DensityRepeat = 2;
      doc->DensitySequence[1] = 1;
      doc->WeftDensities[1] = 30;
      const TDocSnapshot before(*doc);
      TSimulationSettings s = TestSettings();
      s.NeedleLoomMode = true;
      bool seen = false;
      auto output = [&](TSimulationContext& run) -> bool {
        seen = true;
        // Compared while the run is still active, so changing the document for a while and
        // restoring it at the end would fail here.
        EXPECT_TRUE(TDocSnapshot(*doc) == before);
        EXPECT_EQ(run.Fabric.PegPlanPicks, 8);
        EXPECT_EQ(run.Fabric.WeftRepeat, 6);
        EXPECT_EQ(run.Fabric.WeftSequence[2], 255);
        EXPECT_EQ(run.Fabric.WeftSequence[3], 255);
        EXPECT_EQ(run.Fabric.WeftDensities[1], 60);
        EXPECT_EQ(run.Fabric.WeaveMatrix.size(), 8u);
        if (raise) throw std::runtime_error("renderer");
        return true;
      };
      if (raise) {
        EXPECT_THROW(RunOn(*doc, s, jacquard ? 1 : 4, output), std::runtime_error);
      } else {
        EXPECT_TRUE(RunOn(*doc, s, jacquard ? 1 : 4, output).Completed);
      }
      EXPECT_TRUE(seen);
      EXPECT_TRUE(TDocSnapshot(*doc) == before);
      // A running state left set by the exception would make the next pass of this loop be
      // refused, as a second run is.
      EXPECT_FALSE(IsSimulationRunning());
    }
  }
}

TEST(SimulateFabric, ExportWideningAndBackSideStayOnTheCopy) {
  auto doc = TwillFabric();
  doc->WarpRepeat = 3;
  doc->WeftRepeat = 7;
  const TDocSnapshot before(*doc);
  bool seen = false;
  // Mode 12 widens both repeats to a multiple of the weave repeat and the sequence repeat
  // together, so that weave and colours still meet at the edge. In the weft 10 times 28 is only
  // 280, and the run takes 308.
  SimulateFabric(*doc, TestSettings(), PlentyOfMemory(), RepeatRequest(12), false, [&](TSimulationContext& run) {
    seen = true;
    EXPECT_EQ(run.Fabric.WarpRepeat, 300);  // lcm(4, 3) = 12, times 25
    EXPECT_EQ(run.Fabric.WeftRepeat, 308);  // lcm(4, 7) = 28, times 11
    return true;
  });
  EXPECT_TRUE(seen);
  EXPECT_TRUE(TDocSnapshot(*doc) == before);
  TSimulationRequest back = RepeatRequest(4);
  back.Width = back.Height = 10;
  doc->WeaveMatrix = {{0, 1, 1, 0}, {0, 0, 1, 1}, {1, 0, 0, 1}, {1, 1, 0, 0}};
  const TDocSnapshot beforeBack(*doc);
  SimulateFabric(*doc, TestSettings(), PlentyOfMemory(), back, true, [&](TSimulationContext& run) {
    // Seen from the back, the first row 0 1 1 0 comes out inverted as 1 0 0 1. The row reads the
    // same in both directions, so this line shows the inversion but not whether ends are mirrored.
    EXPECT_EQ(run.Fabric.WeaveMatrix[0], (std::vector<std::uint8_t>{1, 0, 0, 1}));
    EXPECT_EQ(run.State.CrossingMatrix.At(0, 0), 1);
    return true;
  });
  EXPECT_TRUE(TDocSnapshot(*doc) == beforeBack);
  // 400 is already a multiple of 4 and stays. 49999 and 49998 are neighbours without a common
  // factor, so their common repeat would be 2499850002, more than a signed 32-bit integer holds.
  EXPECT_EQ(WidenedRepeat(400, 4), 400);
  EXPECT_EQ(WidenedRepeat(49999, 49998), 49999);  // the common repeat would not fit: left alone
}

TEST(SimulateFabric, ASecondRunWhileOneIsActiveIsRefused) {
  auto doc = TwillFabric();
  // Starts as the opposite of the expected result, so the checks below fail if the inner run never
  // assigns it.
  TSimulationResult inner{true, false};
  auto r = RunOn(*doc, TestSettings(), 1, [&](TSimulationContext&) {
    EXPECT_TRUE(IsSimulationRunning());
    // Started from inside the outer run's output, on the same thread. The refusal has to come back
    // at once, since waiting for the outer run would never end.
    inner = RunOn(*doc, TestSettings(), 1);
    return true;
  });
  EXPECT_TRUE(r.Completed);
  EXPECT_FALSE(inner.Completed);
  EXPECT_TRUE(inner.SimulationAbort);
  EXPECT_FALSE(IsSimulationRunning());
}

TEST(SimulateFabric, AYarnSlotWithoutPictureIsReportedOnceAndEndsTheRun) {
  TScopedScriptedUI ui;
  auto doc = TwillFabric();
  // Weft colour 1 is used by the sequence but lies outside the colour count,
  // so it has no scaled picture: every one of its picks would fail.
  doc->WeftRepeat = 2;
  // The whole sequence is filled with 0, 1, 0, 1 and so on, so the odd picks ask for colour 1
  // wherever the run reads. The document's colour count covers colour 0 only.
  for (int i = 0; i < MaxSequenceEntries; ++i) doc->WeftSequence[std::size_t(i)] = std::uint8_t(i % 2);
  bool reached = false;
  auto r = RunOn(*doc, TestSettings(), 1, [&](TSimulationContext&) { return reached = true; });
  EXPECT_FALSE(r.Completed);
  EXPECT_TRUE(r.SimulationAbort);
  EXPECT_FALSE(reached);
  // Many picks hit the missing picture, yet one message is expected: the first failure has to stop
  // the others from reporting. The text is French here, and no TEnglishTexts is set up in this
  // test.
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(ui.Messages[0], "Fil en cours 1 zone 1 hors limite !");
}

TEST(SimulateFabric, DataModuleRunKeepsYarnFilesAndSettingsDecideTheRun) {
  TScopedScriptedUI ui;
  TDM dm(TwillFabric());
  dm.Settings.ThreadCount = 2;
  dm.Settings.NeedleLoomMode = true;
  dm.Settings.NeedleLoomSimulation = true;
  dm.Settings.CompressYarnImages = true;
  dm.Doc().WarpYarnFiles[0][0] = "warp.fil";
  dm.Doc().TotalEnds = 40;
  const TDocSnapshot before(dm.Doc());
  bool seen = false;
  auto r = SimulateFabric(dm, RepeatRequest(1), false, [&](TSimulationContext& run) {
    seen = true;
    EXPECT_TRUE(run.Settings.NeedleLoomMode);
    EXPECT_TRUE(run.State.FullWidthSimulation);
    EXPECT_EQ(run.Fabric.PegPlanPicks, 8);
    // Compared with SimulationThreadCount(2) and not with a plain 2, so the test holds whatever
    // number that function settles on for the machine.
    EXPECT_EQ(run.Workers().ThreadCount(), SimulationThreadCount(2));
    EXPECT_GE(run.State.RenderedEndCount, 40);  // the whole warp
    return true;
  });
  EXPECT_TRUE(r.Completed);
  EXPECT_TRUE(seen);
  // The needle loom doubled the picks from 4 to 8 in the run's copy, while the data module's own
  // document must still match its snapshot.
  EXPECT_TRUE(TDocSnapshot(dm.Doc()) == before);
  EXPECT_EQ(dm.Doc().WarpYarnFiles[0][0], "warp.fil");
  EXPECT_TRUE(dm.Doc().WarpYarnParams[0][0].Picture);  // never swapped out: not released
  EXPECT_TRUE(ui.Messages.empty());
}
