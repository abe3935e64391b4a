/*
 * Checks how a yarn picture is bent into sine waves by shifting each row sideways. The source
 * picture marks every pixel with its row and column, so the tests can find where each row landed
 * and compare the shifts with the sine worked out per part. Waves, amplitude and variation are set
 * before Process, which writes the result into the target yarn.
 */
#include "simulation/DistortedYarn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "imaging/DibImage.h"
#include "platform/DelphiMath.h"

namespace {

// Rows along the yarn; each pixel names its row and column.
void DistortedYarnPicture(TDibImage& p, int w, int h) {
  CreateDib32(p, w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The column is stored plus one: 1 marks the first pixel of a row, which DistortedShifts
      // looks for.
      const std::uint8_t px[4] = {std::uint8_t(y), std::uint8_t(x + 1), 7, 255};
      std::memcpy(p.GetScanLine(y) + 4 * x, px, 4);
    }
}

// The shift of each target row: where the row's first pixel went, minus the source column d + 1.
std::vector<int> DistortedShifts(const TDibImage& target, int d) {
  std::vector<int> out;
  for (int y = 0; y < target.GetHeight(); ++y) {
    // A row whose first pixel is not found keeps -1000 and so gives a shift no wave can match.
    int at = -1000;
    for (int x = 0; x < target.GetWidth(); ++x)
      if (target.GetScanLine(y)[4 * x + 1] == 1 && target.GetScanLine(y)[4 * x + 3] == 255) at = x;
    out.push_back(at - (d + 1));
  }
  return out;
}

// Row i counts from the start of its own part, so each part begins a new period at shift 0. With
// 40 rows and amplitude 2.5, row 5 gives 1.77, rounded to 2.
int DistortedSineShift(int i, int rows, double amplitude) {
  return int(delphi::Round(std::sin(2 * std::numbers::pi * i / rows) * amplitude));
}

}  // namespace

TEST(DistortedYarn, NoAmplitudeOrNoWavesCopiesTheSource) {
  TDibImage source;
  DistortedYarnPicture(source, 5, 30);
  for (auto [waves, amplitude] : {std::pair{0.0, 3.0}, std::pair{4.0, 0.0}}) {
    TDistordedYarn a(source), b(source);
    int shown = 0;
    TProcessedYarn p(&a, [&](const TDibImage&) { ++shown; }, &b);
    p.SetWaves(waves);
    p.SetAmplitude(amplitude);
    p.Process(false);
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(b.GetWidth(), 5);
    ASSERT_EQ(b.GetHeight(), 30);
    for (int y = 0; y < 30; ++y) EXPECT_EQ(std::memcmp(b.GetBitmap().GetScanLine(y), source.GetScanLine(y), 20), 0);
  }
}

TEST(DistortedYarn, OneWaveIsOneSinePeriodOverTheWholeYarn) {
  TDibImage source;
  DistortedYarnPicture(source, 4, 40);
  TDistordedYarn a(source), b(source);
  TProcessedYarn p(&a, {}, &b);
  p.SetWaves(1);
  p.SetAmplitude(2.5);
  p.Process(true);
  // Room on each side for the swing: amplitude 2.5 needs 3 columns, and the tests below use 4 for
  // amplitude 3 and 5 for 4. The width is 4 + 6 + 1 = 11.
  const int d = 3;
  EXPECT_EQ(b.GetWidth(), 4 + 2 * d + 1);
  const auto shifts = DistortedShifts(b.GetBitmap(), d);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(shifts[std::size_t(i)], DistortedSineShift(i, 40, 2.5)) << i;
  // The cleared pixels are Lab white with alpha 0.
  const std::uint8_t* corner = b.GetBitmap().GetScanLine(0);
  EXPECT_EQ((std::vector<int>{corner[0], corner[1], corner[2], corner[3]}), (std::vector<int>{255, 128, 128, 0}));
  TProcessedYarn rgb(&a, {}, &b);
  rgb.SetWaves(1);
  rgb.SetAmplitude(2.5);
  rgb.Process(false);
  EXPECT_EQ(b.GetBitmap().GetScanLine(0)[1], 255);
}

TEST(DistortedYarn, PartsOfEqualLengthWithoutVariationAndTheRestLast) {
  // 3 waves over 50 rows: L = 16; parts 16 and 16, then the 18 rows left.
  TDibImage source;
  DistortedYarnPicture(source, 3, 50);
  TDistordedYarn a(source), b(source);
  TProcessedYarn p(&a, {}, &b);
  p.SetWaves(3);
  p.SetAmplitude(4);
  p.SetVariation(0);
  p.Process(false);
  const auto shifts = DistortedShifts(b.GetBitmap(), 5);
  std::vector<int> want;
  for (int q : {16, 16, 18})
    for (int i = 0; i < q; ++i) want.push_back(DistortedSineShift(i, q, 4));
  EXPECT_EQ(shifts, want);

  // 4 waves: the last pair splits the rows that are left in two.
  TProcessedYarn even(&a, {}, &b);
  even.SetWaves(4);
  even.SetAmplitude(4);
  even.Process(false);
  want.clear();
  // L = 50 / 4 = 12, so the first pair takes 24 rows and the other 26 split into 13 and 13.
  for (int q : {12, 12, 13, 13})
    for (int i = 0; i < q; ++i) want.push_back(DistortedSineShift(i, q, 4));
  EXPECT_EQ(DistortedShifts(b.GetBitmap(), 5), want);
}

TEST(DistortedYarn, VariationDrawsTheFirstPartOfEachPair) {
  TDibImage source;
  DistortedYarnPicture(source, 3, 60);
  TDistordedYarn a(source), b(source);
  TProcessedYarn p(&a, {}, &b);
  std::vector<int> asked;
  p.Random = [&](int n) {
    asked.push_back(n);
    return 2;
  };
  p.SetWaves(5);  // L = 12
  p.SetAmplitude(3);
  p.SetVariation(0.5);
  p.Process(false);
  // Five waves make two pairs and a last part, so Random is asked only twice, each time with L.
  EXPECT_EQ(asked, (std::vector<int>{12, 12}));
  // First parts Round(2 x 0.5 + 0.5 x 12) = 7, second parts 24 - 7 = 17, then the 12 rows left.
  std::vector<int> want;
  for (int q : {7, 17, 7, 17, 12})
    for (int i = 0; i < q; ++i) want.push_back(DistortedSineShift(i, q, 3));
  EXPECT_EQ(DistortedShifts(b.GetBitmap(), 4), want);
}
