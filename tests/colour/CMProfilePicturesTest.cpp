/*
 * Tests converting whole pictures between Lab and RGB. The expected result is computed one pixel
 * at a time with the profile's own pixel converter, and the picture routines must match it
 * exactly, however many workers share the job. Pixels are 32-bit values with alpha in the top
 * byte, which the conversion must leave alone. Calls that are refused must return false and not
 * touch the picture.
 */
#include <numeric>

#include <gtest/gtest.h>

#include "colour/CMProfile.h"
#include "colour/StandardProfile.h"
#include "imaging/DibImage.h"

namespace {

// Built once, on first use, and shared by the tests as a constant, so the profile bytes are made
// and loaded a single time.
const TCMProfile& Standard() {
  static const TCMProfile p = [] {
    TCMProfile q;
    q.LoadFromBytes(MakeStandardProfileBytes(true), StandardProfileFileName, 0);
    return q;
  }();
  return p;
}

// A Lab picture whose pixels run through many colours, with varied alpha.
void FillLab(TDibImage& dib) {
  auto* p = reinterpret_cast<std::uint32_t*>(dib.Bits());
  const std::size_t n = static_cast<std::size_t>(dib.GetWidth()) * dib.GetHeight();
  // The multiplier is odd, so no two pixel indexes give the same 32-bit value, and all four bytes
  // vary, alpha included.
  for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<std::uint32_t>(i * 2654435761u);
}

std::vector<std::uint32_t> PixelsOf(const TDibImage& dib) {
  const auto* p = reinterpret_cast<const std::uint32_t*>(dib.Bits());
  return {p, p + static_cast<std::size_t>(dib.GetWidth()) * dib.GetHeight()};
}

}  // namespace

TEST(PictureConversion, SlicesGiveTheRemainderToTheLast) {
  // Slices give first and last pixel, both included, so {0, -1} is an empty one. 100 over 3 is 33
  // each, and the last takes 34: 66 to 99. With 3 pixels for 4 workers the share is 0, so the last
  // slice gets all three.
  struct {
    std::int64_t pixels;
    int n;
    std::vector<TPixelSlice> slices;
  } cases[] = {
      {100, 4, {{0, 24}, {25, 49}, {50, 74}, {75, 99}}},
      {3, 4, {{0, -1}, {0, -1}, {0, -1}, {0, 2}}},
      {100, 3, {{0, 32}, {33, 65}, {66, 99}}},
      {0, 2, {{0, -1}, {0, -1}}},
      {7, 1, {{0, 6}}},
  };
  for (const auto& c : cases) EXPECT_EQ(PictureSlices(c.pixels, c.n), c.slices) << c.pixels << " / " << c.n;
}

TEST(PictureConversion, LabToRgbGivesTheSameBytesForAnyWorkerCount) {
  // Less than one of the pieces the workers take, and several with a short last one.
  for (auto [w, h] : {std::pair{301, 157}, std::pair{613, 347}}) {
    TDibImage source;
    ASSERT_TRUE(CreateDib32(source, w, h));
    FillLab(source);
    const std::vector<std::uint32_t> lab = PixelsOf(source);
    std::vector<std::uint32_t> expected(lab.size());
    for (std::size_t i = 0; i < lab.size(); ++i) expected[i] = Standard().LabToRGBPixel(lab[i]);
    for (int workers : {1, 2, 3, 4, 7, 16}) {
      TDibImage dib;
      ASSERT_TRUE(CreateDib32(dib, w, h));
      FillLab(dib);
      ASSERT_TRUE(TCMProfile::ConvertBitmapLabToRGB(dib, &Standard(), workers));
      const std::vector<std::uint32_t> got = PixelsOf(dib);
      ASSERT_EQ(got, expected) << w << " x " << h << ", " << workers << " workers";
    }
    for (std::size_t i = 0; i < lab.size(); ++i) ASSERT_EQ(expected[i] >> 24, lab[i] >> 24);  // alpha kept
  }
}

TEST(PictureConversion, TablePathMatchesTheConverter) {
  TCMProfile table;
  table.LabToRGBTable = std::make_unique_for_overwrite<std::uint8_t[]>(TCMProfile::TableBytes);
  // i * 7 alone would repeat every 256 bytes. Adding i >> 9 shifts the pattern every 512, so a
  // lookup in the wrong place of the table is likely to show.
  for (std::size_t i = 0; i < TCMProfile::TableBytes; ++i) table.LabToRGBTable[i] = static_cast<std::uint8_t>(i * 7 + (i >> 9));
  // Must come after the table is filled in, as this is where the profile picks its converters.
  table.SelectConverters();
  // 200007 does not divide evenly among the four workers.
  std::vector<std::uint32_t> pixels(200007);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint32_t>(i * 2246822519u);
  std::vector<std::uint32_t> expected(pixels.size());
  for (std::size_t i = 0; i < pixels.size(); ++i) expected[i] = table.LabToRGBPixel(pixels[i]);
  ASSERT_TRUE(TCMProfile::ConvertPixelsLabToRGB(pixels, &table, 4));
  EXPECT_EQ(pixels, expected);
}

TEST(PictureConversion, RgbToLabRunsEveryPixelAndKeepsAlpha) {
  TDibImage dib;
  ASSERT_TRUE(CreateDib32(dib, 64, 3));
  FillLab(dib);
  const std::vector<std::uint32_t> rgb = PixelsOf(dib);
  ASSERT_TRUE(TCMProfile::ConvertBitmapRGBToLab(dib, &Standard()));
  const std::vector<std::uint32_t> got = PixelsOf(dib);
  for (std::size_t i = 0; i < rgb.size(); ++i) ASSERT_EQ(got[i], Standard().RGBToLabPixel(rgb[i]));
}

TEST(PictureConversion, RefusesMissingProfilesAndOtherFormatsAndLeavesThePicture) {
  TDibImage dib;
  ASSERT_TRUE(CreateDib32(dib, 5, 5));
  FillLab(dib);
  const auto before = PixelsOf(dib);
  EXPECT_FALSE(TCMProfile::ConvertBitmapLabToRGB(dib, nullptr, 4));
  EXPECT_FALSE(TCMProfile::ConvertBitmapRGBToLab(dib, nullptr));
  // A profile with nothing loaded is refused just like a null one.
  TCMProfile empty;
  EXPECT_FALSE(TCMProfile::ConvertBitmapLabToRGB(dib, &empty, 4));
  EXPECT_EQ(PixelsOf(dib), before);

  TDibImage rgb24;
  ASSERT_TRUE(CreateDib24(rgb24, 4, 4));
  EXPECT_FALSE(TCMProfile::ConvertBitmapLabToRGB(rgb24, &Standard(), 2));
  TDibImage none;
  EXPECT_FALSE(TCMProfile::ConvertBitmapLabToRGB(none, &Standard(), 2));

  std::vector<std::uint32_t> nothing;
  // No pixels at all counts as done, whereas the picture without a bitmap above is refused.
  EXPECT_TRUE(TCMProfile::ConvertPixelsLabToRGB(nothing, &Standard(), 4));
}
