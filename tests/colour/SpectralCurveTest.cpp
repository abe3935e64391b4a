/*
 * Pins down how a spectral curve behaves in its two variants, one that keeps float samples and one
 * that keeps a byte per sample with 255 standing for 1.0. Curves are built in the order grid,
 * count, samples, then read through ValueAt, copied between the variants with Assign, or sent
 * through a binary stream and back. The last tests feed damaged counts and odd grids, both from a
 * stream, where loading must throw, and by hand, where the curve accepts them but reports itself
 * as not well formed.
 */
#include "colour/SpectralCurve.h"

#include <gtest/gtest.h>

#include "platform/BinaryStream.h"

namespace {

TSpectralCurveSingle RampSingle() {
  TSpectralCurveSingle c;
  c.SetGrid(380, 730, 10);
  // 380 to 730 in steps of 10 has (730 - 380) / 10 + 1 = 36 points, as both ends count.
  c.SetCount(36);
  for (int i = 0; i < 36; ++i) c.SetSample(i, i * 0.1f);
  return c;
}

TSpectralCurveByte RampByte() {
  TSpectralCurveByte c;
  c.SetGrid(380, 730, 10);
  c.SetCount(36);
  // Dividing by 255 undoes the scaling of the byte variant, so sample i is stored as exactly i *
  // 7. The last one is 35 * 7 = 245, still below the limit of 255.
  for (int i = 0; i < 36; ++i) c.SetSample(i, (i * 7) / 255.0f);
  return c;
}

}  // namespace

TEST(SpectralCurve, ValueAtClampsOutsideAndInterpolatesBetweenGridPoints) {
  const TSpectralCurveSingle s = RampSingle();
  const TSpectralCurveByte b = RampByte();
  struct {
    int wavelength;
    float single;   // expected from the Single ramp
    // Doubling keeps the halfway case a whole number: between bytes 0 and 7 lies 3.5, written here
    // as 7.
    int byteTimes2;  // expected byte value x 2 from the byte ramp
  } cases[] = {
      {385, 0.05f, 7},       // position exactly 0.5 between the first two
      {370, 0.0f, 0},        // before the start: first sample
      {740, 3.5f, 35 * 14},  // past the end: last sample
      {390, 0.1f, 14},       // on the grid: the sample itself
      {730, 3.5f, 35 * 14},
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(s.ValueAt(c.wavelength), c.single) << c.wavelength;
    EXPECT_FLOAT_EQ(b.ValueAt(c.wavelength), c.byteTimes2 / 2.0f / 255.0f) << c.wavelength;
  }
  EXPECT_EQ(s.ValueAt(390), s.Samples()[1]);  // exact, no arithmetic
}

TEST(SpectralCurve, DefaultIsPerfectWhiteInBothVariants) {
  TSpectralCurveSingle s;
  TSpectralCurveByte b;
  EXPECT_EQ(s.Count(), 0);
  EXPECT_EQ(s.Start(), -1);
  s.SetDefault();
  b.SetDefault();
  EXPECT_EQ(s.Count(), 36);
  EXPECT_EQ(b.End(), 730);
  // 300 and 900 lie off the grid and 555 between two points, so holding the end samples and
  // interpolating between equal ones must both give exactly 1.
  for (int wl : {300, 380, 555, 730, 900}) {
    EXPECT_EQ(s.ValueAt(wl), 1.0f);
    EXPECT_EQ(b.ValueAt(wl), 1.0f);
  }
}

TEST(SpectralCurve, ByteSamplesRoundHalfToEvenAndHoldAtTheEnds) {
  TSpectralCurveByte b;
  b.SetGrid(400, 440, 10);
  b.SetCount(5);
  // 0.502 x 255 = 128.01 also ends at 128 and 0.25 x 255 = 63.75 at 64, while 1.5 and -0.2 are
  // held at 255 and 0.
  const float in[5] = {0.5f, 0.502f, 1.5f, -0.2f, 0.25f};
  const int stored[5] = {128, 128, 255, 0, 64};  // 127.5 -> 128
  for (int i = 0; i < 5; ++i) b.SetSample(i, in[i]);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(b.Samples()[i], stored[i]) << i;
  EXPECT_FLOAT_EQ(b.ValueAt(400), 128 / 255.0f);
}

TEST(SpectralCurve, AssignConvertsBetweenVariants) {
  TSpectralCurveByte b;
  b.SetDefault();
  TSpectralCurveSingle s;
  s.Assign(b);
  EXPECT_EQ(s.Count(), 36);
  EXPECT_EQ(s.Step(), 10);
  EXPECT_EQ(s.Samples()[7], 1.0f);
  s.SetSample(3, 0.5f);
  TSpectralCurveByte back;
  back.Assign(s);
  EXPECT_EQ(back.Samples()[7], 255);
  // Going through bytes loses precision: 0.5 x 255 = 127.5 is kept as 128, which reads back as
  // about 0.502.
  EXPECT_EQ(back.Samples()[3], 128);
}

