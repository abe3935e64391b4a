/*
 * Tests the driver that runs Argyll's spotread as a separate program and talks to it through its
 * prompts. A fake spotread takes its place, and its arguments choose what it reads or how it
 * fails. The order of calls is Connect, Calibrate, then measure; a step that fails returns false
 * and leaves a short reason in ErrorKey and a fuller text in LastError. Some failures stop the
 * program and others leave it running, so the tests check Running as well.
 */
#include "colourtools/ArgyllSpectro.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace {

// The peer answers at once; a stall must end quickly.
TArgyllLimits Quick(int readingMilliseconds = 5000) { return {5000, 5000, readingMilliseconds}; }

// Only the time limit for a reading can be changed; the other two stay at 5000 milliseconds.
TArgyllSpectro Peer(std::vector<std::string> args, int readingMilliseconds = 5000) {
  return TArgyllSpectro(FAKE_SPOTREAD, std::move(args), Quick(readingMilliseconds));
}

// The CIE formula for L* from a reflectance r of 0 to 1, in the cube root form that holds above
// about 0.009: 0.2 gives 51.84.
float GreyL(double r) { return float(116.0 * std::cbrt(r) - 16.0); }

}  // namespace

TEST(ArgyllSpectro, CalibratesOnTheWhiteTileThenReadsLabAndTheSpectrum) {
  // Readings alternate between 50 and 20 percent. The spectrum below gets 50, the Lab reading 20
  // and the XYZ reading 50 again, which also shows that the refused measurement before calibration
  // used up none.
  auto d = Peer({"--flat", "50,20"});
  ASSERT_TRUE(d.Connect()) << d.LastError();
  EXPECT_TRUE(d.NeedsCalibration());
  float L = 0, a = 0, b = 0;
  // No reading before the white tile.
  EXPECT_FALSE(d.MeasureLab(L, a, b));
  EXPECT_EQ(d.ErrorKey(), "NeedsCalibration");
  ASSERT_TRUE(d.Calibrate()) << d.LastError();
  EXPECT_FALSE(d.NeedsCalibration());

  TSpectralCurveSingle curve;
  ASSERT_TRUE(d.MeasureSpectrum(curve)) << d.LastError();
  EXPECT_EQ(curve.Start(), 380);
  EXPECT_EQ(curve.End(), 730);
  EXPECT_EQ(curve.Step(), 10);
  ASSERT_EQ(curve.Count(), 36);
  for (int i = 0; i < 36; ++i) EXPECT_FLOAT_EQ(curve.Sample(i), 0.5f);
  ASSERT_TRUE(d.MeasureLab(L, a, b));
  EXPECT_NEAR(L, GreyL(0.2), 1e-4);
  EXPECT_NEAR(a, 0, 1e-6);
  float X, Y, Z;
  ASSERT_TRUE(d.MeasureXYZ(X, Y, Z));
  EXPECT_NEAR(Y, 50, 1e-4);
  // A second calibration asks the program for one ('k') and comes back to its prompt.
  EXPECT_TRUE(d.Calibrate()) << d.LastError();
  EXPECT_TRUE(d.MeasureLab(L, a, b));
}

TEST(ArgyllSpectro, RefusedCalibrationSaysSoAndTheNextTryWorks) {
  auto d = Peer({"--refuse", "1"});
  ASSERT_TRUE(d.Connect());
  EXPECT_FALSE(d.Calibrate());
  EXPECT_EQ(d.ErrorKey(), "Refused");
  // A refusal does not end the program, so the next attempt needs no new Connect.
  EXPECT_TRUE(d.Running());
  EXPECT_TRUE(d.Calibrate()) << d.LastError();
  float L, a, b;
  EXPECT_TRUE(d.MeasureLab(L, a, b));
}

TEST(ArgyllSpectro, MissingStalledAndUnpluggedInstrumentsAnswerFalseInTime) {
  {
    auto d = Peer({"--none"});
    EXPECT_FALSE(d.Connect());
    EXPECT_EQ(d.ErrorKey(), "NoInstrument");
    // The program's own last words follow the reason.
    EXPECT_NE(d.LastError().find("Opening the instrument failed"), std::string::npos) << d.LastError();
  }
  {
    TArgyllSpectro d("/nonexistent/spotread", {}, Quick());
    EXPECT_FALSE(d.Connect());
    EXPECT_EQ(d.ErrorKey(), "NotFound");
  }
  {
    auto d = Peer({"--stall"}, 700);
    ASSERT_TRUE(d.Connect());
    ASSERT_TRUE(d.Calibrate());
    float L, a, b;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(d.MeasureLab(L, a, b));
    // Four seconds is less than the usual 5000 millisecond limit, so this passes only if the
    // shorter limit of 700 was obeyed.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    EXPECT_EQ(d.ErrorKey(), "NoAnswer");
    EXPECT_FALSE(d.Running());
    // The next operation starts the program again.
    EXPECT_TRUE(d.Connect());
  }
  {
    auto d = Peer({"--unplug", "1"});
    ASSERT_TRUE(d.Connect());
    ASSERT_TRUE(d.Calibrate());
    float L, a, b;
    EXPECT_TRUE(d.MeasureLab(L, a, b));
    // One reading succeeds before the instrument goes away. The key then differs from that of a
    // stall, although the program has stopped in both cases.
    EXPECT_FALSE(d.MeasureLab(L, a, b));
    EXPECT_EQ(d.ErrorKey(), "Disconnected");
    EXPECT_FALSE(d.Running());
  }
}

TEST(ArgyllSpectro, SpectrumLoopRunsOffTheCallingThreadUntilStopLoop) {
  auto d = Peer({"--flat", "40,60", "--button", "3"});
  ASSERT_TRUE(d.Connect());
  ASSERT_TRUE(d.Calibrate());
  // An empty callback is refused and must not leave a loop behind that would block the real one
  // below.
  EXPECT_FALSE(d.RunSpectrumLoop({}));
  std::vector<float> seen;
  ASSERT_TRUE(d.RunSpectrumLoop([&](const TSpectralCurveSingle& c) {
    seen.push_back(c.Sample(0));
    // Stopping from inside the callback has to work, and no fourth reading may arrive after it.
    if (seen.size() == 3) d.StopLoop();
  }));
  // Exchanges are refused while the loop owns the dialogue.
  float L, a, b;
  EXPECT_FALSE(d.MeasureLab(L, a, b));
  // If the loop failed to stop, the deadline would end the wait and the check on Looping would
  // report it, where the test would otherwise hang.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (d.Looping() && std::chrono::steady_clock::now() < deadline) {
    // The pause is taken only when there was nothing to do, so waiting readings are fetched
    // without delay.
    if (d.PollLoop() == TSpectroPass::Waiting) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(d.Looping());
  EXPECT_EQ(seen, (std::vector<float>{0.4f, 0.6f, 0.4f}));
  EXPECT_EQ(d.PollLoop(), TSpectroPass::NotRunning);
}
