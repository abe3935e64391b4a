/*
 * Replaces the device with a scripted one: a test queues readings and button presses, and each
 * PollLoop call then makes one pass and reports its outcome. A pass without a press leaves the
 * readings alone; a pass with one takes the next reading and passes it to the callback if it
 * succeeded. The last test registers a driver factory by kind in a shared registry.
 */
#include "colourtools/BaseSpectro.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TSpectralCurveSingle SpectroFlatSpectrum(float value) {
  TSpectralCurveSingle c;
  // 380 to 730 in steps of 10 gives (730 - 380) / 10 + 1 = 36 samples, so grid, count and loop
  // bound must change together.
  c.SetGrid(380, 730, 10);
  c.SetCount(36);
  for (int i = 0; i < 36; ++i) c.SetSample(i, value);
  return c;
}

}  // namespace

TEST(ScriptedSpectro, LoopCallsBackOnlyAfterASuccessfulMeasurement) {
  TScriptedSpectro d;
  d.Readings = {TScriptedSpectro::Lab(40, 1, 2), TScriptedSpectro::Failure(), TScriptedSpectro::Lab(60, 3, 4)};
  d.Presses = {false, true, true, true};
  std::vector<float> got;
  ASSERT_TRUE(d.RunMeasureLoop([&](float L, float, float) { got.push_back(L); }));
  EXPECT_EQ(d.PollLoop(), TSpectroPass::Waiting);
  EXPECT_EQ(d.PollLoop(), TSpectroPass::Measured);
  EXPECT_EQ(d.PollLoop(), TSpectroPass::Failed);
  EXPECT_EQ(d.PollLoop(), TSpectroPass::Measured);
  EXPECT_EQ(got, (std::vector<float>{40, 60}));
  d.StopLoop();
  EXPECT_EQ(d.PollLoop(), TSpectroPass::NotRunning);
}

TEST(ScriptedSpectro, LoopWithoutCallbackReturnsAtOnceUntouched) {
  TScriptedSpectro d(true);
  d.Presses = {true};
  EXPECT_FALSE(d.RunMeasureLoop(nullptr));
  EXPECT_FALSE(d.RunSpectrumLoop(nullptr));
  EXPECT_FALSE(d.Looping());
  EXPECT_EQ(d.PollLoop(), TSpectroPass::NotRunning);
  EXPECT_TRUE(d.Calls.empty());
  // Without spectra there is no spectrum loop either.
  TScriptedSpectro labOnly;
  EXPECT_FALSE(labOnly.RunSpectrumLoop([](const TSpectralCurveSingle&) {}));
}

TEST(ScriptedSpectro, LoopStoppedFromItsOwnCallbackEndsAfterThePass) {
  TScriptedSpectro d(true);
  d.Readings = {TScriptedSpectro::OfSpectrum(SpectroFlatSpectrum(0.5f)), TScriptedSpectro::OfSpectrum(SpectroFlatSpectrum(0.5f))};
  d.Presses = {true, true};
  int calls = 0;
  ASSERT_TRUE(d.RunSpectrumLoop([&](const TSpectralCurveSingle& c) {
    ++calls;
    EXPECT_EQ(c.Count(), 36);
    d.StopLoop();
  }));
  EXPECT_EQ(d.PollLoop(), TSpectroPass::Measured);
  EXPECT_FALSE(d.Looping());
  EXPECT_EQ(d.PollLoop(), TSpectroPass::NotRunning);
  EXPECT_EQ(calls, 1);
  // Stopping inside the callback lets the current pass end as Measured, and the second reading
  // stays queued.
  EXPECT_EQ(d.Readings.size(), 1u);
}

TEST(ScriptedSpectro, EmissionLabNeedsAWhiteReference) {
  TScriptedSpectro d;
  d.Readings = {{true, {95.047f, 100, 108.883f}, {}}, {true, {95.047f, 100, 108.883f}, {}}};
  float L = -1, a = -1, b = -1;
  EXPECT_FALSE(d.MeasureEmissionLab(L, a, b));
  EXPECT_EQ(L, -1);
  // The refusal comes before any measurement, so both readings remain: one for the white
  // reference, one for the sample. They are equal, so the sample comes out as L* 100.
  EXPECT_EQ(d.Readings.size(), 2u);
  ASSERT_TRUE(d.MeasureWhiteReference());
  ASSERT_TRUE(d.MeasureEmissionLab(L, a, b));
  EXPECT_NEAR(L, 100, 1e-3);
  EXPECT_NEAR(a, 0, 1e-3);
  EXPECT_NEAR(b, 0, 1e-3);
}

TEST(SpectroRegistry, FindsNoDriverUntilOneIsRegistered) {
  auto& r = TSpectroRegistry::Instance();
  EXPECT_FALSE(r.HasDriver(TSpectroKind::EyeOne));
  EXPECT_EQ(r.Create(TSpectroKind::SpectroCam), nullptr);
  r.Register(TSpectroKind::SpectroCam, [] { return std::make_unique<TScriptedSpectro>(); });
  EXPECT_NE(r.Create(TSpectroKind::SpectroCam), nullptr);
  EXPECT_EQ(r.Create(TSpectroKind::EyeOne), nullptr);
  // The registry outlives this test, so the driver is taken out again.
  r.Unregister(TSpectroKind::SpectroCam);
  EXPECT_FALSE(r.HasDriver(TSpectroKind::SpectroCam));
}
