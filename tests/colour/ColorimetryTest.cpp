/*
 * Checks the path from a reflectance curve through XYZ to Lab: against fixed values, against
 * Little CMS, and by computing the same colour in two ways. The illuminant, the observer and the
 * tristimulus method sit in one shared selection that the spectrum conversions depend on, so a
 * test selects first and converts afterwards. Since tests leave that selection changed, the
 * fixture initialises the colour science before and after each of them. Flat and Bump supply the
 * synthetic curves.
 */
#include "colour/Colorimetry.h"

#include <cmath>

#include <gtest/gtest.h>
#include <lcms2.h>

#include "colour/ColourDifference.h"
#include "platform/ScopeGuard.h"

namespace {

// The end wavelength is a sample too, hence the + 1: 380 to 730 in steps of 10 gives 350 / 10 + 1
// = 36 samples. The division drops any remainder, so end has to lie a whole number of steps from
// start, and step must not be 0.
TSpectralCurveSingle Flat(float value, int start = 380, int end = 730, int step = 10) {
  TSpectralCurveSingle c;
  c.SetGrid(start, end, step);
  c.SetCount((end - start) / step + 1);
  for (int i = 0; i < c.Count(); ++i) c.SetSample(i, value);
  return c;
}

// A smooth reflectance: a Gaussian bump on a grey base.
TSpectralCurveSingle Bump(float base, float height, float centre, float width) {
  TSpectralCurveSingle c = Flat(0.0f);
  for (int i = 0; i < c.Count(); ++i) {
    // Repeats Flat's default grid by hand, so the two have to change together. In Bump(0.1, 0.7,
    // 450, 30) sample 7 lies at 450 nm, where the exponent is 0 and the value is 0.1 + 0.7 = 0.8.
    const float wl = 380.0f + 10.0f * i;
    c.SetSample(i, base + height * std::exp(-(wl - centre) * (wl - centre) / (2 * width * width)));
  }
  return c;
}

class ColorimetryTest : public ::testing::Test {
protected:
  void SetUp() override { InitialiseColourScience(); }
  void TearDown() override { InitialiseColourScience(); }
};

}  // namespace

TEST_F(ColorimetryTest, XYZToLabOfTheWhiteAndOfBlack) {
  float L, a, b;
  // For the white itself all three ratios are 1, so L = 116 - 16 = 100. Black has ratios of 0, on
  // the linear part of the CIE curve, where L comes to 0 and the terms of a and b cancel.
  XYZToLab(L, a, b, 95.047f, 100.0f, 108.883f, 95.047f, 100.0f, 108.883f);
  EXPECT_FLOAT_EQ(L, 100.0f);
  EXPECT_FLOAT_EQ(a, 0.0f);
  EXPECT_FLOAT_EQ(b, 0.0f);
  XYZToLab(L, a, b, 0, 0, 0, 95.047f, 100.0f, 108.883f);
  EXPECT_FLOAT_EQ(L, 0.0f);
  EXPECT_FLOAT_EQ(a, 0.0f);
  EXPECT_FLOAT_EQ(b, 0.0f);
}

TEST_F(ColorimetryTest, XYZToLabAgreesWithLittleCms) {
  const cmsCIEXYZ white{0.95047, 1.0, 1.08883};
  // The rows reach both branches of the CIE curve, which meet at a ratio near 0.008856: Y = 0.9
  // gives 0.009 and takes the cube root, Y = 0.4 gives 0.004 and takes the linear part. X = 110
  // lies above the white, and the last row has a negative X.
  const float cases[][3] = {{41.24f, 21.26f, 1.93f},  {35.76f, 71.52f, 11.92f}, {18.05f, 7.22f, 95.05f},
                            {20.0f, 20.0f, 20.0f},    {0.5f, 0.4f, 0.3f},       {0.05f, 0.9f, 0.02f},
                            {110.0f, 100.0f, 40.0f}, {-0.2f, 0.1f, 0.3f}};
  for (const auto& c : cases) {
    float L, a, b;
    XYZToLab(L, a, b, c[0], c[1], c[2], 95.047f, 100.0f, 108.883f);
    // Sample and white are both divided by 100 here. Lab depends only on their ratio, so the
    // result compares directly with ours.
    const cmsCIEXYZ xyz{c[0] / 100.0, c[1] / 100.0, c[2] / 100.0};
    cmsCIELab lab;
    cmsXYZ2Lab(&white, &lab, &xyz);
    EXPECT_NEAR(L, lab.L, 2e-4) << c[0] << " " << c[1] << " " << c[2];
    EXPECT_NEAR(a, lab.a, 2e-4);
    EXPECT_NEAR(b, lab.b, 2e-4);
  }
}

