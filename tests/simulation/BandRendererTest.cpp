/*
 * Renders tiny fabrics with TBandRenderer and compares the band's pixels with values worked out by
 * the test support. TTinyRun holds the context; a renderer built on it draws zone after zone into
 * the one band bitmap and calls back after each, which is the moment to read that zone. Further
 * tests cover the progress steps, abort, the switches and order of the effects, and equal pictures
 * for different numbers of workers.
 */
#include "simulation/BandRenderer.h"

#include <gtest/gtest.h>

#include "SimulationFixture.h"
#include "SimulationTestSupport.h"
#include "imaging/DibImage.h"

namespace {

// The band belongs to t.run and not to the renderer made here, so callers can still look at single
// pixels after this returns. ASSERT stops at the first wrong pixel instead of reporting each one.
void ExpectGolden(TTinyRun& t, const std::vector<std::vector<std::uint8_t>>& weave, const char* name) {
  TBandRenderer r(t.run);
  ASSERT_TRUE(r.RenderZones({}));
  const TDibImage& band = t.run.Buffers.BandBitmap;
  for (int y = 0; y < band.GetHeight(); ++y)
    for (int x = 0; x < band.GetWidth(); ++x) ASSERT_EQ(PixelAt(band, x, y), t.Expected(x, y, weave)) << name << " " << x << "," << y;
}

// A 0 puts the warp on top and a 1 the weft. The twill moves its pair of ones one place per row
// and wraps round: 1100, 0110, 0011, 1001.
const std::vector<std::vector<std::uint8_t>> Plain = {{0, 1}, {1, 0}};
const std::vector<std::vector<std::uint8_t>> Twill22 = {{1, 1, 0, 0}, {0, 1, 1, 0}, {0, 0, 1, 1}, {1, 0, 0, 1}};

TEST(BandRenderer, GoldenPlainWeaveAndTwill) {
  {
    TTinyRun t(Plain, 4, 4, {0, 1, 0, 1}, {2, 3, 2, 3});
    ExpectGolden(t, Plain, "plain");
  }
  {
    TTinyRun t(Twill22, 4, 4, {0, 0, 1, 1}, {4, 5, 4, 5});
    ExpectGolden(t, Twill22, "twill");
  }
}

TEST(BandRenderer, StartEndAndPickBeyondSixteenBitsRenderTheSame) {
  // End 70000 and pick 65536 would alias "none" or wrap as absolute 16-bit
  // numbers; the layers hold numbers counted from the start.
  TTinyRun t(Twill22, 4, 4, {0, 0, 1, 1}, {4, 5, 4, 5}, 1, 70000, 65536);
  // Cut to 16 bits, 70000 would become 4464 and 65536 would become 0. Both starts are multiples of
  // four, the repeat of the twill.
  ExpectGolden(t, Twill22, "far start");
}

TEST(BandRenderer, PickWithoutWeftShowsTheWarp) {
  // The 255 marks pick 1 as having no weft; the other picks keep their colours.
  TTinyRun t(Plain, 4, 4, {0, 1, 0, 1}, {2, 255, 2, 3});
  ExpectGolden(t, Plain, "no weft");
  // Slots are 3 pixels wide and high, so row 4 lies in pick 1 (4 / 3 = 1), and columns 0 and 3
  // open ends 0 and 1. The top byte of a pixel tells which yarn colour it came from.
  EXPECT_EQ(PixelAt(t.run.Buffers.BandBitmap, 0, 4) >> 24, WarpSlotAlpha(0));
  EXPECT_EQ(PixelAt(t.run.Buffers.BandBitmap, 3, 4) >> 24, WarpSlotAlpha(1));
}

TEST(BandRenderer, TwentyWarpColoursEachWhereItBelongs) {
  // Warp over everywhere: every end shows its own colour, 16..19 included.
  const std::vector<std::vector<std::uint8_t>> warpFace = {{0}};
  std::vector<std::uint8_t> colours(20);
  for (int e = 0; e < 20; ++e) colours[e] = std::uint8_t(e);
  TTinyRun t(warpFace, 20, 2, colours, {0, 0});
  ExpectGolden(t, warpFace, "20 colours");
  // Column 48 is the first of end 16. Its code must not be that of weft colour 0, as it would be
  // if weft codes followed straight after sixteen warp codes.
  EXPECT_NE(PixelAt(t.run.Buffers.BandBitmap, 16 * 3, 0) >> 24, WeftSlotAlpha(0));
}

TEST(BandRenderer, ThreadCountOneAndFourGiveIdenticalPixels) {
  // The two runs differ only in the last argument, the thread count.
  TTinyRun a(Twill22, 8, 8, {0, 1, 2, 3, 0, 1, 2, 3}, {4, 5, 6, 7, 4, 5, 6, 7}, 1);
  TTinyRun b(Twill22, 8, 8, {0, 1, 2, 3, 0, 1, 2, 3}, {4, 5, 6, 7, 4, 5, 6, 7}, 4);
  TBandRenderer ra(a.run), rb(b.run);
  ASSERT_TRUE(ra.RenderZones({}));
  ASSERT_TRUE(rb.RenderZones({}));
  const TDibImage &pa = a.run.Buffers.BandBitmap, &pb = b.run.Buffers.BandBitmap;
  // 8 ends and 8 picks of 3 pixels make the 24 x 24 picture.
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) ASSERT_EQ(PixelAt(pa, x, y), PixelAt(pb, x, y));
}

