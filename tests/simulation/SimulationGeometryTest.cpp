#include "simulation/SimulationGeometry.h"

#include <gtest/gtest.h>

#include "SimulationFixture.h"
#include "platform/UserInterface.h"
#include "simulation/SimulationBuffers.h"

namespace {

// Runs the set-up and hands the prepared run to check.
template <class F>
TSimulationResult Prepare(const TFabricDocument& doc, TSimulationSettings s, TSimulationRequest r, F check) {
  return SimulateFabric(doc, s, PlentyOfMemory(), r, false, [&](TSimulationContext& run) {
    check(run);
    return true;
  });
}

}  // namespace

TEST(SimulationGeometry, BudgetCutsTheBigPictureIntoZones) {
  TSimulationState s;
  s.TotalWidthPx = s.TotalHeightPx = 30000;
  // 2024 MB free of 4096 leaves 1000 MB over the 1024 MB reserve.
  const std::int64_t row = TSimulationBuffers::BytesPerRow(30000, true, false);
  EXPECT_EQ(row, 30000 * 20);
  ASSERT_FALSE(ComputeMemoryBudget(s, {2024, 4096, 0}, false, 1024, row, 0));
  EXPECT_EQ(s.MemoryReserveMB, 1024);
  EXPECT_EQ(s.MemoryBudgetBytes, 1000000000);
  EXPECT_EQ(s.ZoneHeightPx, 1666);
  EXPECT_EQ(s.ZoneCount, 18);
  EXPECT_TRUE(s.LastZonePartial);
  EXPECT_EQ(s.PartialRows, 12);

  s.TotalHeightPx = 1666 * 3;
  ASSERT_FALSE(ComputeMemoryBudget(s, {2024, 4096, 0}, false, 1024, row, 0));
  EXPECT_EQ(s.ZoneCount, 3);
  EXPECT_FALSE(s.LastZonePartial);
}

TEST(SimulationGeometry, ReserveFloorVirtualAndLimitBoundTheBudget) {
  struct {
    TMemoryFacts memory;
    bool secure;
    std::int32_t limit;
    std::int32_t reserve;
    std::int64_t budgetMB;
  } cases[] = {
      {{1000, 1500, 0}, false, 1024, 750, 300},     // below the floor of 300
      {{5000, 2048, 0}, false, 1024, 1024, 3976},   // 2048 MB and more keep 1024
      {{5000, 2047, 0}, false, 1024, 1023, 3977},
      {{5000, 16000, 800}, false, 1024, 1024, 800}, // the address space is smaller
      {{5000, 16000, 0}, true, 1024, 1024, 1024},   // "Memory Limit" with the safe stack
  };
  for (const auto& c : cases) {
    TSimulationState s;
    s.TotalWidthPx = s.TotalHeightPx = 100;
    ASSERT_FALSE(ComputeMemoryBudget(s, c.memory, c.secure, c.limit, 2000, 0));
    EXPECT_EQ(s.MemoryReserveMB, c.reserve);
    EXPECT_EQ(s.MemoryBudgetBytes, c.budgetMB * 1000000);
    EXPECT_EQ(s.ZoneCount, 1);
  }
}

TEST(SimulationGeometry, ZoneHeightIsNeverZeroAndFixedBytesCount) {
  TSimulationState s;
  s.TotalWidthPx = 1 << 24;
  s.TotalHeightPx = 100;
  const std::int64_t row = TSimulationBuffers::BytesPerRow(s.TotalWidthPx, true, true);
  auto e = ComputeMemoryBudget(s, {300, 300, 0}, false, 1024, row, 0);
  ASSERT_TRUE(e);  // 300 MB do not hold one row of 16 million pixels
  EXPECT_EQ(e->Key, "IDS_1176");
  EXPECT_EQ(s.ZoneCount, 0);

  s.TotalWidthPx = 1000;
  s.TotalHeightPx = 100000;
  ASSERT_FALSE(ComputeMemoryBudget(s, {2024, 4096, 0}, false, 1024, 20000, 0));
  const std::int64_t without = s.ZoneHeightPx;
  ASSERT_FALSE(ComputeMemoryBudget(s, {2024, 4096, 0}, false, 1024, 20000, 400000000));
  EXPECT_EQ(without, 50000);
  EXPECT_EQ(s.ZoneHeightPx, 30000);  // the matrix and yarn pictures take their share first
}

