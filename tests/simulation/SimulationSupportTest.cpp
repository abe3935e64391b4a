/*
 * Checks the small calculations the simulation is built on, with numbers that can be followed by
 * hand: counting dents and picks, limiting repeats, ranking yarns by thickness, sizing thread
 * slots, turning pictures and shading relief. Most tests copy the twill fixture into a simulation
 * fabric and change only that copy before calling a function. The relief tests build their bands
 * pixel by pixel, because the alpha byte tells warp, weft and background apart.
 */
#include "simulation/SimulationSupport.h"

#include <gtest/gtest.h>

#include "SimulationFixture.h"

namespace {

// The result is a separate copy, so a test can change it freely and the document stays as it was.
std::unique_ptr<TSimulationFabric> FabricOf(const TFabricDocument& d) {
  auto f = std::make_unique<TSimulationFabric>();
  CopySimulationFabric(d, *f);
  return f;
}

// Lightness sits in the lowest byte and the two colour bytes are held at 0x80. The alpha byte
// carries the mark of warp slot 0, which is how the relief recognises the thread.
constexpr std::uint32_t Warp(std::uint8_t L) { return 0x00808000u | L | (std::uint32_t(WarpSlotAlpha(0)) << 24); }
constexpr std::uint32_t Weft(std::uint8_t L) { return 0x00808000u | L | (std::uint32_t(WeftSlotAlpha(0)) << 24); }
// Alpha 255 marks background, with the same lightness of 100 as the threads in the ramp test.
constexpr std::uint32_t Back = 0xFF808000u | 100;

}  // namespace

TEST(SimulationSupport, DentAndPickCounts) {
  auto doc = TwillFabric();
  auto f = FabricOf(*doc);
  // The first two ends share a dent and the third starts a new one. At two ends a dent, 60000 ends
  // make 30000 dents.
  EXPECT_EQ(CountDentsOverEnds(*f, 1), 1);
  EXPECT_EQ(CountDentsOverEnds(*f, 2), 1);
  EXPECT_EQ(CountDentsOverEnds(*f, 3), 2);
  EXPECT_EQ(CountDentsOverEnds(*f, 60000), 30000);  // past the sequence, through its repeat
  f->Denting.fill(1);
  // With the same dent number throughout there is never a change to count, so 4000 ends stay in
  // one dent.
  EXPECT_EQ(CountDentsOverEnds(*f, 4000), 1);

  f->RegulatorRepeat = 3;
  for (int i = 0; i < MaxSequenceEntries; ++i) f->RegulatorSequence[std::size_t(i)] = i % 3 == 0 ? 1 : 0;
  EXPECT_EQ(CountAdvancingPicks(*f, 1), 1);  // pick 0 counts though the regulator holds it
  // Picks 0 and 3 are held. Pick 0 counts all the same, 1 and 2 advance and 3 does not, which
  // makes 3.
  EXPECT_EQ(CountAdvancingPicks(*f, 4), 3);
  // Denting is still filled with 1 from above, so the full width also counts as a single dent.
  EXPECT_EQ(CountDentsFullWidth(*f), 1);
}

TEST(SimulationSupport, ClampedRepeatsStayWithin400And800) {
  auto doc = TwillFabric();
  auto f = FabricOf(*doc);
  // Short repeats, even 0, come up to 400, a repeat of 600 is kept, and 5000 comes down to 800.
  // The same pairs are then tried on the ends.
  for (auto [picks, weft, expected] : {std::tuple{4, 1, 400}, {600, 2, 600}, {4, 5000, 800}, {0, 0, 400}}) {
    f->PegPlanPicks = picks;
    f->WeftRepeat = weft;
    EXPECT_EQ(GetPickRepeatClamped(*f), expected);
    f->DraftingRepeat = picks;
    f->WarpRepeat = weft;
    EXPECT_EQ(GetEndRepeatClamped(*f), expected);
  }
}

TEST(SimulationSupport, FinestYarnTiesGoToTheWarp) {
  auto doc = TwillFabric();
  auto f = FabricOf(*doc);
  EXPECT_EQ(FindFinestYarnIndex(*f), 0);  // equal warp and weft
  // The diameters are filled in by the search above, so this can only be checked after that call.
  EXPECT_DOUBLE_EQ(f->WarpYarns[0].RelativeDiameter, 1.0);
  EXPECT_EQ(doc->WarpYarnParams[0][0].RelativeDiameter, 0.0);  // stored in the run's copy only
  f->WeftColourCount = 2;
  // Diameter goes with the inverse square root of the yarn number, so four times the number gives
  // half the diameter.
  SetYarn(f->WeftYarns[1], 830 * 4);  // diameter 0.5
  // Weft yarns are numbered from 16 on, so weft yarn 1 comes back as 17.
  EXPECT_EQ(FindFinestYarnIndex(*f), 17);
  EXPECT_EQ(FindCoarsestYarnIndex(*f), 0);
  f->WarpColourCount = 2;
  SetYarn(f->WarpYarns[1], 830 * 4);
  EXPECT_EQ(FindFinestYarnIndex(*f), 1);
}

