/*
 * Checks the standard sRGB profile from its making to its use. The file that the build installed
 * must equal what MakeStandardProfileBytes returns now, and its conversions in both directions
 * must stay within one step of Little CMS. Most tests share one loaded profile through Standard()
 * and compare packed pixels, in which Lab has L* in the lowest byte and RGB has blue there.
 */
#include "colour/StandardProfile.h"

#include <cmath>

#include <gtest/gtest.h>

#include "LittleCmsSrgb.h"
#include "colour/CMProfile.h"
#include "platform/Files.h"

namespace {

// Returns the largest difference over all four bytes, the top one included: 0x00102030 against
// 0x00102233 gives 3. The casts to int let a difference go below zero before abs; unsigned values
// would wrap round.
int MaxChannelDifference(std::uint32_t x, std::uint32_t y) {
  int worst = 0;
  for (int s = 0; s < 32; s += 8) worst = std::max(worst, std::abs(int((x >> s) & 0xFF) - int((y >> s) & 0xFF)));
  return worst;
}

// The profile the build made with our tool.
const TCMProfile& Standard() {
  // The file is loaded once, on the first call. A failed load is remembered too, so each later
  // call throws again instead of trying anew.
  static const std::shared_ptr<TCMProfile> p = [] {
    const auto path = FindStandardProfile();
    return path ? TCMProfile::CreateFromFile(*path) : nullptr;
  }();
  if (!p) throw std::runtime_error("the build made no standard profile");
  return *p;
}

}  // namespace

TEST(StandardProfile, IsAVersionSevenProfileOfD65) {
  const TCMProfile& p = Standard();
  EXPECT_EQ(p.Version, 7);
  EXPECT_EQ(p.GetMode(), 0);
  EXPECT_EQ(p.Illuminant, IlluminantD65);
  EXPECT_EQ(p.Observer, 2);
  EXPECT_EQ(p.GetName(), "CMProfileStandard");
  EXPECT_TRUE(p.LabToRGBIsTable);
  ASSERT_NE(p.RGBToLabGrid, nullptr);
  EXPECT_EQ(p.RGBToLabGrid->SizeX, 33);
  // White, black and the neutral axis stay neutral.
  std::uint8_t r, g, b;
  p.LabFloatToRGB(100, 0, 0, r, g, b);
  EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{255, 255, 255}));
  p.LabFloatToRGB(0, 0, 0, r, g, b);
  EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{0, 0, 0}));
  float L, a, bb;
  p.RGBToLabFloat(119, 119, 119, L, a, bb);
  // sRGB 119 is about 0.184 in linear light, and 116 x cbrt(0.184) - 16 is close to 50.
  EXPECT_NEAR(L, 50.0f, 0.4f);
  EXPECT_EQ(a, 0.0f);
  EXPECT_EQ(bb, 0.0f);
}

TEST(StandardProfile, BuildInstallsTheToolsOutput) {
  const auto path = FindStandardProfile();
  ASSERT_TRUE(path.has_value());
  const auto bytes = ReadFileBytes(*path);
  ASSERT_TRUE(bytes.has_value());
  // Equality byte for byte also means that the maker must give the same output on every run; a
  // time stamp in the profile would break this.
  EXPECT_EQ(*bytes, MakeStandardProfileBytes());
}

// A Lab-to-RGB grid of 33 nodes is the small form of the same profile; it
// stays within a few steps for real surface colours only.
TEST(StandardProfile, GridFormFollowsTheTableOnTheNeutralAxis) {
  TCMProfile grid;
  grid.LoadFromBytes(MakeStandardProfileBytes(true), StandardProfileFileName, 0);
  ASSERT_FALSE(grid.LabToRGBIsTable);
  for (int L = 0; L < 256; ++L) {
    // The byte 0x80 = 128 stands for zero in a* and b*, and the L* byte runs over its whole range
    // from black to white.
    const std::uint32_t pixel = 0x00808000u | static_cast<std::uint32_t>(L);  // a* = b* = 0
    EXPECT_LE(MaxChannelDifference(grid.LabToRGBPixel(pixel), Standard().LabToRGBPixel(pixel)), 1) << L;
  }
}

TEST(StandardProfile, LabToRgbAgreesWithLittleCmsWithinOne) {
  const TCMProfile& ours = Standard();
  const TLittleCmsSrgb lcms;
  std::vector<std::uint32_t> in;
  // Steps of 3 reach both ends, as 255 = 85 x 3, and give 86 values per channel, or 636056 pixels.
  for (int L = 0; L < 256; L += 3)
    for (int a = 0; a < 256; a += 3)
      for (int b = 0; b < 256; b += 3) in.push_back(0x5A000000u | (b << 16) | (a << 8) | L);
  std::vector<std::uint32_t> expected;
  lcms.ToRgb(in, expected);
  int worst = 0;
  std::size_t over = 0;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const int d = MaxChannelDifference(ours.LabToRGBPixel(in[i]), expected[i]);
    worst = std::max(worst, d);
    // Counting the pixels beyond the limit lets the message tell one stray value from a general
    // shift.
    over += d > 1;
  }
  EXPECT_LE(worst, 1) << over << " of " << in.size() << " differ by more than 1";
}

TEST(StandardProfile, RgbToLabAgreesWithLittleCmsWithinOne) {
  const TCMProfile& ours = Standard();
  const TLittleCmsSrgb lcms;
  std::vector<std::uint32_t> in;
  // The channel order is the reverse of the Lab pixels above: the first channel, red, goes into
  // the third byte.
  for (int r = 0; r < 256; r += 3)
    for (int g = 0; g < 256; g += 3)
      for (int b = 0; b < 256; b += 3) in.push_back(0xA5000000u | (r << 16) | (g << 8) | b);
  std::vector<std::uint32_t> expected;
  lcms.ToLab(in, expected);
  int worst = 0;
  std::size_t over = 0;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const int d = MaxChannelDifference(ours.RGBToLabPixel(in[i]), expected[i]);
    worst = std::max(worst, d);
    over += d > 1;
  }
  EXPECT_LE(worst, 1) << over << " of " << in.size() << " differ by more than 1";
}