TEST(BandRenderer, ThreadCountDoesNotChangeFloatsEither) {
  // Yarn pictures thicker than their 3-pixel slots: swollen floats and
  // pointed weft pieces everywhere the twill floats.
  std::vector<std::uint32_t> results[2];
  for (int i = 0; i < 2; ++i) {
    TTinyRun t(Twill22, 8, 8, {0, 1, 2, 3, 0, 1, 2, 3}, {4, 5, 6, 7, 4, 5, 6, 7}, i == 0 ? 1 : 4);
    for (int c = 0; c < 32; ++c) {
      auto warp = std::make_shared<TDibImage>(), weft = std::make_shared<TDibImage>();
      // The warp is 5 pixels wide and the weft 6 high, so each yarn reaches into neighbouring
      // slots, where the work of two threads could meet.
      FillSolid(*warp, 5, 40, TTinyRun::WarpColourOf(c));
      FillSolid(*weft, 40, 6, TTinyRun::WeftColourOf(c));
      // The pictures must be in place before the renderer draws; they take over from the ones
      // TTinyRun set up.
      t.run.State.ScaledWarpPictures[c] = warp;
      t.run.State.ScaledWeftPictures[c] = weft;
    }
    TBandRenderer r(t.run);
    ASSERT_TRUE(r.RenderZones({}));
    const TDibImage& band = t.run.Buffers.BandBitmap;
    for (int y = 0; y < band.GetHeight(); ++y)
      for (int x = 0; x < band.GetWidth(); ++x) results[i].push_back(PixelAt(band, x, y));
  }
  EXPECT_EQ(results[0], results[1]);
}

