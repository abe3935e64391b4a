/*
 * Checks the measuring side of the colour tools without a real instrument: the series of readings,
 * the loops of a scripted spectrophotometer, the registry that creates drivers, and the colour
 * adjustment computed from two measurements. The scripted device takes its button presses and
 * results from queues filled by the test. A loop is armed by RunMeasureLoop or RunSpectrumLoop,
 * and each PollLoop then makes one pass and reports what happened. The adjustment tests need no
 * device and work on fixed values.
 */
#include <gtest/gtest.h>

#include <vector>

#include "colour/Colorimetry.h"
#include "colourtools/BaseSpectro.h"
#include "colourtools/ColourAdjust.h"
#include "colourtools/MeasureSeries.h"

namespace {

TSpectralCurveSingle MeasFlatSpectrum(float value) {
  TSpectralCurveSingle c;
  c.SetGrid(380, 730, 10);
  c.SetCount(36);
  for (int i = 0; i < 36; ++i) c.SetSample(i, value);
  return c;
}

}  // namespace

TEST(MeasureSeries, MultipleReadingsAverageAndValidateEmptiesTheSeries) {
  TMeasureSeries s;
  for (float L : {40.0f, 50.0f, 60.0f}) s.Record(L, 2, -4, nullptr, true, false);
  EXPECT_EQ(s.Count(), 3);
  EXPECT_EQ(s.CounterText(true, " measures"), "3 measures");
  EXPECT_EQ(s.Average(), (TSingleTriplet{50, 2, -4}));
  auto avg = s.PreciseAverage();
  ASSERT_TRUE(avg);
  EXPECT_DOUBLE_EQ((*avg)[0], 50.0);
  s.Reset();
  // After a reset there is nothing to divide by, so the precise average comes back empty instead
  // of as zero.
  EXPECT_FALSE(s.PreciseAverage());
  EXPECT_EQ(s.CounterText(true, " measures"), "0 measures");
  EXPECT_EQ(s.CounterText(false, " measures"), "");
}

TEST(MeasureSeries, SingleReadingsAndTheFiftyFirstStartANewSeries) {
  TMeasureSeries s;
  // With the multiple flag false, the second Record replaces the first reading, so the average is
  // 60 and not 50.
  s.Record(40, 0, 0, nullptr, true, false);
  s.Record(60, 0, 0, nullptr, false, false);
  EXPECT_EQ(s.Count(), 1);
  EXPECT_EQ(s.Average().X, 60);

  s.Reset();
  for (int i = 0; i < MeasureSeriesMaximum; ++i) s.Record(10, 0, 0, nullptr, true, false);
  EXPECT_EQ(s.Count(), 50);
  s.Record(90, 0, 0, nullptr, true, false);
  EXPECT_EQ(s.Count(), 1);
  EXPECT_EQ(s.Average().X, 90);
}

TEST(MeasureSeries, YarnCorrectionAddsFiveUpToOneHundred) {
  struct {
    float L;
    bool correct;
    float recorded;
  } cases[] = {{97, true, 100}, {50, true, 55}, {95, true, 100}, {97, false, 97}};
  for (const auto& c : cases) {
    TMeasureSeries s;
    s.Record(c.L, 1, 1, nullptr, false, c.correct);
    EXPECT_EQ(s.Reading(0).X, c.recorded) << c.L;
  }
}

TEST(MeasureSeries, SpectraAverageOverThisSeriesOnly) {
  TMeasureSeries s;
  const auto dark = MeasFlatSpectrum(0.2f), light = MeasFlatSpectrum(0.6f);
  s.Record(40, 0, 0, &dark, true, false);
  s.Record(60, 0, 0, &light, true, false);
  TSpectralCurveSingle avg;
  ASSERT_TRUE(s.AverageSpectrum(avg));
  // Halfway between the two flat curves: (0.2 + 0.6) / 2 = 0.4 at every wavelength, so sample 10
  // stands for the rest.
  EXPECT_FLOAT_EQ(avg.Sample(10), 0.4f);
  // A new series without spectra reuses the slots but not their old curves.
  s.Record(50, 0, 0, nullptr, false, false);
  TSpectralCurveSingle untouched;
  EXPECT_FALSE(s.AverageSpectrum(untouched));
  EXPECT_EQ(untouched.Count(), 0);
}

TEST(MeasureSeries, ReadingTextShowsTwoDecimals) {
  EXPECT_EQ(TMeasureSeries::ReadingText(50, -3.456f, 7), "L=50.00   a=-3.46   b=7.00   ");
}

TEST(ScriptedSpectro, LoopCallsBackOnlyAfterASuccessfulMeasurement) {
  TScriptedSpectro d;
  d.Readings = {TScriptedSpectro::Lab(40, 1, 2), TScriptedSpectro::Failure(), TScriptedSpectro::Lab(60, 3, 4)};
  // One entry is used per pass. The first pass sees no press and takes no reading; the next three
  // take 40, the failure and 60 in that order.
  d.Presses = {false, true, true, true};
  std::vector<float> got;
  // Starting the loop only arms it. No pass has run when this returns, which is why the first poll
  // below still sees the first entry of Presses.
  ASSERT_TRUE(d.RunMeasureLoop([&](float L, float, float) { got.push_back(L); }));
  EXPECT_EQ(d.PollLoop(), TSpectroPass::Waiting);
  EXPECT_EQ(d.PollLoop(), TSpectroPass::Measured);
  EXPECT_EQ(d.PollLoop(), TSpectroPass::Failed);
  EXPECT_EQ(d.PollLoop(), TSpectroPass::Measured);
  // The failed pass adds nothing here, and it does not end the loop either, since 60 still arrives
  // after it.
  EXPECT_EQ(got, (std::vector<float>{40, 60}));
  d.StopLoop();
  EXPECT_EQ(d.PollLoop(), TSpectroPass::NotRunning);
}

