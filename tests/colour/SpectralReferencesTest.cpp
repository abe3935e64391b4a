/*
 * Checks the shared colour tables in three ways: against their own grids, against each other, and
 * against published figures. The link between tables is that the weights of an illuminant and
 * observer add up to its white point, since a perfect white has the value 1 at every wavelength.
 * The comparisons with ASTM E308 read shared CSV files and are skipped when a file is absent.
 * Triples are looked up by illuminant index first and observer slot second.
 */
#include "colour/SpectralReferences.h"

#include <numeric>

#include <gtest/gtest.h>

#include "SharedData.h"
#include "colour/Colorimetry.h"

namespace {

// The start value 0.0 makes the running sum a double. With a float one, each of up to 471
// additions would round, which could use up the 1e-4 tolerance of the tests below.
double Sum(const TSpectralCurveSingle& c) { return std::accumulate(c.Samples().begin(), c.Samples().end(), 0.0); }

// The two arrays run in parallel: AstmNames[5], "C", belongs to table index AstmIndexes[5] = 6. An
// entry added to one needs its partner in the other, and the loop bound of 8 must follow.
const char* const AstmNames[] = {"D50", "D55", "D65", "D75", "A", "C", "F2", "F7"};
const int AstmIndexes[] = {0, 1, 2, 3, 4, 6, 8, 13};

}  // namespace

TEST(SpectralReferences, StartUpMakesD65TwoDegreesCurrentWithWeights) {
  InitialiseColourScience();
  const TColourSelection& s = CurrentSelection();
  // Illuminant 2 is an index, the one IlluminantName turns into "D65", but observer 2 is an angle
  // in degrees and not a slot number.
  EXPECT_EQ(s.CurrentIlluminant, 2);
  EXPECT_EQ(s.CurrentObserver, 2);
  EXPECT_EQ(s.TristimulusMethod, 1);
  EXPECT_FLOAT_EQ(s.CurrentWhitePoint.X, 95.047f);
  EXPECT_FLOAT_EQ(s.CurrentWhitePoint.Y, 100.0f);
  EXPECT_FLOAT_EQ(s.CurrentWhitePoint.Z, 108.883f);
  EXPECT_GE(ProcessorCount(), 1);
}

// 130 - 128 = 2 gives D65 again and 146 - 128 = 18 gives F12. Indexes from 19 to 127 have no name
// and give an empty string, not an error.
TEST(SpectralReferences, IlluminantNameTakesIndexModulo128) {
  struct {
    int index;
    const char* name;
  } cases[] = {{0, "D50"}, {2, "D65"}, {4, "A"}, {17, "F11"}, {18, "F12"}, {19, ""}, {127, ""}, {130, "D65"}, {146, "F12"}};
  for (const auto& c : cases) EXPECT_EQ(IlluminantName(static_cast<std::uint8_t>(c.index)), c.name) << c.index;
}

TEST(SpectralReferences, EveryCurveHasTheSampleCountOfItsGrid) {
  const TSpectralReferences& r = SpectralReferences();
  auto check = [](const TSpectralCurveSingle& c, int start, int end, int step, int count) {
    EXPECT_EQ(c.Start(), start);
    EXPECT_EQ(c.End(), end);
    EXPECT_EQ(c.Step(), step);
    EXPECT_EQ(c.Count(), count);
    // This ties the expected numbers to each other as well: (830 - 360) / 1 + 1 = 471 and (780 -
    // 360) / 10 + 1 = 43.
    EXPECT_EQ(c.Count(), (c.End() - c.Start()) / c.Step() + 1);
  };
  for (int k = 0; k < 3; ++k) {
    check(r.ColourMatching2[k], 360, 830, 1, 471);
    check(r.ColourMatching10[k], 360, 830, 1, 471);
  }
  // These two stop at 829, one sample short of the colour matching curves, so a loop that walks
  // both by index has to end at 470.
  check(r.IlluminantD50Fine, 360, 829, 1, 470);
  check(r.IlluminantD65Fine, 360, 829, 1, 470);
  for (const auto& c : r.IlluminantSpectra) check(c, 380, 730, 10, 36);
  for (const auto& perIlluminant : r.WeightingTriples)
    for (const auto& t : perIlluminant)
      for (const auto* c : {&t.Wx, &t.Wy, &t.Wz}) check(*c, 360, 780, 10, 43);
}