TEST(SimulationSupport, SlotSizing) {
  TSlot s;
  s.EndsInDent = 2;
  // Each width shrinks by the room over the need: 10 x 20 / 30 = 6.67, rounded to 7, with no gap
  // left.
  SizeEndSlot(s, 10, 30, 0, 20);  // needs 30 of 20: squeezed
  EXPECT_EQ(s.Width, 7);
  EXPECT_EQ(s.Gap, 0);
  // 20 less 2 leaves 18, the ends need 8, and the remaining 10 are shared between 2 ends as a gap
  // of 5.
  SizeEndSlot(s, 4, 8, 2, 20);  // 18 usable, 10 over for 2 ends
  EXPECT_EQ(s.Width, 4);
  EXPECT_EQ(s.Gap, 5);
  EXPECT_EQ(s.DentGap, 6);
  SizeEndSlot(s, 4, 0, 0, 0);  // nothing needed and no room: no division by zero
  EXPECT_EQ(s.Width, 0);
  s.EndsInDent = 1;
  SizePickSlot(s, 6, 6, 10);
  EXPECT_EQ(s.Width, 6);
  EXPECT_EQ(s.Gap, 4);
  // The picks need 12 of 10 pixels, so the width becomes 6 x 10 / 12 = 5.
  SizePickSlot(s, 6, 12, 10);
  EXPECT_EQ(s.Width, 5);
  EXPECT_EQ(s.Gap, 0);
}

TEST(SimulationSupport, TurnAndWidenYarnPictures) {
  TDibImage p;
  CreateDib32(p, 3, 2);
  // Each value spells out its place, row in the tens and column in the units, so a moved pixel can
  // be traced back.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) reinterpret_cast<std::uint32_t*>(p.GetScanLine(y))[x] = std::uint32_t(10 * y + x);
  auto t = TurnYarnPicture(p);
  ASSERT_EQ(t->GetWidth(), 2);
  ASSERT_EQ(t->GetHeight(), 3);
  // Rows and columns change places: row 2, column 1 of the turned picture holds 12, from row 1,
  // column 2 of the source.
  EXPECT_EQ(reinterpret_cast<std::uint32_t*>(t->GetScanLine(2))[1], 12u);
  auto w = WidenYarnPicture(p, 4);
  ASSERT_EQ(w->GetWidth(), 7);
  const auto* row = reinterpret_cast<std::uint32_t*>(w->GetScanLine(1));
  // The 4 added columns start again from the left edge, so the 3-pixel pattern carries on without
  // a break.
  EXPECT_EQ(std::vector<std::uint32_t>(row, row + 7), (std::vector<std::uint32_t>{10, 11, 12, 10, 11, 12, 10}));
}

TEST(SimulationSupport, ReliefRampsAWeftRunBetweenWarpPixels) {
  // Warp at 0, weft at 1..4, warp at 5: the ramp covers pixels 0..4.
  TDibImage band;
  CreateDib32(band, 7, 1);
  const std::uint32_t row[7] = {Warp(100), Weft(100), Weft(100), Weft(100), Weft(100), Warp(100), Back};
  std::memcpy(band.GetScanLine(0), row, sizeof row);
  ApplyReliefRows(band, 17, 0, 0);
  const std::uint8_t* px = band.GetScanLine(0);
  // R, R, then Trunc(17 - i x 35 / 4) for i = 1..3: 8, 0, -9.
  const int expected[7] = {117, 117, 108, 100, 91, 100, 100};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(px[4 * i], expected[i]) << i;
  // The alpha bytes must survive, since they say which thread a pixel belongs to.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(px[4 * i + 3], row[i] >> 24) << i;

  // A run from the left edge is left alone; intensity 0 changes nothing.
  const std::uint32_t edge[7] = {Weft(50), Weft(50), Warp(50), Back, Back, Back, Back};
  std::memcpy(band.GetScanLine(0), edge, sizeof edge);
  ApplyReliefRows(band, 17, 0, 0);
  EXPECT_EQ(std::memcmp(band.GetScanLine(0), edge, sizeof edge), 0);
  std::memcpy(band.GetScanLine(0), row, sizeof row);
  ApplyReliefRows(band, 0, 0, 0);
  EXPECT_EQ(std::memcmp(band.GetScanLine(0), row, sizeof row), 0);
}

TEST(SimulationSupport, ReliefIsTheSameForAnyThreadCount) {
  TDibImage a, b;
  // 37 rows do not divide evenly among 4 threads, so the bands differ in height.
  CreateDib32(a, 61, 37);
  for (int y = 0; y < 37; ++y)
    for (int x = 0; x < 61; ++x)
      reinterpret_cast<std::uint32_t*>(a.GetScanLine(y))[x] =
          (x * 7 + y * 3) % 11 == 0 ? Back : ((x / 3 + y / 2) % 2 ? Warp(std::uint8_t(x * 4)) : Weft(std::uint8_t(y * 6)));
  // The relief works in place, so the copy has to be taken before the first call.
  b.CloneFrom(a);
  TBandWorkerPool one(1), four(4);
  ApplyRelief(a, 17, one);
  ApplyRelief(b, 17, four);
  EXPECT_EQ(std::memcmp(a.Bits(), b.Bits(), a.ImageSize()), 0);
}

TEST(SimulationSupport, LengthsAndDentsForLength) {
  auto doc = TwillFabric();
  auto f = FabricOf(*doc);
  f->ReedSpace = 100;
  EXPECT_EQ(DentsForLength(*f, 10), 10);  // 10 dents/cm over the finished width of the reed
  std::array<std::int32_t, DensityIndexCount> weights;
  weights.fill(3);
  // 20 picks/cm: 0.5 mm a pick; 1.2 mm take 3 picks.
  EXPECT_EQ(CountPicksInLength(*f, 0, weights, 1.2), 9);
  // Both lengths are in centimetres: 4 picks at 20 per centimetre, and below it 2 dents at 10 per
  // centimetre, each 0.2.
  EXPECT_NEAR(GetWeftRepeatLength(*f), 4 / 20.0, 1e-12);
  EXPECT_NEAR(GetRepeatWidth(*f), 2 / 10.0, 1e-12);
}