TEST(SimulationGeometry, DentAndPickPixelsInBothMethods) {
  struct {
    bool newMethod;
    long double reed, shrinkage;
    std::int32_t dent, pick;
  } cases[] = {
      // 10 dents/cm of reed over 100 mm, density 20, finest diameter 1, n = 10 or 600 dpi.
      {false, 10, 0, 10, 5},
      {false, 10, 20, 10, 4},     // 25 finished picks/cm
      {true, 10, 0, 24, 12},      // 600 x 10 / (10 x 25.4) = 23.6
      {true, 10, 20, 24, 9},      // 6000 / (25 x 25.4) = 9.45
      {false, 10000, 0, 1, 5},    // a dent narrower than a pixel still takes one
      {true, 10000, 0, 1, 12},
  };
  for (const auto& c : cases) {
    TSimulationFabric f;
    f.ReedNumber = c.reed;
    f.ReedSpace = 100;
    f.FinishedWidth = 100;
    f.Shrinkage = c.shrinkage;
    f.WeftDensities.fill(20);
    f.WeftDensities[5] = 0;  // unused index: bounded, not infinite
    TSimulationState s;
    s.NewSimulationMethod = c.newMethod;
    s.SimulationResolution = 600;
    s.FinestYarnDiameter = 1;
    ComputePixelSizes(f, s, 10);
    EXPECT_EQ(s.DentPixels, c.dent) << c.newMethod << " " << double(c.reed);
    EXPECT_EQ(s.PickPixels[0], c.pick) << c.newMethod << " " << double(c.shrinkage);
    EXPECT_GE(s.PickPixels[5], 1);
  }
  TSimulationFabric f;
  f.ReedNumber = 10, f.ReedSpace = 100, f.FinishedWidth = 100, f.SeparatorPercent = 100;
  f.WeftDensities.fill(20);
  TSimulationState s;
  s.FinestYarnDiameter = 10.0 / 3;  // DentPixels 3
  ComputePixelSizes(f, s, 10);
  ASSERT_EQ(s.DentPixels, 3);
  EXPECT_EQ(s.SeparatorPx, 2);
  EXPECT_EQ(s.DentWire, 4);
}

TEST(SimulationGeometry, OneEndOnePickRepeatGivesOneDentByOnePick) {
  auto doc = TwillFabric();
  doc->DraftingRepeat = doc->DentingRepeat = doc->PegPlanPicks = doc->ShaftCount = 1;
  doc->PegPlan = {{0}};
  doc->Denting.fill(0);
  doc->Drafting.fill(0);
  for (int mode : {1, 8, 10, 11, 15, 14}) {
    bool seen = false;
    auto r = Prepare(*doc, TestSettings(), RepeatRequest(mode), [&](TSimulationContext& run) {
      seen = true;
      EXPECT_EQ(run.State.TotalWidthPx, run.State.DentPixels) << mode;
      if (mode == 14) EXPECT_EQ(run.State.TotalHeightPx, 320);
      else EXPECT_EQ(run.State.TotalHeightPx, run.State.PickPixels[0]) << mode;
      EXPECT_EQ(run.Buffers.Width(), run.State.TotalWidthPx);
    });
    EXPECT_TRUE(r.Completed) << mode;
    EXPECT_TRUE(seen);
  }
}

TEST(SimulationGeometry, PlacementCountsFromTheStartAndStaysInTheLists) {
  auto doc = TwillFabric();
  TSimulationRequest r = RepeatRequest(7);
  r.StartEnd = 49990;
  r.StartPick = 49995;
  r.Width = r.Height = 50;
  Prepare(*doc, TestSettings(), r, [&](TSimulationContext& run) {
    const auto& s = run.State;
    EXPECT_GT(s.RenderedEndCount, 10);  // well past end 50000
    EXPECT_LE(s.RenderedEndCount, MaxSequenceEntries);
    EXPECT_GT(s.RenderedPickCount, 10);
    EXPECT_EQ(s.CrossingMatrix.StartEnd(), 49990);
    EXPECT_EQ(s.CrossingMatrix.Ends(), s.RenderedEndCount + 1);
    EXPECT_EQ(s.CrossingMatrix.Picks(), s.RenderedPickCount + 1 + 4);
    // End 49990 is end 2 of the twill: the weave's column 2.
    EXPECT_EQ(s.CrossingMatrix.At(0, 0), doc->PegPlan[49995 % 4][49990 % 4]);
    EXPECT_EQ(s.EndPlacements[0].Left, 0);
    EXPECT_GT(s.EndPlacements[1].Left, 0);
    EXPECT_GE(s.ZoneLastPick[0], 1);
  });
}

TEST(SimulationGeometry, WideEndsAreSqueezedAndRegulatorPicksStack) {
  auto doc = TwillFabric();
  // Yarns 3 times finer than the dent is wide would leave gaps; 30 px wide ones don't fit.
  SetYarn(doc->WarpYarnParams[0][0], 830, 40, 30);
  doc->RegulatorRepeat = 2;
  doc->RegulatorSequence[1] = 1;
  for (int i = 2; i < MaxSequenceEntries; ++i) doc->RegulatorSequence[std::size_t(i)] = doc->RegulatorSequence[std::size_t(i % 2)];
  Prepare(*doc, TestSettings(), RepeatRequest(1), [&](TSimulationContext& run) {
    const auto& s = run.State;
    ASSERT_EQ(s.DentPixels, 10);
    // Two ends of 30 px in a dent of 10: 5 px each, no gap, side by side.
    EXPECT_EQ(s.EndSlots[0].Width, 5);
    EXPECT_EQ(s.EndSlots[0].Gap, 0);
    EXPECT_EQ(s.EndPlacements[1].Left, s.EndPlacements[0].Left + 5);
    EXPECT_EQ(s.EndPlacements[2].Left, 10);
    // Pick 1 is held by the regulator: it lies under pick 0 in the same slot.
    EXPECT_EQ(s.PickSlots[1].DentIndex, s.PickSlots[0].DentIndex);
    EXPECT_EQ(s.PickSlots[0].EndsInDent, 2);
    EXPECT_EQ(s.PickPlacements[1].Top, s.PickSlots[0].Width + s.PickSlots[0].Gap + s.PickSlots[1].Gap / 2);
    EXPECT_EQ(s.PickPlacements[2].Top, s.PickPixels[0] + s.PickSlots[2].Gap / 2);
    EXPECT_EQ(s.TotalHeightPx, 2 * s.PickPixels[0]);  // two advancing picks in the repeat of 4
  });
}