TEST(SpectralReferences, WeightsAddUpToTheirWhitePoints) {
  const TSpectralReferences& r = SpectralReferences();
  for (int ill = 0; ill < IlluminantCount; ++ill) {
    // Slot 0 is the 2 degree observer and slot 1 the 10 degree one.
    for (int slot = 0; slot < 2; ++slot) {
      const TWeightingTriple& t = r.WeightingTriples[ill][slot];
      const TWhitePoint& wp = r.WhitePoints[ill][slot];
      SCOPED_TRACE(IlluminantName(static_cast<std::uint8_t>(ill)) + (slot ? " 10" : " 2"));
      EXPECT_EQ(wp.Y, 100.0f);
      EXPECT_NEAR(Sum(t.Wy), 100.0, 0.006);
      EXPECT_NEAR(Sum(t.Wx), wp.X, 0.006);
      EXPECT_NEAR(Sum(t.Wz), wp.Z, 0.006);
    }
  }
  // The lamp rows that stored lists were made with.
  EXPECT_FLOAT_EQ(r.WhitePoints[17][0].X, 100.728f);
  EXPECT_FLOAT_EQ(r.WhitePoints[17][1].Z, 72.111f);
  EXPECT_FLOAT_EQ(r.WhitePoints[18][0].Z, 35.370f);
  EXPECT_FLOAT_EQ(r.WhitePoints[18][1].X, 111.261f);
}

TEST(SpectralReferences, TablesHoldThePublishedValues) {
  const TSpectralReferences& r = SpectralReferences();
  // Column sums of the CIE metadata.
  EXPECT_NEAR(Sum(r.ColourMatching2[0]), 106.865469489595, 1e-4);
  EXPECT_NEAR(Sum(r.ColourMatching2[1]), 106.8569171011719, 1e-4);
  EXPECT_NEAR(Sum(r.ColourMatching10[2]), 116.673980514647, 1e-4);
  EXPECT_EQ(r.ColourMatching2[1].ValueAt(555), 1.0f);
  // The fine tables are scaled to 1 at 560 nm, but the 10 nm spectrum of A to 100, so the two
  // kinds differ by a factor of 100.
  EXPECT_FLOAT_EQ(r.IlluminantD65Fine.ValueAt(560), 1.0f);
  EXPECT_FLOAT_EQ(r.IlluminantD65Fine.ValueAt(460), 1.17812f);
  EXPECT_FLOAT_EQ(r.IlluminantD50Fine.ValueAt(560), 1.0f);
  EXPECT_FLOAT_EQ(r.IlluminantSpectrum(IlluminantA).ValueAt(560), 100.0f);

  const TCsv astm = ReadSharedCsv("astm_e308_table6_10nm_weights.csv");
  // The checks above need no file and run in any case; those below are skipped without it.
  SKIP_WITHOUT(astm);
  for (int i = 0; i < 8; ++i) {
    for (int observer : {2, 10}) {
      // Builds the start of a column name, such as "D65_2deg_W", to which the loop adds X or Z.
      const std::string p = std::string(AstmNames[i]) + "_" + std::to_string(observer) + "deg_W";
      // ObserverSlot turns the angle, 2 or 10, into the array index; the angle itself would point
      // outside the two slots.
      const TWeightingTriple& t = r.WeightingTriples[AstmIndexes[i]][ObserverSlot(observer)];
      for (std::size_t row = 0; row < astm.Rows.size(); ++row) {
        const int wl = static_cast<int>(astm.Number(row, "wavelength_nm"));
        ASSERT_FLOAT_EQ(t.Wx.ValueAt(wl), static_cast<float>(astm.Number(row, p + "X"))) << p << wl;
        ASSERT_FLOAT_EQ(t.Wz.ValueAt(wl), static_cast<float>(astm.Number(row, p + "Z"))) << p << wl;
      }
    }
  }
}

// The triples that ASTM E308 does not publish are computed; the same
// computation on the published illuminants must land on their white points.
TEST(SpectralReferences, ComputedWeightsMatchThePublishedWhitePoints) {
  const TCsv white = ReadSharedCsv("astm_e308_white_points.csv");
  SKIP_WITHOUT(white);
  for (std::size_t row = 0; row < white.Rows.size(); ++row) {
    const std::string name = white.Rows[row][0];
    const int observer = static_cast<int>(white.Number(row, "observer_deg"));
    // -1 marks a name that no index has. The assertion after the search stops the test before that
    // value could be used as an index.
    int ill = -1;
    for (int i = 0; i < IlluminantCount; ++i)
      if (IlluminantName(static_cast<std::uint8_t>(i)) == name) ill = i;
    ASSERT_GE(ill, 0) << name;
    const TWeightingTriple t = ComputedWeightingTriple(ill, observer);
    SCOPED_TRACE(name + " " + std::to_string(observer));
    // The tolerance is much tighter than the 0.006 allowed for the stored tables.
    EXPECT_NEAR(Sum(t.Wy), 100.0, 1e-4);
    // ASTM's D50 comes from the older 5 nm table, ours from the 1 nm one.
    const double tolerance = ill == IlluminantD50 ? 0.015 : 0.004;
    EXPECT_NEAR(Sum(t.Wx), white.Number(row, "X"), tolerance);
    EXPECT_NEAR(Sum(t.Wz), white.Number(row, "Z"), tolerance);
  }
}