TEST(BandRenderer, ProgressStepsOfASingleZone) {
  for (int threads : {1, 4}) {
    TTinyRun t(Plain, 4, 4, {0, 1, 0, 1}, {2, 3, 2, 3}, threads);
    TBandRenderer r(t.run);
    std::vector<std::int64_t> steps;
    r.StepProgress = [&](std::int64_t k, std::int64_t n) {
      // Calls with a total of 14 are the steps of the zone; any other call must carry a total of
      // 0.
      if (n == 14) steps.push_back(k);
      else EXPECT_EQ(n, 0);
    };
    ASSERT_TRUE(r.RenderZones({}));
    std::vector<std::int64_t> expected = {1, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    // One thread also reports 3 and 4, giving 1, 3, 4, 5 and so on; four threads go from 1
    // straight to 5. Step 2 is reported in neither case.
    if (threads == 1) expected.insert(expected.begin() + 1, {3, 4});
    EXPECT_EQ(steps, expected) << threads;
  }
}

TEST(BandRenderer, ZonesAndPartialZoneTileThePicture) {
  // 4 picks of 3 rows in zones of 5 rows: zones at rows 0 and 5, partial at 10.
  TTinyRun t(Plain, 4, 4, {0, 1, 0, 1}, {2, 3, 2, 3});
  TSimulationState& s = t.run.State;
  // 2 zones of 5 rows and 2 partial rows make 12, the height of 4 picks of 3 rows.
  s.ZoneHeightPx = 5;
  s.ZoneCount = 2;
  s.LastZonePartial = true;
  s.PartialRows = 2;
  // The first pick of a zone is its top row divided by 3: rows 0, 5 and 10 give 0, 1 and 3.
  s.ZoneFirstPick = {0, 1, 3};
  s.ZoneLastPick = {2, 3, 4};
  // The band is made again at the height of one zone, since it is reused for each of the three.
  t.run.Buffers.Allocate(12, 5, false, false);
  TBandRenderer r(t.run);
  std::vector<std::int64_t> tops;
  std::vector<std::uint32_t> column;
  r.StepProgress = [&](std::int64_t, std::int64_t n) { EXPECT_NE(n, 14); };
  ASSERT_TRUE(r.RenderZones([&](std::int64_t yTop) {
    tops.push_back(yTop);
    const TDibImage& band = t.run.Buffers.BandBitmap;
    // The rows must be copied here, before the next zone overwrites them. The total of 12 below
    // also needs the last band to show only its 2 rows.
    for (int y = 0; y < band.GetHeight(); ++y) column.push_back(PixelAt(band, 0, y));
  }));
  EXPECT_EQ(tops, (std::vector<std::int64_t>{0, 5, 10}));
  ASSERT_EQ(column.size(), 12u);
  for (int y = 0; y < 12; ++y) EXPECT_EQ(column[y], t.Expected(0, y, Plain)) << y;
}

TEST(BandRenderer, EffectsRunOnlyWhenSwitchedOn) {
  TTinyRun t(Plain, 4, 4, {0, 1, 0, 1}, {2, 3, 2, 3});
  TBandRenderer r(t.run);
  std::vector<std::string> ran;
  const auto note = [&](const char* name) {
    // name is captured by value because it is a parameter of note and gone once note returns; ran
    // outlives the steps' use.
    return [&ran, name](TSimulationContext&, TDibImage&, std::int64_t) { ran.push_back(name); };
  };
  r.Effects.Relief = note("relief");
  r.Effects.Pile = note("pile");
  r.Effects.Feutrage = note("felting");
  r.Effects.TowelLoops = note("towel");
  r.Effects.Ombrage = note("shading");
  r.Effects.Economic = note("economic");
  t.run.Settings.Effects.TextureActive = true;
  t.run.Settings.Effects.ShadingActive = true;
  // Economic is switched on the renderer, the other two in the run's settings. Felting and pile
  // have a step too but no switch, and so must not run.
  r.Switches.EconomicOn = true;
  ASSERT_TRUE(r.RenderZones({}));
  // No yarn with pile: the pile step is skipped.
  EXPECT_EQ(ran, (std::vector<std::string>{"relief", "shading", "economic"}));
  ran.clear();
  t.run.Settings.AnyYarnWithPile = true;
  t.run.Fabric.TowelMode = true;
  ASSERT_TRUE(r.RenderZones({}));
  // The order counts as well: pile and towel loops come between relief and shading, and economic
  // is last.
  EXPECT_EQ(ran, (std::vector<std::string>{"relief", "pile", "towel", "shading", "economic"}));
}

TEST(BandRenderer, AbortStopsBeforeTheFirstZone) {
  TTinyRun t(Plain, 4, 4, {0, 1, 0, 1}, {2, 3, 2, 3});
  // Set before the renderer starts, so RenderZones returns false without a single callback.
  t.run.SimulationAbort = true;
  TBandRenderer r(t.run);
  int bands = 0;
  EXPECT_FALSE(r.RenderZones([&](std::int64_t) { ++bands; }));
  EXPECT_EQ(bands, 0);
}

}  // namespace

