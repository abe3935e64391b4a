#include "colour/StandardProfile.h"

#include <cmath>

#include <gtest/gtest.h>
#include <lcms2.h>

#include "colour/CMProfile.h"
#include "platform/Files.h"

namespace {

// Bytes L, a, b, alpha: the program's Lab pixel.
constexpr cmsUInt32Number LabAlpha8 = COLORSPACE_SH(PT_Lab) | CHANNELS_SH(3) | BYTES_SH(1) | EXTRA_SH(1);

// Little CMS doing the same job: an sRGB display (sRGB primaries and tone
// curve) fed with CIELAB relative to the sRGB white. Little CMS works with a
// D50 connection space; the primaries are scaled by D65/D50 per XYZ
// component so that its D50 Lab lands where our D65-relative Lab does.
class TLittleCmsSrgb {
public:
  TLittleCmsSrgb() {
    const cmsCIExyY* d50 = cmsD50_xyY();
    cmsCIEXYZ d50xyz;
    cmsxyY2XYZ(&d50xyz, d50);
    const double white[3] = {0.3127 / 0.3290, 1.0, (1 - 0.3127 - 0.3290) / 0.3290};
    const double prim[3][2] = {{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}};
    cmsCIExyYTRIPLE primaries;
    cmsCIExyY* p[3] = {&primaries.Red, &primaries.Green, &primaries.Blue};
    for (int c = 0; c < 3; ++c) {
      const double x = prim[c][0], y = prim[c][1];
      const double X = x / y * d50xyz.X / white[0], Y = 1.0, Z = (1 - x - y) / y * d50xyz.Z / white[2];
      *p[c] = {X / (X + Y + Z), Y / (X + Y + Z), 1.0};
    }
    const double params[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, params);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    rgb_ = cmsCreateRGBProfile(d50, &primaries, curves);
    lab_ = cmsCreateLab4Profile(nullptr);
    cmsFreeToneCurve(curve);
    const cmsUInt32Number flags = cmsFLAGS_NOOPTIMIZE | cmsFLAGS_COPY_ALPHA;
    toRgb_ = cmsCreateTransform(lab_, LabAlpha8, rgb_, TYPE_BGRA_8, INTENT_RELATIVE_COLORIMETRIC, flags);
    toLab_ = cmsCreateTransform(rgb_, TYPE_BGRA_8, lab_, LabAlpha8, INTENT_RELATIVE_COLORIMETRIC, flags);
  }
  ~TLittleCmsSrgb() {
    cmsDeleteTransform(toRgb_);
    cmsDeleteTransform(toLab_);
    cmsCloseProfile(rgb_);
    cmsCloseProfile(lab_);
  }
  void ToRgb(const std::vector<std::uint32_t>& in, std::vector<std::uint32_t>& out) const {
    out.resize(in.size());
    cmsDoTransform(toRgb_, in.data(), out.data(), static_cast<cmsUInt32Number>(in.size()));
  }
  void ToLab(const std::vector<std::uint32_t>& in, std::vector<std::uint32_t>& out) const {
    out.resize(in.size());
    cmsDoTransform(toLab_, in.data(), out.data(), static_cast<cmsUInt32Number>(in.size()));
  }

private:
  cmsHPROFILE rgb_ = nullptr, lab_ = nullptr;
  cmsHTRANSFORM toRgb_ = nullptr, toLab_ = nullptr;
};

int MaxChannelDifference(std::uint32_t x, std::uint32_t y) {
  int worst = 0;
  for (int s = 0; s < 32; s += 8) worst = std::max(worst, std::abs(int((x >> s) & 0xFF) - int((y >> s) & 0xFF)));
  return worst;
}

// The profile the build made with our tool.
const TCMProfile& Standard() {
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
  EXPECT_NEAR(L, 50.0f, 0.4f);
  EXPECT_EQ(a, 0.0f);
  EXPECT_EQ(bb, 0.0f);
}

TEST(StandardProfile, BuildInstallsTheToolsOutput) {
  const auto path = FindStandardProfile();
  ASSERT_TRUE(path.has_value());
  const auto bytes = ReadFileBytes(*path);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(*bytes, MakeStandardProfileBytes());
}

// A Lab-to-RGB grid of 33 nodes is the small form of the same profile; it
// stays within a few steps for real surface colours only.
TEST(StandardProfile, GridFormFollowsTheTableOnTheNeutralAxis) {
  TCMProfile grid;
  grid.LoadFromBytes(MakeStandardProfileBytes(true), StandardProfileFileName, 0);
  ASSERT_FALSE(grid.LabToRGBIsTable);
  for (int L = 0; L < 256; ++L) {
    const std::uint32_t pixel = 0x00808000u | static_cast<std::uint32_t>(L);  // a* = b* = 0
    EXPECT_LE(MaxChannelDifference(grid.LabToRGBPixel(pixel), Standard().LabToRGBPixel(pixel)), 1) << L;
  }
}

TEST(StandardProfile, LabToRgbAgreesWithLittleCmsWithinOne) {
  const TCMProfile& ours = Standard();
  const TLittleCmsSrgb lcms;
  std::vector<std::uint32_t> in;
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
    over += d > 1;
  }
  EXPECT_LE(worst, 1) << over << " of " << in.size() << " differ by more than 1";
}

TEST(StandardProfile, RgbToLabAgreesWithLittleCmsWithinOne) {
  const TCMProfile& ours = Standard();
  const TLittleCmsSrgb lcms;
  std::vector<std::uint32_t> in;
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