TEST(SpectralCurve, StreamFormIsGridThenSamples) {
  TSpectralCurveByte b;
  b.SetGrid(400, 410, 10);
  b.SetCount(2);
  b.SetSample(0, 0.5f);
  b.SetSample(1, 1.0f);
  TBinaryWriter w;
  b.SaveToStream(w);
  // Four little-endian 32-bit integers come first: 0x190 = 400, 0x19A = 410, step 10 and count 2.
  // One byte per sample follows, 18 bytes in all.
  const TBytes expected = {0x90, 0x01, 0, 0, 0x9A, 0x01, 0, 0, 0x0A, 0, 0, 0, 0x02, 0, 0, 0, 0x80, 0xFF};
  EXPECT_EQ(w.Bytes(), expected);

  TSpectralCurveSingle s;
  s.SetGrid(400, 410, 10);
  s.SetCount(2);
  s.SetSample(0, 1.0f);
  s.SetSample(1, 0.25f);
  TBinaryWriter ws;
  s.SaveToStream(ws);
  // The header is the same, but each sample takes four bytes as a little-endian IEEE float: 1.0 is
  // 0x3F800000 and 0.25 is 0x3E800000.
  const TBytes expectedSingle = {0x90, 0x01, 0, 0, 0x9A, 0x01, 0, 0, 0x0A, 0, 0, 0, 0x02, 0, 0, 0,
                                 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x3E};
  EXPECT_EQ(ws.Bytes(), expectedSingle);

  TSpectralCurveSingle readS;
  TBinaryReader rs(ws.Bytes());
  readS.LoadFromStream(rs);
  EXPECT_EQ(readS.Samples(), s.Samples());
  EXPECT_EQ(readS.Start(), 400);
  // The load must use up exactly what the save wrote, or whatever follows a curve in a stream
  // would be read from the wrong place.
  EXPECT_TRUE(rs.AtEnd());
  TSpectralCurveByte readB;
  TBinaryReader rb(w.Bytes());
  readB.LoadFromStream(rb);
  EXPECT_EQ(readB.Samples(), b.Samples());
}

TEST(SpectralCurve, RefusesACountTheStreamCannotHoldAndKeepsItsSamples) {
  // The count field reads 0x7FFFFFFF, over two thousand million samples, with a single byte behind
  // it. The ramp's 36 samples must still be there after the throw.
  const TBytes bytes = {0x90, 0x01, 0, 0, 0x9A, 0x01, 0, 0, 0x0A, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0x80};
  TSpectralCurveSingle s = RampSingle();
  TBinaryReader r(bytes);
  EXPECT_THROW(s.LoadFromStream(r), EStreamError);
  EXPECT_EQ(s.Count(), 36);
  TSpectralCurveByte b;
  TBinaryReader r2(bytes);
  EXPECT_THROW(b.LoadFromStream(r2), EStreamError);
}

// 380 to 730 by 10 passes with 36 samples and fails with 35, and a grid of one point, 500 to 500,
// needs one sample.
TEST(SpectralCurve, WellFormedNeedsPositiveStepAndSamplesForTheWholeGrid) {
  struct {
    int start, end, step, count;
    bool ok;
  } cases[] = {
      {380, 730, 10, 36, true}, {380, 730, 10, 35, false}, {380, 730, 0, 36, false},
      {380, 730, -10, 36, false}, {730, 380, 10, 36, false}, {500, 500, 10, 1, true}, {380, 730, 10, 0, false},
  };
  for (const auto& c : cases) {
    TSpectralCurveSingle s;
    s.SetGrid(c.start, c.end, c.step);
    s.SetCount(c.count);
    EXPECT_EQ(s.IsWellFormed(), c.ok) << c.start << " " << c.end << " " << c.step << " " << c.count;
    // Ill-formed curves still answer ValueAt without reading outside the samples.
    (void)s.ValueAt(555);
  }
}

TEST(SpectralCurve, GridsOutsideTheSaneRangeAreRefusedWhenRead) {
  // The rows sit on both sides of each limit: start 300 passes and 299 fails, end 1000 passes and
  // 1001 fails, step 50 passes and 51 fails. In the first of the huge grids, 2147483000 + 13 x 50
  // = 2147483650 is beyond the largest 32-bit int, so a loop counting up to the end would never
  // get past it.
  struct {
    std::int32_t start, end, step;
    bool ok;
  } cases[] = {
      {300, 1000, 50, true}, {380, 730, 10, true}, {400, 400, 1, true},
      {299, 730, 10, false}, {380, 1001, 10, false}, {380, 730, 0, false}, {380, 730, 51, false},
      {730, 380, 10, false}, {-10, 730, 10, false},
      // The grids that made the summing loops wrap round for ever.
      {2147483000, 2147483640, 50, false}, {380, 2147483647, 10, false},
  };
  for (const auto& c : cases) {
    TBinaryWriter w;
    w.WriteI32(c.start);
    w.WriteI32(c.end);
    w.WriteI32(c.step);
    // The count is 2 in every row, even where the grid has 36 points, so the grid alone decides
    // whether the load succeeds.
    w.WriteI32(2);
    w.WriteU8(10);
    w.WriteU8(20);
    TSpectralCurveByte b;
    TBinaryReader r(w.Bytes());
    if (c.ok) {
      EXPECT_NO_THROW(b.LoadFromStream(r)) << c.start << " " << c.end << " " << c.step;
    } else {
      EXPECT_THROW(b.LoadFromStream(r), EStreamError) << c.start << " " << c.end << " " << c.step;
      // Set by hand, such a grid is no well-formed curve and has no grid points.
      b.SetGrid(c.start, c.end, c.step);
      // This is far more than the ordinary grids need, so a short count cannot be what makes them
      // ill formed.
      b.SetCount(100000);
      EXPECT_FALSE(b.IsWellFormed());
      EXPECT_EQ(b.GridPoints(), 0);
    }
  }
}