TEST_F(ColorimetryTest, PerfectWhiteAndHalfGreyUnderD65) {
  float L, a, b, X, Y, Z;
  ASSERT_TRUE(SpectrumToXYZ(Flat(1.0f), X, Y, Z));
  EXPECT_FLOAT_EQ(Y, 100.0f);
  ASSERT_TRUE(SpectrumToLab(Flat(1.0f), L, a, b));
  EXPECT_NEAR(L, 100.0f, 1e-4);
  // The ASTM weights end at 780 nm; cut at 730 nm the white drifts a little.
  EXPECT_LT(std::abs(a), 0.02f);
  EXPECT_LT(std::abs(b), 0.02f);
  SpectrumToLab(Flat(0.5f), L, a, b);
  // Half the reflectance gives Y = 50, and 116 * cbrt(0.5) - 16 = 76.07.
  EXPECT_NEAR(L, 76.07f, 0.005f);
}

// Every illuminant, weighted or computed, keeps a perfect white neutral.
TEST_F(ColorimetryTest, PerfectWhiteIsNeutralUnderEveryIlluminantAndObserver) {
  for (int ill = 0; ill < IlluminantCount; ++ill) {
    for (int observer : {2, 10}) {
      SelectIlluminantObserver(static_cast<std::uint8_t>(ill), observer);
      float L, a, b;
      // Wider than Flat's default grid: 43 samples up to 780 nm, so the cut at 730 nm adds no
      // drift of its own.
      ASSERT_TRUE(SpectrumToLab(Flat(1.0f, 360, 780, 10), L, a, b));
      EXPECT_NEAR(L, 100.0f, 1e-3) << ill << " " << observer;
      EXPECT_NEAR(a, 0.0f, 0.02f) << ill << " " << observer;
      EXPECT_NEAR(b, 0.0f, 0.02f) << ill << " " << observer;
    }
  }
}

// Two independent data sets: CIE observer x illuminant (method 0) against the
// ASTM weights (method 1) must give nearly the same colour. Lamps are left
// out: their 10 nm spectra miss the mercury lines.
TEST_F(ColorimetryTest, ColourMatchingAndWeightingMethodsAgree) {
  const TSpectralCurveSingle samples[] = {Bump(0.1f, 0.7f, 450, 30), Bump(0.05f, 0.8f, 540, 25),
                                          Bump(0.1f, 0.6f, 620, 40), Bump(0.3f, 0.2f, 500, 80)};
  // The loop below ends with method 0 selected; the guard puts method 1 back when the test is
  // left.
  auto restore = MakeScopeGuard([] { MutableSelection().TristimulusMethod = 1; });
  for (int ill : {IlluminantD65, IlluminantD50, IlluminantA, IlluminantC}) {
    for (int observer : {2, 10}) {
      SelectIlluminantObserver(static_cast<std::uint8_t>(ill), observer);
      for (const auto& s : samples) {
        float L1, a1, b1, L0, a0, b0;
        MutableSelection().TristimulusMethod = 1;
        SpectrumToLab(s, L1, a1, b1);
        MutableSelection().TristimulusMethod = 0;
        SpectrumToLab(s, L0, a0, b0);
        EXPECT_LT(DeltaE2000(L0, a0, b0, L1, a1, b1), 1.0f) << ill << " " << observer << " " << L1 << " " << a1;
      }
    }
  }
}