TEST(SimulationGeometry, SeparatorOfZeroStartsEndsAtTheDentEdge) {
  auto doc = TwillFabric();
  Prepare(*doc, TestSettings(), RepeatRequest(1), [&](TSimulationContext& run) {
    const auto& s = run.State;
    EXPECT_EQ(s.DentWire, 0);
    // Each dent starts its first end at its own left edge.
    EXPECT_EQ(s.EndPlacements[0].Left2, 0);
    EXPECT_EQ(s.EndPlacements[2].Left2, s.DentPixels);
    EXPECT_EQ(s.EndPlacements[4].Left2, 2 * s.DentPixels);
  });
}

TEST(SimulationGeometry, SeveralWeftDensitiesSpacePicksByThePreviousPick) {
  auto doc = TwillFabric();
  doc->DensityRepeat = 2;
  for (int i = 0; i < MaxSequenceEntries; ++i) doc->DensitySequence[std::size_t(i)] = std::uint8_t(i % 2);
  doc->WeftDensities[1] = 40;  // 2.5 pixels a pick: 2 rounded, 2.5 exact
  for (bool precise : {false, true}) {
    TSimulationSettings s = TestSettings();
    s.PreciseDensities = precise;
    Prepare(*doc, s, RepeatRequest(1), [&](TSimulationContext& run) {
      const auto& st = run.State;
      ASSERT_TRUE(st.SeveralWeftDensities);
      ASSERT_EQ(st.PickPixels[0], 5);
      ASSERT_EQ(st.PickPixels[1], 2);
      EXPECT_EQ(st.TotalHeightPx, 14);
      const std::vector<int> tops = precise ? std::vector<int>{0, 5, 8, 13, 16} : std::vector<int>{0, 5, 7, 12, 14};
      for (std::size_t i = 0; i < tops.size(); ++i) EXPECT_EQ(st.PickPlacements[i].Top, tops[i]) << precise << " " << i;
      EXPECT_EQ(st.PickPlacements[1].Height, 2);
    });
  }
}

TEST(SimulationGeometry, MotifScalesComparePicturePixelsWithFabricPixels) {
  TSimulationFabric f;
  f.ReedNumber = 10, f.ReedSpace = 100, f.FinishedWidth = 100, f.WeftFinishedDensity = 20;
  TSimulationState s;
  s.DentPixels = 10;  // 10 dents/cm: 10 pixels a millimetre across
  s.PickPixels[0] = 5;  // 20 picks/cm: 10 pixels a millimetre along
  double x = -1, y = -1;
  MotifScales(f, s, 400, 200, 20, 40, x, y);  // 20 and 5 picture pixels a millimetre
  EXPECT_DOUBLE_EQ(x, 2.0);
  EXPECT_DOUBLE_EQ(y, 0.5);
  MotifScales(f, s, 400, 200, 0, 40, x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

TEST(SimulationGeometry, EmptyDentsOfAbsurdFilesAreSummedWithoutWrapping) {
  // Two entries at the int32 limit: a 32-bit sum wraps to -1 and the full
  // width's cap then cuts the asked width to nothing.
  TSimulationFabric f;
  f.DraftingRepeat = 3;
  f.MissDents[0] = f.MissDents[1] = INT32_MAX;
  f.MissDents[2] = 1;
  f.BodyEnds = f.TotalEnds = 4;
  f.DentingRepeat = 1;
  f.ReedNumber = 10;
  f.ReedSpace = 100;
  f.FinishedWidth = 100;  // one dent a millimetre
  TSimulationState s;
  ComputeMissDentSum(f, s);
  EXPECT_EQ(std::int64_t(s.MissDentSum), 2 * std::int64_t(INT32_MAX) + 1);

  s.FullWidthSimulation = true;
  s.DentPixels = 2;
  TSimulationRequest r;
  r.Mode = 4;
  r.Width = r.Height = 10;
  ASSERT_FALSE(ComputePictureSize(f, s, r, 10));
  EXPECT_EQ(s.TotalWidthPx, 20);
  EXPECT_EQ(s.TotalHeightPx, 20);
}