TEST(ScriptedSpectro, LoopWithoutCallbackReturnsAtOnceUntouched) {
  TScriptedSpectro d(true);
  // The press is there to show that a refused loop does not even look at the button: Calls stays
  // empty.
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
  d.Readings = {TScriptedSpectro::OfSpectrum(MeasFlatSpectrum(0.5f)), TScriptedSpectro::OfSpectrum(MeasFlatSpectrum(0.5f))};
  d.Presses = {true, true};
  int calls = 0;
  ASSERT_TRUE(d.RunSpectrumLoop([&](const TSpectralCurveSingle& c) {
    ++calls;
    EXPECT_EQ(c.Count(), 36);
    // Stopping from inside the callback must not disturb the pass in progress, which still reports
    // Measured. Only the next poll finds the loop ended.
    d.StopLoop();
  }));
  EXPECT_EQ(d.PollLoop(), TSpectroPass::Measured);
  EXPECT_FALSE(d.Looping());
  EXPECT_EQ(d.PollLoop(), TSpectroPass::NotRunning);
  EXPECT_EQ(calls, 1);
  // The second reading is still queued, so the stopped loop took nothing more from the device.
  EXPECT_EQ(d.Readings.size(), 1u);
}

TEST(ScriptedSpectro, EmissionLabNeedsAWhiteReference) {
  TScriptedSpectro d;
  // Both readings are the same: the first serves as the white reference, the second as the sample.
  d.Readings = {{true, {95.047f, 100, 108.883f}, {}}, {true, {95.047f, 100, 108.883f}, {}}};
  float L = -1, a = -1, b = -1;
  EXPECT_FALSE(d.MeasureEmissionLab(L, a, b));
  // The refusal comes before any measurement: the outputs keep their -1 and both readings are
  // still queued for the calls below.
  EXPECT_EQ(L, -1);
  EXPECT_EQ(d.Readings.size(), 2u);
  ASSERT_TRUE(d.MeasureWhiteReference());
  ASSERT_TRUE(d.MeasureEmissionLab(L, a, b));
  // A sample equal to its white reference has every ratio at 1, which gives L = 116 - 16 = 100 and
  // a = b = 0.
  EXPECT_NEAR(L, 100, 1e-3);
  EXPECT_NEAR(a, 0, 1e-3);
  EXPECT_NEAR(b, 0, 1e-3);
}

TEST(SpectroRegistry, FindsNoDriverUntilOneIsRegistered) {
  // The registry is one object shared by the whole process, so the driver registered here has to
  // be removed again or later tests would find it.
  auto& r = TSpectroRegistry::Instance();
  EXPECT_FALSE(r.HasDriver(TSpectroKind::EyeOne));
  EXPECT_EQ(r.Create(TSpectroKind::SpectroCam), nullptr);
  r.Register(TSpectroKind::SpectroCam, [] { return std::make_unique<TScriptedSpectro>(); });
  EXPECT_NE(r.Create(TSpectroKind::SpectroCam), nullptr);
  EXPECT_EQ(r.Create(TSpectroKind::EyeOne), nullptr);
  r.Unregister(TSpectroKind::SpectroCam);
  EXPECT_FALSE(r.HasDriver(TSpectroKind::SpectroCam));
}

TEST(ColourAdjust, OffsetIsTheWeightedDifference) {
  const TAdjustValues v{50, 10, -5, 52, 7, -5};
  // Each weight multiplies found minus origin of its own component: L 52 - 50 = 2, a 7 - 10 = -3,
  // b -5 + 5 = 0. Halving the L weight alone gives 1, -3, 0.
  struct {
    float cl, ca, cb;
    TSingleTriplet expected;
  } cases[] = {{1, 1, 1, {2, -3, 0}}, {0.5f, 1, 1, {1, -3, 0}}, {2, 2, 2, {4, -6, 0}}};
  for (const auto& c : cases) EXPECT_EQ(ComputeAdjustCorrection(v, c.cl, c.ca, c.cb), c.expected);
  // The designer subtracts it from the yarn's bytes: L 2 x 2.55 -> 5, a -3, b 0.
  const std::uint32_t lab = 0x00808080u;
  // L sits in the lowest byte, then a, then b: 0x80 - 5 = 0x7B and 0x80 + 3 = 0x83, while b stays
  // 0x80.
  EXPECT_EQ(ApplyAdjustCorrection(lab, {2, -3, 0}), 0x0080837Bu);
}

TEST(ColourAdjust, DeltaETextIsTheCiede2000OfTheTwoColours) {
  const TAdjustValues same{50, 10, -5, 50, 10, -5};
  EXPECT_EQ(AdjustDeltaEText(same), "DelatE 2000 : 0");
  const TAdjustValues v{50, 2.6772f, -79.7751f, 50, 0, -82.7485f};  // pair 1 of Sharma's table: 2.0425
  const std::string t = AdjustDeltaEText(v);
  ASSERT_EQ(t.rfind("DelatE 2000 : ", 0), 0u);
  // The prefix is 14 characters long, so the number starts at index 14. The line before has to
  // stop the test on a wrong prefix, or stod could be given something that is no number.
  EXPECT_NEAR(std::stod(t.substr(14)), 2.0425, 1e-3);
}
