/*
 * Checks how a series of L, a, b readings is collected, averaged and shown as text. Readings go in
 * through Record, whose last two arguments decide whether the reading joins the current series and
 * whether its lightness is raised. Count, Average, PreciseAverage and AverageSpectrum then answer
 * for the current series alone, and Reset empties it.
 */
#include "colourtools/MeasureSeries.h"

#include <gtest/gtest.h>

namespace {

TSpectralCurveSingle SeriesFlatSpectrum(float value) {
  TSpectralCurveSingle c;
  c.SetGrid(380, 730, 10);
  // Both ends of the grid count: (730 - 380) / 10 + 1 = 36 samples.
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
  EXPECT_FALSE(s.PreciseAverage());
  EXPECT_EQ(s.CounterText(true, " measures"), "0 measures");
  EXPECT_EQ(s.CounterText(false, " measures"), "");
}

// A series holds at most MeasureSeriesMaximum readings. One more does not push out the oldest but
// starts over, so the average is 90 and not a blend with the earlier tens.
TEST(MeasureSeries, SingleReadingsAndTheFiftyFirstStartANewSeries) {
  TMeasureSeries s;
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
  // 97 + 5 would be 102 and is held at 100, 95 + 5 lands exactly on the limit, and the last row
  // shows the lightness unchanged when the correction is off.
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
  const auto dark = SeriesFlatSpectrum(0.2f), light = SeriesFlatSpectrum(0.6f);
  s.Record(40, 0, 0, &dark, true, false);
  s.Record(60, 0, 0, &light, true, false);
  TSpectralCurveSingle avg;
  ASSERT_TRUE(s.AverageSpectrum(avg));
  EXPECT_FLOAT_EQ(avg.Sample(10), 0.4f);
  // A new series without spectra reuses the slots but not their old curves.
  s.Record(50, 0, 0, nullptr, false, false);
  // A refused average must leave the caller's curve as it was, here with no samples.
  TSpectralCurveSingle untouched;
  EXPECT_FALSE(s.AverageSpectrum(untouched));
  EXPECT_EQ(untouched.Count(), 0);
}

TEST(MeasureSeries, ReadingTextShowsTwoDecimals) {
  EXPECT_EQ(TMeasureSeries::ReadingText(50, -3.456f, 7), "L=50.00   a=-3.46   b=7.00   ");
}