TEST_F(ColorimetryTest, UnknownObserverKeepsTheReferencesOfThePreviousOne) {
  SelectIlluminantObserver(IlluminantA, 10);
  // A copy, so the next selection cannot alter the values it is compared with.
  const TColourSelection before = CurrentSelection();
  SelectIlluminantObserver(IlluminantD65, 7);
  const TColourSelection& s = CurrentSelection();
  EXPECT_EQ(s.CurrentIlluminant, IlluminantD65);
  EXPECT_EQ(s.CurrentObserver, 7);
  // Observer 7 is stored and the spectrum moves to D65, but the white point, the weights and the
  // matching functions stay those of illuminant A with observer 10. Comparing addresses shows
  // which shared table is in use; index 1 is the 10 degree observer.
  EXPECT_EQ(&s.CurrentIlluminantSpectrum(), &SpectralReferences().IlluminantD65Fine);
  EXPECT_EQ(s.CurrentWhitePoint.X, before.CurrentWhitePoint.X);
  EXPECT_EQ(&s.CurrentWeighting(), &SpectralReferences().WeightingTriples[IlluminantA][1]);
  EXPECT_EQ(&s.CurrentColourMatching(), &SpectralReferences().ColourMatching10);
}

TEST_F(ColorimetryTest, UnknownIlluminantOnlySwitchesTheObserverFunctions) {
  const TColourSelection before = CurrentSelection();
  SelectIlluminantObserver(25, 10);
  const TColourSelection& s = CurrentSelection();
  EXPECT_EQ(s.CurrentIlluminant, 25);
  EXPECT_EQ(s.CurrentObserver, 10);
  EXPECT_EQ(s.CurrentWhitePoint.Z, before.CurrentWhitePoint.Z);
  // The number 25 is stored as given while everything tied to an illuminant stays put. The
  // matching functions depend on the observer alone, so they still change.
  EXPECT_EQ(&s.CurrentWeighting(), &before.CurrentWeighting());
  EXPECT_EQ(&s.CurrentIlluminantSpectrum(), &before.CurrentIlluminantSpectrum());
  EXPECT_EQ(&s.CurrentColourMatching(), &SpectralReferences().ColourMatching10);
}

TEST_F(ColorimetryTest, CurvesWithoutAUsableGridGiveNoColour) {
  TSpectralCurveSingle badStep = Flat(0.5f);
  badStep.SetGrid(380, 730, 0);
  TSpectralCurveSingle shortCount = Flat(0.5f);
  // The grid from 380 to 730 calls for 36 samples, so a count of 10 contradicts it.
  shortCount.SetCount(10);
  TSpectralCurveSingle noWeight = Flat(0.5f, 800, 830, 10);  // where every weight is 0
  for (const TSpectralCurve* c : {static_cast<const TSpectralCurve*>(&badStep), static_cast<const TSpectralCurve*>(&shortCount),
                                  static_cast<const TSpectralCurve*>(&noWeight)}) {
    // Preset to 1 so that the zeros checked below must have been written by the failing call.
    float X = 1, Y = 1, Z = 1;
    EXPECT_FALSE(SpectrumToXYZ(*c, X, Y, Z));
    EXPECT_EQ(X, 0.0f);
    EXPECT_EQ(Y, 0.0f);
    EXPECT_EQ(Z, 0.0f);
  }
}

TEST_F(ColorimetryTest, AverageSpectraResamplesOntoTheFirstGrid) {
  TSpectralCurveSingle target = Flat(0.25f, 400, 500, 50);
  const TSpectralCurveSingle a = Bump(0.1f, 0.5f, 500, 50);
  // The second argument is the number of curves to use: with 0 the target keeps its own 3 samples
  // although the list holds a curve.
  AverageSpectra({&a}, 0, target);
  EXPECT_EQ(target.Count(), 3);  // unchanged
  AverageSpectra({&a}, 1, target);
  EXPECT_EQ(target.Start(), 380);
  EXPECT_EQ(target.Count(), 36);
  EXPECT_EQ(target.Samples(), a.Samples());

  const TSpectralCurveSingle fine = Flat(0.6f, 400, 700, 5);
  TSpectralCurveSingle lowHalf = Flat(0.2f);
  // The first curve sets the grid, so the 5 nm curve is read at 10 nm steps and the mean is (0.2 +
  // 0.6) / 2 = 0.4.
  AverageSpectra({&lowHalf, &fine}, 2, target);
  EXPECT_EQ(target.Step(), 10);
  EXPECT_FLOAT_EQ(target.ValueAt(550), 0.4f);
  EXPECT_FLOAT_EQ(target.ValueAt(380), 0.4f);   // fine clamps to its first sample
}