TEST(BandRenderer, CallersStepsLeaveTheBuiltInEffectsInPlace) {
  TSimulationContext run;
  TBandRenderer r(run);
  TBandEffects mine;
  bool called = false;
  // Only Pile is filled in. The empty members of mine must not wipe the steps already in
  // r.Effects, which the loop below checks.
  mine.Pile = [&](TSimulationContext&, TDibImage&, std::int64_t) { called = true; };
  OverrideBandEffects(r.Effects, mine);
  EXPECT_TRUE(r.Effects.Pile);
  for (const TBandStep* step : {&r.Effects.Relief, &r.Effects.Delavage, &r.Effects.DelavageAll, &r.Effects.Feutrage,
                                &r.Effects.Seersucker, &r.Effects.Pressure, &r.Effects.Ombrage, &r.Effects.Economic})
    EXPECT_TRUE(*step);
  TDibImage band;
  // Called directly with an empty band, which is enough because the step set above ignores its
  // arguments.
  r.Effects.Pile(run, band, 0);
  EXPECT_TRUE(called);
}

namespace {

std::vector<std::uint32_t> RendererPicture(const TFabricDocument& doc, const TSimulationSettings& settings) {
  std::vector<std::uint32_t> picture;
  const auto result = SimulateFabric(doc, settings, PlentyOfMemory(), RepeatRequest(1), false, [&](TSimulationContext& run) {
    TBandRenderer r(run);
    r.Switches.EconomicOn = true;
    return r.RenderZones([&](std::int64_t) {
      const TDibImage& band = run.Buffers.BandBitmap;
      for (int y = 0; y < band.GetHeight(); ++y)
        for (int x = 0; x < band.GetWidth(); ++x) picture.push_back(PixelAt(band, x, y));
    });
  });
  // EXPECT and not ASSERT, which cannot be used in a function that returns a value.
  EXPECT_TRUE(result.Completed);
  return picture;
}

}  // namespace

TEST(BandRenderer, EveryEffectOnGivesTheSamePictureAtOneThreeAndFourWorkers) {
  auto doc = TwillFabric();
  doc->WarpYarnParams[0][0].HairDensity = 20;
  doc->WarpYarnParams[0][0].HairLength = 30;
  doc->WeftYarnParams[0][0].Fadeable = true;
  TSimulationSettings s = TestSettings();
  // A reference, so the switches set through o are the ones in s.
  TFabricOptions& o = s.Effects;
  o.TextureActive = o.FadingActive = o.FeltingActive = o.WashingActive = o.SeersuckerActive = true;
  o.OverPrintActive = o.PressureActive = o.ShadingActive = true;
  o.FadingOnYarns = true;
  o.FadingOnFabric = false;
  auto motif = std::make_shared<TDibImage>();
  FillSolid(*motif, 5, 7, 0xC0405060u);
  s.OverPrintPicture = motif;
  s.OverPrintWarpColours.fill(true);
  auto grey = std::make_shared<TDibImage>();
  grey->CreateDib(9, 4, 8, BI_RGB, 256);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 9; ++x) grey->GetScanLine(y)[x] = std::uint8_t(x * 25 + y * 9);
  s.PressurePicture = grey;
  s.PressureMeanLevel = 100;
  TDibImage texture;
  texture.CreateDib(13, 11, 8, BI_RGB, 256);
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 13; ++x) texture.GetScanLine(y)[x] = std::uint8_t(150 + (x * y) % 40);
  // A bare pointer to the local texture, which therefore has to live through all the renderings
  // below.
  s.FibreTexture = &texture;
  s.ThreadCount = 1;
  const auto one = RendererPicture(*doc, s);
  // Two empty pictures would also be equal, so the comparisons mean something only after this.
  ASSERT_FALSE(one.empty());
  for (int threads : {3, 4}) {
    s.ThreadCount = threads;
    EXPECT_EQ(RendererPicture(*doc, s), one) << threads;
  }
  // And with new raising, which draws on the calling thread.
  s.NewRaising = true;
  s.ThreadCount = 1;
  const auto raised = RendererPicture(*doc, s);
  // New raising has to change the picture, or the comparison after it would only repeat the one
  // above.
  EXPECT_NE(raised, one);
  s.ThreadCount = 4;
  EXPECT_EQ(RendererPicture(*doc, s), raised);
}
