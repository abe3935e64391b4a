/*
 * Draws small rasters through ResampleDataBitmap onto 32-bit targets and compares the pixels with
 * values worked out by hand or with a second way of drawing the same picture. A scaled draw builds
 * fixed-point weights for columns and rows, runs a vertical and then a horizontal pass and puts
 * the result into the target, directly or through a cache that later draws can reuse. The later
 * tests switch global settings for workers, wide vectors and pixel picking, which may change the
 * path but not the pixels, and set them back at their end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "imaging/ZBitmap.h"
#include "imaging/ZDataBitMap.h"
#include "imaging/ZResample.h"
#include "imaging/ZTransparency.h"

namespace {

// A 24-bit raster whose pixel (x, y) is given by fn as 0x00RRGGBB.
template <class Fn>
void Fill24(TZDataBitMap& m, int w, int h, Fn fn) {
  m.AllocateDataInMemory(w, h, 3, dt24bit, false);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint32_t c = fn(x, y);
      std::uint8_t* p = m.Rows()[y] + x * 3;
      // Memory order is blue, green, red, so the low byte goes first: 0x102030 is stored as 30 20
      // 10.
      p[0] = c & 255;
      p[1] = (c >> 8) & 255;
      p[2] = (c >> 16) & 255;
    }
}

// The fill covers the fourth byte as well, so a test can tell an untouched pixel from a drawn one
// and see whether that byte was kept.
void Target(TZBitmap& b, int w, int h, std::uint32_t fill) {
  b.AllocateInMemory(w, h, pf32bit, false);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) std::memcpy(b.Rows()[y] + x * 4, &fill, 4);
}

std::uint32_t Px(const TZBitmap& b, int x, int y) {
  std::uint32_t v;
  std::memcpy(&v, b.Rows()[y] + x * 4, 4);
  return v;
}

std::vector<std::uint32_t> AllPixels(const TZBitmap& b) {
  std::vector<std::uint32_t> v;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) v.push_back(Px(b, x, y));
  return v;
}

// The right and bottom edges are inclusive here, hence the last column and row and not the width
// and height.
TRect Whole(const TZDataBitMap& m) { return {0, 0, m.LastColumn(), m.LastRow()}; }

std::vector<int> WeightsOf(const TContributor& c) { return std::vector<int>(c.Weights, c.WeightsEnd); }

TEST(ZResample, KernelsTakeTheirDocumentedValues) {
  // Worked values: the bell gives 0.75 - 0.25 x 0.25 = 0.6875 near its centre and (1.5 - 1.25)^2 /
  // 2 = 0.03125 on its outer part, and the spline gives (2 - 1.5)^3 / 6 at 1.5. The bell's support
  // is 1 although its curve is still above 0 at 1.25.
  struct {
    TResamplingFilter filter;
    float x, value, support;
  } cases[] = {
      {sfBox, 0.0f, 1.0f, 0.5f},       {sfBox, 0.99f, 1.0f, 0.5f},   {sfBox, -0.25f, 0.0f, 0.5f},  // not centred
      {sfTriangle, -0.25f, 0.75f, 1}, {sfTriangle, 1.0f, 0.0f, 1},  {sfHermite, 0.5f, 0.5f, 1},
      {sfBell, 0.25f, 0.6875f, 1},    {sfBell, -1.25f, 0.03125f, 1}, {sfSpline, 0.0f, 2.0f / 3.0f, 2},
      {sfSpline, 1.5f, 0.125f / 6.0f, 2},
  };
  for (auto& c : cases) {
    EXPECT_FLOAT_EQ(FilterFunctionOf(c.filter)(c.x), c.value) << int(c.filter) << " at " << c.x;
    EXPECT_EQ(FilterSupportOf(c.filter), c.support);
  }
  // Nearest-pixel drawing has no kernel, so a caller must be ready for a null function.
  EXPECT_EQ(FilterFunctionOf(sfStretch), nullptr);
  EXPECT_EQ(FilterSupportOf(sfStretch), 0.0f);
}

TEST(ZResample, StretchTakesTheNearestSourcePixel) {
  TWeightList list;
  std::vector<std::int32_t> buffer;
  BuildWeights(list, buffer, 3, 7, 2.0, sfStretch, nullptr, 0.0f, 2);
  const int first[] = {0, 1, 1, 2, 2, 2, 2};  // Trunc(i / 2 + 0.5), at most n - 1
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(list[i].First, first[i]) << i;
    // Weights are fixed point with 1024 standing for 1, so a single tap of 1024 passes the source
    // pixel on unchanged.
    EXPECT_EQ(WeightsOf(list[i]), std::vector<int>{1024});
  }
}

TEST(ZResample, WidenedTriangleDropsZeroWeightsAtBothEnds) {
  TWeightList list;
  std::vector<std::int32_t> buffer;
  // At scale 0.5 the triangle is stretched to reach 2 source pixels to each side. Destination 1 is
  // centred on source 2, so sources 0 to 4 weigh 0, 1/4, 1/2, 1/4 and 0; dropping the zeros leaves
  // three taps that start at source 1.
  BuildWeights(list, buffer, 8, 4, 0.5, sfTriangle, TriangleFilter, 1.0f, 6);
  EXPECT_EQ(list[1].First, 1);
  // Last counts from First and is no source index: 2 means three taps, here sources 1 to 3.
  EXPECT_EQ(list[1].Last, 2);
  EXPECT_EQ(WeightsOf(list[1]), (std::vector<int>{256, 512, 256}));
  // Destination 0 sits on source 0: the left half of the kernel is cut off.
  EXPECT_EQ(list[0].First, 0);
  // Source 0 weighs 1 and source 1 weighs 0.5. Divided by their sum of 1.5 they become 682.7 and
  // 341.3 of 1024, rounded to 683 and 341.
  EXPECT_EQ(WeightsOf(list[0]), (std::vector<int>{683, 341}));
}

TEST(ZResample, RecordsPastTheSourceHaveNoContributors) {
  TWeightList list;
  std::vector<std::int32_t> buffer;
  BuildWeights(list, buffer, 4, 20, 2.0, sfTriangle, TriangleFilter, 1.0f, 4);
  EXPECT_GE(list[7].Last, 0);
  // Four source pixels at scale 2 cover records 0 to 7. Those far beyond get -1, so a loop up to
  // and including Last runs no turn at all.
  EXPECT_EQ(list[15].Last, -1);
  EXPECT_EQ(list[19].Last, -1);
}

TEST(ZResample, TriangleUpscaleInterpolatesARamp) {
  TZDataBitMap m;
  Fill24(m, 3, 1, [](int x, int) { return std::uint32_t(x * 100); });
  TZBitmap b;
  Target(b, 8, 2, 0);
  ResampleDataBitmap(&m, &b, 0, 0, nullptr, false, nullptr, sfTriangle, Whole(m), 2.0, 1.0);
  // Centres i / 2: halfway points weigh 512 + 512.
  const int blue[] = {0, 50, 100, 150, 200, 200};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Px(b, i, 0) & 255, std::uint32_t(blue[i])) << i;
}

TEST(ZResample, BothScalesBelowOneDrawAsBox) {
  TZDataBitMap m;
  // Neighbouring greys differ a good deal, so that two filters are unlikely to give the same
  // picture by chance.
  Fill24(m, 40, 30, [](int x, int y) { return std::uint32_t((x * 37 + y * 11) % 256 * 0x010101); });
  auto draw = [&](TResamplingFilter f, double sx, double sy) {
    TZBitmap b;
    Target(b, 40, 30, 0);
    ResampleDataBitmap(&m, &b, 0, 0, nullptr, false, nullptr, f, Whole(m), sx, sy);
    return AllPixels(b);
  };
  for (TResamplingFilter f : {sfTriangle, sfHermite, sfBell, sfSpline, sfStretch})
    EXPECT_EQ(draw(f, 0.5, 0.4), draw(sfBox, 0.5, 0.4)) << int(f);
  // One scale at or above 1 keeps the chosen filter.
  EXPECT_NE(draw(sfSpline, 0.5, 1.0), draw(sfBox, 0.5, 1.0));
}

TEST(ZResample, ConstantPictureStaysConstantAtEveryScale) {
  // Rounded weights add up to a little more or less than 1024 (1034 for the
  // box at 1/41): white may lose a few levels but must not wrap round to black.
  TZDataBitMap m;
  Fill24(m, 300, 4, [](int, int) { return 0xFFFFFFu; });
  for (double s : {1.0 / 41, 1.0 / 23, 1.0 / 300, 1.0 / 700, 0.3, 1.7, 3.0}) {
    for (TResamplingFilter f : {sfBox, sfTriangle, sfBell, sfSpline}) {
      TZBitmap b;
      // The fill is dark, so a pixel that was not drawn fails the check below just as one that
      // wrapped round would.
      Target(b, 520, 20, 0x01020304);
      ResampleDataBitmap(&m, &b, 0, 0, nullptr, false, nullptr, f, Whole(m), s, 2.0);
      // Only the first pixel is looked at because it is there at all scales: at 1/700 the 300
      // columns shrink to less than one.
      std::uint32_t p = Px(b, 0, 0);
      for (int k = 0; k < 3; ++k) EXPECT_GE((p >> (8 * k)) & 255, 245u) << s << " filter " << int(f);
    }
  }
}

TEST(ZResample, ScaledPixelsLandAtTheirOffsetAndOutsidePixelsAreSkipped) {
  TZDataBitMap m;
  // Each source pixel gets its own value, from 1 to 34, so the number read back tells which pixel
  // was taken.
  Fill24(m, 4, 4, [](int x, int y) { return std::uint32_t(x + 10 * y + 1); });
  TZBitmap b;
  Target(b, 5, 5, 0xEEEEEE);
  // Scaled pixel (u, v) lands on (u - 3, v - 2).
  ResampleDataBitmap(&m, &b, 3, 2, nullptr, false, nullptr, sfStretch, Whole(m), 2.0, 2.0);
  // Scaled (3, 2) takes source (Trunc(3 / 2 + 0.5), Trunc(2 / 2 + 0.5)) = (2, 1).
  EXPECT_EQ(Px(b, 0, 0) & 0xFFFFFF, std::uint32_t(2 + 10 + 1));
  // Column 7 gives Trunc(3.5 + 0.5) = 4, one past the end, and is cut to the last column, 3.
  EXPECT_EQ(Px(b, 4, 4) & 0xFFFFFF, std::uint32_t(3 + 30 + 1));  // scaled (7, 6): source (3, 3)
}

TEST(ZResample, UnscaledBlitPlacesAndClips) {
  TZDataBitMap m;
  Fill24(m, 4, 3, [](int x, int y) { return std::uint32_t(0x100 * (x + 1) + y + 1); });
  TZBitmap b;
  Target(b, 3, 3, 0xAAAAAA);
  // At scale 1 both ways the pixels are copied and the filter plays no part. Target (x, y) shows
  // source (x + 2, y - 1), and the oversized rectangle is cut to the raster.
  ResampleDataBitmap(&m, &b, 2, -1, nullptr, false, nullptr, sfBell, {-5, -5, 50, 50}, 1.0, 1.0);
  EXPECT_EQ(Px(b, 0, 0), 0xAAAAAAu);     // (2, -1) is outside the raster
  EXPECT_EQ(Px(b, 0, 1), 0x00000301u);   // source (2, 0), fourth byte 0 for 24-bit
  // Target (1, 2) shows source (3, 1), which is 0x100 x 4 + 2 = 0x402.
  EXPECT_EQ(Px(b, 1, 3 - 1), 0x00000402u);
  EXPECT_EQ(Px(b, 2, 1), 0xAAAAAAu);     // source column 4 does not exist
}

TEST(ZResample, NumericSamplesAreScaledRoundedHalfToEvenAndClamped) {
  TZDataBitMap m;
  m.AllocateDataInMemory(4, 1, 1, dtWord, false);
  const std::uint16_t samples[] = {0, 253, 255, 510};
  std::memcpy(m.Rows()[0], samples, sizeof samples);
  // 255 / (510 - 0) = 0.5, so 253 and 255 land exactly halfway between two levels and show the
  // rounding rule from both sides.
  m.SetRanges({0.0}, {510.0});  // gain 0.5
  TZBitmap b;
  Target(b, 4, 1, 0xFFFFFFFF);
  ResampleDataBitmap(&m, &b, 0, 0, nullptr, false, nullptr, sfBox, Whole(m), 1.0, 1.0);
  // The single band feeds blue, green and red alike, and the target's fourth byte goes from 0xFF
  // to 0.
  EXPECT_EQ(Px(b, 0, 0), 0u);
  EXPECT_EQ(Px(b, 1, 0), 126u * 0x010101);  // 126.5 rounds to even
  EXPECT_EQ(Px(b, 2, 0), 128u * 0x010101);  // 127.5 likewise
  EXPECT_EQ(Px(b, 3, 0), 255u * 0x010101);
}

TEST(ZResample, HighColourFieldsAreWidened) {
  TZDataBitMap m;
  m.AllocateDataInMemory(2, 1, 1, dt16bit, false);
  // The 5-bit fields are shifted left by 3 and the 6-bit green by 2, with nothing filled in below:
  // 31 gives 0xF8, 63 gives 0xFC, and the second pixel's 1, 2 and 3 give 8, 8 and 24.
  const std::uint16_t px[] = {std::uint16_t((31 << 11) | (63 << 5) | 31), std::uint16_t((1 << 11) | (2 << 5) | 3)};
  std::memcpy(m.Rows()[0], px, 4);
  TZBitmap b;
  Target(b, 2, 1, 0);
  ResampleDataBitmap(&m, &b, 0, 0, nullptr, false, nullptr, sfBox, Whole(m), 1.0, 1.0);
  EXPECT_EQ(Px(b, 0, 0), 0x00F8FCF8u);
  EXPECT_EQ(Px(b, 1, 0), std::uint32_t((8 << 16) | (8 << 8) | 24));
}

TEST(ZResample, ModeNumberChoosesTheAlphaSource) {
  TZDataBitMap rgb, rgba, fitting, smaller;
  Fill24(rgb, 4, 4, [](int, int) { return 0u; });
  rgba.AllocateDataInMemory(4, 4, 4, dt32bit, false);
  fitting.AllocateDataInMemory(4, 4, 1, dt8bit, false);
  smaller.AllocateDataInMemory(3, 4, 1, dt8bit, false);
  // The expected number is a sum: 1 for the key colour, 2 for opacity, 4 for a separate alpha map
  // and 8 for the raster's own fourth byte, so 11 is 8 + 2 + 1. An alpha part that the rasters
  // cannot supply drops out and leaves the others standing.
  struct {
    TTransparencyMode mode;
    TZDataBitMap* map;
    TZDataBitMap* alpha;
    int expected;
  } cases[] = {
      {0, &rgb, nullptr, 0},
      {tmTranspColor, &rgb, nullptr, 1},
      {tmOpacity, &rgb, nullptr, 2},
      {tmTranspColor | tmOpacity, &rgb, nullptr, 3},
      {tmAlphaBlend, &rgb, &fitting, 4},
      {tmAlphaBlend | tmOpacity | tmTranspColor, &rgb, &fitting, 7},
      {tmAlphaBlend, &rgb, &smaller, 0},                // another size: dropped
      {tmAlphaBlend | tmOpacity, &rgb, &smaller, 2},
      {tmAlpha32, &rgba, &smaller, 8},                  // own fourth byte instead
      {tmAlpha32 | tmTranspColor | tmOpacity, &rgba, nullptr, 11},
      {tmAlpha32, &rgb, nullptr, 0},                    // no fourth byte to use
      {tmAlphaBlend, &rgba, nullptr, 0},
  };
  for (auto& c : cases) {
    TZTransparency t;
    t.SetMode(c.mode);
    t.SetAlphaMap(c.alpha);
    EXPECT_EQ(TransparencyModeNumber(*c.map, &t), c.expected) << int(c.mode);
  }
}

TEST(ZResample, KeyColourLeavesTheTargetAndOpacityBlends) {
  TZDataBitMap m;
  // Pixel 0 is the key (TColor 0x00BBGGRR = 0x000000FF: red), pixel 1 white.
  Fill24(m, 2, 1, [](int x, int) { return x == 0 ? 0xFF0000u : 0xFFFFFFu; });
  // Opacity 128 over black gives 255 x 128 / 255 = 128, or 0x80, in each channel the source has at
  // 255. Pixels of the key colour are skipped whatever the opacity.
  struct {
    TTransparencyMode mode;
    int scale;
    std::uint32_t first, second;  // blue-green-red where the two source pixels land, over black
  } cases[] = {
      {tmTranspColor, 1, 0x000000, 0xFFFFFF},
      {tmOpacity, 1, 0x800000, 0x808080},
      {tmTranspColor | tmOpacity, 1, 0x000000, 0x808080},
      {tmTranspColor | tmOpacity, 2, 0x000000, 0x808080},
  };
  for (auto& c : cases) {
    TZTransparency t;
    t.SetMode(c.mode);
    t.SetTranspColor(0x0000FF);
    t.SetOpacity(128);
    TZBitmap b;
    Target(b, 6, 1, 0);
    ResampleDataBitmap(&m, &b, 0, 0, nullptr, false, &t, sfBox, Whole(m), c.scale, 1.0);
    EXPECT_EQ(Px(b, 0, 0) & 0xFFFFFF, c.first) << int(c.mode) << " scale " << c.scale;
    // At scale 2 the second source pixel starts at column 2, so the scale itself is the column to
    // look at.
    EXPECT_EQ(Px(b, c.scale, 0) & 0xFFFFFF, c.second) << int(c.mode) << " scale " << c.scale;
  }
}

TEST(ZResample, ScaledOpacityGivesTheSameBlendDirectAndThroughTheCache) {
  TZDataBitMap m;
  Fill24(m, 6, 6, [](int, int) { return 0xFFFFFFu; });
  TZTransparency t;
  t.SetMode(tmOpacity);
  t.SetOpacity(128);
  // The flag says whether the cache keeps a bitmap of its own. Either way the opacity may be
  // applied just once: a second time would turn 0x80 into 128 x 128 / 255 = 64, or 0x40.
  for (bool own : {false, true}) {
    TResampleCache cache(own);
    TZBitmap b;
    Target(b, 12, 12, 0);
    ResampleDataBitmap(&m, &b, 0, 0, &cache, false, &t, sfTriangle, Whole(m), 2.0, 2.0);
    EXPECT_EQ(Px(b, 5, 5) & 0xFFFFFF, 0x808080u) << own;
  }
}

TEST(ZResample, PaletteIndexGivesTheKeyWithinTheColourCount) {
  TZDataBitMap m;
  TPalArray pal(4);
  pal[2] = {10, 20, 30, 0};
  m.AllocateDataInMemory(3, 1, 1, dt8bit, false, pal);
  m.Rows()[0][0] = 2;
  m.Rows()[0][1] = 1;
  m.Rows()[0][2] = 2;
  TZTransparency t;
  t.SetMode(tmTranspColor);
  // With an index set, the key is palette entry 2 and not the key colour, whose default 0 would
  // have left out the black pixel in column 1 instead.
  t.SetTranspIndex(2);
  TZBitmap b;
  Target(b, 3, 1, 0x55555555);
  ResampleDataBitmap(&m, &b, 0, 0, nullptr, false, &t, sfBox, Whole(m), 1.0, 1.0);
  EXPECT_EQ(Px(b, 0, 0), 0x55555555u);
  EXPECT_EQ(Px(b, 1, 0), 0u);
  EXPECT_EQ(Px(b, 2, 0), 0x55555555u);
}

TEST(ZResample, AlphaMapAndOwnAlphaBlendAndStoreAlpha) {
  TZDataBitMap rgba;
  rgba.AllocateDataInMemory(2, 1, 4, dt32bit, false);
  const std::uint8_t px[] = {200, 100, 50, 51, 255, 255, 255, 255};
  std::memcpy(rgba.Rows()[0], px, 8);
  TZDataBitMap alpha;
  alpha.AllocateDataInMemory(2, 1, 1, dt8bit, false);
  // The map says the opposite of the raster's own alpha of 51 and 255, so the result shows which
  // of the two was used.
  alpha.Rows()[0][0] = 255;
  alpha.Rows()[0][1] = 0;
  // The alpha in use ends up in the target's fourth byte: 51 as 0x33, and inverted 255 - 51 = 204
  // as 0xCC. The second pixel's 255 turns into 0 when inverted and leaves the grey target as it
  // was.
  struct {
    TTransparencyMode mode;
    bool map, invert;
    std::uint32_t first, second;
  } cases[] = {
      // a = 51 over a grey 100 target: 200*51/255 + 100*204/255 = 40 + 80
      {tmAlpha32, false, false, 0x33000000u | (10 + 80) << 16 | (20 + 80) << 8 | (40 + 80), 0xFFFFFFFFu},
      {tmAlpha32, false, true, 0xCC000000u | (40 + 20) << 16 | (80 + 20) << 8 | (160 + 20), 0x00646464u},
      {tmAlphaBlend, true, false, 0xFF000000u | 50 << 16 | 100 << 8 | 200, 0x00646464u},
  };
  for (auto& c : cases) {
    TZTransparency t;
    t.SetMode(c.mode);
    t.SetInvertAlpha(c.invert);
    if (c.map) t.SetAlphaMap(&alpha);
    TZBitmap b;
    Target(b, 2, 1, 0x00646464);
    ResampleDataBitmap(&rgba, &b, 0, 0, nullptr, false, &t, sfBox, Whole(rgba), 1.0, 1.0);
    EXPECT_EQ(Px(b, 0, 0), c.first) << int(c.mode) << c.invert;
    EXPECT_EQ(Px(b, 1, 0), c.second) << int(c.mode) << c.invert;
  }
}

TEST(ZResample, ScaledDrawIgnoresAnAlphaMapOfAnotherSize) {
  TZDataBitMap m, small;
  Fill24(m, 40, 40, [](int x, int y) { return std::uint32_t(x * 5 + y * 0x500); });
  // A map of 4 x 4 has no entry for most of the 40 x 40 source pixels, so it must be dropped
  // before the scaled draw looks alpha up. The picture is then the one drawn without settings.
  small.AllocateDataInMemory(4, 4, 1, dt8bit, false);
  TZTransparency t;
  t.SetMode(tmAlphaBlend);
  t.SetAlphaMap(&small);
  auto draw = [&](const TZTransparency* tr) {
    TZBitmap b;
    Target(b, 90, 90, 0x777777);
    ResampleDataBitmap(&m, &b, 0, 0, nullptr, false, tr, sfTriangle, Whole(m), 2.0, 2.0);
    return AllPixels(b);
  };
  EXPECT_EQ(draw(&t), draw(nullptr));
}

TEST(ZResample, RepaintAtTheSameScaleIsABlitUntilDirtyOrModified) {
  TZDataBitMap m;
  Fill24(m, 8, 8, [](int, int) { return 0x102030u; });
  TResampleCache cache(true);
  auto paint = [&] {
    TZBitmap b;
    Target(b, 16, 16, 0);
    ResampleDataBitmap(&m, &b, 0, 0, &cache, false, nullptr, sfStretch, Whole(m), 2.0, 2.0);
    return Px(b, 6, 6) & 0xFFFFFF;
  };
  EXPECT_EQ(paint(), 0x102030u);
  // Writes the pixels behind the cache's back: clearing the modified mark leaves the cache no sign
  // that its picture is out of date.
  auto repaintPixels = [&](std::uint8_t v) {
    for (int y = 0; y < 8; ++y) std::memset(m.Rows()[y], v, 24);
    m.SetModified(false);
  };
  repaintPixels(0x40);
  EXPECT_EQ(paint(), 0x102030u);  // from the cache
  EXPECT_TRUE(cache.Valid);
  // The raster still counts as unmodified here, so this mark alone has to force the new picture.
  cache.Dirty = true;
  EXPECT_EQ(paint(), 0x404040u);
  repaintPixels(0x50);
  // Now the other way round: the cache is not marked dirty, and the raster's own mark must be
  // enough.
  m.SetModified(true);
  EXPECT_EQ(paint(), 0x505050u);
  repaintPixels(0x60);
  TZTransparency t;  // a change of the settings makes it again too
  // Opacity is still at its default of 255, so the settings do not alter the colour; 0x606060
  // appears only because the scaled picture was made again.
  t.SetMode(tmOpacity);
  TZBitmap b;
  Target(b, 16, 16, 0);
  ResampleDataBitmap(&m, &b, 0, 0, &cache, false, &t, sfStretch, Whole(m), 2.0, 2.0);
  EXPECT_EQ(Px(b, 6, 6) & 0xFFFFFF, 0x606060u);
  // Inverted alpha changes the result as well, so it is not taken from the cache.
  TZDataBitMap rgba;
  rgba.AllocateDataInMemory(4, 4, 4, dt32bit, false);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) std::memcpy(rgba.Rows()[y] + 4 * x, "\xFF\xFF\xFF\x00", 4);
  TResampleCache own(true);
  TZTransparency a;
  a.SetMode(tmAlpha32);
  auto over = [&] {
    TZBitmap target;
    Target(target, 8, 8, 0);
    ResampleDataBitmap(&rgba, &target, 0, 0, &own, false, &a, sfStretch, Whole(rgba), 2.0, 2.0);
    return Px(target, 3, 3) & 0xFFFFFF;
  };
  EXPECT_EQ(over(), 0u);  // alpha 0: nothing of the white shows
  // Nothing but the inversion differs from the draw before. Alpha 0 becomes 255, so the white that
  // was hidden now covers the target.
  a.SetInvertAlpha(true);
  EXPECT_EQ(over(), 0xFFFFFFu);
}

TEST(ZResample, ResetEmptiesTheCache) {
  TZDataBitMap m;
  Fill24(m, 8, 8, [](int, int) { return 0u; });
  TResampleCache cache(true);
  EXPECT_EQ(cache.ScaleX, 1.0);
  TZBitmap b;
  Target(b, 16, 16, 0);
  ResampleDataBitmap(&m, &b, 0, 0, &cache, false, nullptr, sfBell, Whole(m), 2.0, 2.0);
  EXPECT_TRUE(cache.Bitmap->Allocated());
  EXPECT_EQ(cache.XCount, 26);  // Round(8 x 2 + 10)
  // The scaled image runs from column 0 to Trunc(8 x 2) = 16 inclusive, hence 17.
  EXPECT_EQ(cache.DstWidth, 17);
  cache.Reset();
  // A reset cache differs from a new one, which starts at scale 1.0.
  EXPECT_EQ(cache.ScaleX, -1.0);
  EXPECT_EQ(cache.XCount, 0);
  EXPECT_FALSE(cache.Bitmap->Allocated());
  EXPECT_EQ(cache.AreaLeft, TResampleCache::EmptyEdge);
  EXPECT_EQ(cache.DstHeight, -1);
  // An unscaled draw resets a given cache.
  ResampleDataBitmap(&m, &b, 0, 0, &cache, false, nullptr, sfBell, Whole(m), 2.0, 2.0);
  // The scaled draw just before has filled the cache, so a count of 0 afterwards can come only
  // from this unscaled one.
  ResampleDataBitmap(&m, &b, 0, 0, &cache, false, nullptr, sfBell, Whole(m), 1.0, 1.0);
  EXPECT_EQ(cache.XCount, 0);
}

TEST(ZResample, BandSplitDoesNotChangeThePixels) {
  TZDataBitMap m;
  std::uint32_t seed = 7;
  // A fixed seed with wrapping unsigned arithmetic gives the same noise in each run, and the shift
  // by 8 leaves 24 bits, one byte for each channel.
  Fill24(m, 97, 83, [&](int, int) { return (seed = seed * 1664525u + 1013904223u) >> 8; });
  TZTransparency t;
  t.SetMode(tmTranspColor | tmOpacity);
  t.SetOpacity(200);
  t.SetTranspColor(0);
  struct {
    TResamplingFilter filter;
    double sx, sy;
    const TZTransparency* t;
  } cases[] = {{sfSpline, 2.5, 3.0, nullptr}, {sfBox, 0.3, 0.45, nullptr}, {sfTriangle, 0.7, 1.6, &t},
               {sfBell, 1.0, 1.0, &t}};
  for (auto& c : cases) {
    std::vector<std::uint32_t> reference;
    for (int workers : {1, 2, 3, 8}) {
      // This is a global that other tests read too, so it goes back to 1 after the loops.
      ResampleWorkers = workers;
      TZBitmap b;
      Target(b, 250, 260, 0x11223344);
      ResampleDataBitmap(&m, &b, 3, 5, nullptr, true, c.t, c.filter, {2, 1, 90, 80}, c.sx, c.sy);
      // The first turn, with one worker, becomes the reference, and the splits into 2, 3 and 8
      // must match it. The vector is declared inside the case loop, so each case gets its own
      // reference.
      if (reference.empty()) reference = AllPixels(b);
      else EXPECT_EQ(AllPixels(b), reference) << int(c.filter) << " workers " << workers;
    }
  }
  ResampleWorkers = 1;
}

// Both passes written out tap by tap from the cache's weights, each rounded
// to bytes as the resampler does; opaque, so the fourth byte stays.
// Draws the whole picture at (0, 0): the scaled image spans columns 0 to
// trunc(width x scale) and the rows likewise.
std::vector<std::uint32_t> TapByTap(const TZDataBitMap& m, const TResampleCache& cache, TZBitmap& b) {
  // The weights must come from a draw of this same raster at these scales, and the last column and
  // row count as part of the image.
  const int right = int(m.DataWidth() * cache.ScaleX), bottom = int(m.DataHeight() * cache.ScaleY);
  // A shift by 10 divides by the full weight of 1024. The clamp is needed because rounded weights
  // can add up to more: 255 x 1034 >> 10 is 257.
  auto shifted = [](std::int64_t sum) { return std::uint32_t(std::clamp<std::int64_t>(sum >> 10, 0, 255)); };
  std::vector<std::uint32_t> src(std::size_t(m.DataWidth()) * m.DataHeight());
  for (int y = 0; y < m.DataHeight(); ++y) ConvertDataRow(m, y, 0, m.DataWidth(), src.data() + std::size_t(y) * m.DataWidth());
  // The vertical pass comes first and its sums are cut to bytes before the horizontal one reads
  // them. Swapping the passes would round at other places and give other pixels.
  for (int v = 0; v < b.Height() && v <= bottom; ++v) {
    const TContributor& yc = cache.YWeights[std::size_t(v)];
    // The column stays black when the row's record has no taps.
    std::vector<std::uint32_t> column(std::size_t(m.DataWidth()), 0);
    for (int j = 0; j < m.DataWidth() && yc.Last >= 0; ++j)
      for (int ch = 0; ch < 4; ++ch) {
        std::int64_t sum = 0;
        for (int k = 0; k <= yc.Last; ++k)
          sum += std::int64_t(yc.Weights[k]) * ((src[std::size_t(yc.First + k) * m.DataWidth() + j] >> (8 * ch)) & 255);
        column[std::size_t(j)] |= shifted(sum) << (8 * ch);
      }
    for (int u = 0; u < b.Width() && u <= right; ++u) {
      const TContributor& xc = cache.XWeights[std::size_t(u)];
      // The target's own fourth byte is carried over, so the caller must fill the target as it was
      // before the draw under test.
      std::uint32_t p = Px(b, u, v) & 0xFF000000u;
      for (int ch = 0; ch < 3; ++ch) {
        std::int64_t sum = 0;
        for (int k = 0; k <= xc.Last; ++k) sum += std::int64_t(xc.Weights[k]) * ((column[std::size_t(xc.First + k)] >> (8 * ch)) & 255);
        p |= shifted(sum) << (8 * ch);
      }
      std::memcpy(b.Rows()[v] + u * 4, &p, 4);
    }
  }
  return AllPixels(b);
}

TEST(ZResample, ScaledDrawEqualsTheTwoPassesTapByTap) {
  std::uint32_t seed = 11;
  auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  TZDataBitMap rgb, indexed, rgba;
  Fill24(rgb, 203, 67, [&](int, int) { return next(); });
  rgba.AllocateDataInMemory(97, 53, 4, dt32bit, true);
  for (int y = 0; y < 53; ++y)
    for (int x = 0; x < 4 * 97; ++x) rgba.Rows()[y][x] = std::uint8_t(next());
  TPalArray pal(256);
  for (auto& e : pal) e = {std::uint8_t(next()), std::uint8_t(next()), std::uint8_t(next()), std::uint8_t(next())};
  indexed.AllocateDataInMemory(61, 47, 1, dt8bit, true, pal);
  for (int y = 0; y < 47; ++y)
    for (int x = 0; x < 61; ++x) indexed.Rows()[y][x] = std::uint8_t(next());
  // Enlargements of one to three taps a side, odd and even counts, and
  // reductions of more than eight taps.
  struct {
    TResamplingFilter filter;
    double sx, sy;
  } cases[] = {{sfBell, 8.0, 8.0}, {sfSpline, 2.5, 3.0}, {sfTriangle, 0.3, 1.7}, {sfBox, 0.05, 0.07},
               {sfHermite, 1.3, 0.6}, {sfStretch, 3.0, 2.0}, {sfBell, 0.45, 0.2}};
  // With and without the 64-byte vectors of the vertical pass and the palette.
  for (bool wide : {true, false})
    for (const TZDataBitMap* m : {&rgb, &indexed, &rgba})
      for (auto& c : cases) {
        // Another global switch: both settings must end in the same bytes.
        ResampleWideVectors = wide;
        TZBitmap b;
        Target(b, 700, 420, 0x7F102030);
        // No bitmap is kept here, but the cache still holds the weights of the draw, which is what
        // the slow way needs.
        TResampleCache cache(false);
        ResampleDataBitmap(const_cast<TZDataBitMap*>(m), &b, 0, 0, &cache, true, nullptr, c.filter, Whole(*m), c.sx, c.sy);
        const std::vector<std::uint32_t> drawn = AllPixels(b);
        // The drawn pixels are already copied out, so the same target can be filled again and
        // serve the slow way with the same fourth byte, 0x7F.
        Target(b, 700, 420, 0x7F102030);
        EXPECT_EQ(drawn, TapByTap(*m, cache, b))
            << int(c.filter) << " " << c.sx << " x " << c.sy << " type " << m->DataType() << " wide " << wide;
      }
  ResampleWideVectors = true;
}

// Opaque draws that take one pixel at the full weight everywhere (nearest,
// box enlargements) copy it: the same pixels as weighing it, on random
// pictures of every colour depth, targets of random fourth bytes, with and
// without the cache's bitmap, on one worker and on several.
TEST(ZResample, PickedPixelsEqualTheWeighedOnes) {
  std::uint32_t seed = 23;
  auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  TPalArray pal(256);
  for (auto& e : pal) e = {std::uint8_t(next()), std::uint8_t(next()), std::uint8_t(next()), std::uint8_t(next())};
  TZDataBitMap indexed, rgb, rgba;
  const int w = 131, h = 77;
  indexed.AllocateDataInMemory(w, h, 1, dt8bit, true, pal);
  rgba.AllocateDataInMemory(w, h, 4, dt32bit, true);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      indexed.Rows()[y][x] = std::uint8_t(next());
      for (int k = 0; k < 4; ++k) rgba.Rows()[y][4 * x + k] = std::uint8_t(next());
    }
  Fill24(rgb, w, h, [&](int, int) { return next(); });
  // The case of 0.7 x 2.0 keeps the nearest pixel, because the box takes over only when both
  // scales are below 1.
  struct {
    TResamplingFilter filter;
    double sx, sy;
  } cases[] = {{sfStretch, 2.0, 2.0}, {sfBox, 2.0, 2.0}, {sfStretch, 3.0, 1.5}, {sfBox, 4.0, 3.0}, {sfStretch, 0.7, 2.0},
               {sfBox, 1.5, 2.5}};
  for (TZDataBitMap* m : {&indexed, &rgb, &rgba})
    for (auto& c : cases)
      for (bool own : {false, true})
        for (int workers : {1, 3}) {
          // Runs one draw with picking on or off. All else is the same in both calls, so a
          // difference can come only from that switch.
          auto draw = [&](bool pick) {
            ResamplePickPixels = pick;
            ResampleWorkers = workers;
            TZBitmap b;
            b.AllocateInMemory(300, 200, pf32bit, false);
            // The seed starts afresh in each call, so both targets hold the same random bytes
            // before the draw, and a fourth byte that one path changes and the other keeps shows
            // up.
            std::uint32_t fill = 99;
            for (int y = 0; y < 200; ++y)
              for (int x = 0; x < 300; ++x) {
                fill = fill * 1664525u + 1013904223u;
                std::memcpy(b.Rows()[y] + x * 4, &fill, 4);
              }
            TResampleCache cache(own);
            ResampleDataBitmap(m, &b, 7, 3, &cache, true, nullptr, c.filter, {2, 1, w - 3, h - 2}, c.sx, c.sy);
            return AllPixels(b);
          };
          const std::vector<std::uint32_t> weighed = draw(false);
          EXPECT_EQ(draw(true), weighed) << int(c.filter) << " " << c.sx << " x " << c.sy << " type " << m->DataType()
                                         << " own " << own << " workers " << workers;
        }
  // Both globals go back to the values other tests start from.
  ResamplePickPixels = true;
  ResampleWorkers = 1;
}

// Reductions of 8-bit pictures sum the indexes' colours straight from the
// rows, in 64-byte vectors where the processor has them; the 24-bit copy of
// the same pixels goes through converted rows. Keyed, blended and premultiplied
// through the cache's bitmap alike, with one run of taps a record and (0.003:
// 167 taps) two.
TEST(ZResample, IndexedReductionDrawsAsItsTrueColourCopy) {
  std::uint32_t seed = 5;
  auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  TPalArray pal(256);
  for (auto& e : pal) e = {std::uint8_t(next()), std::uint8_t(next()), std::uint8_t(next()), std::uint8_t(next())};
  pal[9] = pal[200];  // a key that two indexes give
  TZDataBitMap indexed, rgb;
  const int w = 709, h = 503;
  indexed.AllocateDataInMemory(w, h, 1, dt8bit, true, pal);
  // About a fifth of the pixels get index 9, so the key takes part in many sums; the rest follow a
  // slope with some noise and wrap at 256.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) indexed.Rows()[y][x] = std::uint8_t(next() % 5 == 0 ? 9 : (x * 3 + y + next() % 40));
  // The copy holds the colours without the indexes, and it is drawn along another path. Equal
  // output shows that summing straight from the indexes loses nothing.
  Fill24(rgb, w, h, [&](int x, int y) {
    const TPalEntry& e = pal[indexed.Rows()[y][x]];
    return std::uint32_t(e.Blue) | e.Green << 8 | std::uint32_t(e.Red) << 16;
  });
  TZTransparency keyIndex, keyColour;
  for (TZTransparency* t : {&keyIndex, &keyColour}) {
    t->SetMode(tmTranspColor | tmOpacity);
    t->SetOpacity(170);
  }
  // One raster gets its key as an index and the other as a colour. Pixels of index 9 have the same
  // colour as 200, so they must be left out too, or the two pictures differ.
  keyIndex.SetTranspIndex(200);
  // A key colour has red in its low byte, the reverse of the order Fill24 takes.
  keyColour.SetTranspColor(pal[200].Red | pal[200].Green << 8 | std::uint32_t(pal[200].Blue) << 16);
  struct {
    double sx, sy;
  } scales[] = {{0.05, 0.07}, {0.11, 0.13}, {0.004, 0.003}, {0.3, 0.45}, {0.5, 0.5}, {0.26, 0.34}};
  for (auto& sc : scales)
    for (bool keyed : {false, true})
      for (bool own : {false, true}) {
        auto draw = [&](TZDataBitMap& m, const TZTransparency* t) {
          TZBitmap b;
          Target(b, 120, 90, 0x40506070);
          TResampleCache cache(own);
          ResampleDataBitmap(&m, &b, 2, 1, &cache, true, keyed ? t : nullptr, sfBox, {5, 3, w - 4, h - 2}, sc.sx, sc.sy);
          return AllPixels(b);
        };
        ResampleWorkers = 1;
        // The reference is the true-colour picture drawn on one worker with wide vectors allowed;
        // the indexed picture is then held against it in all four settings.
        const std::vector<std::uint32_t> reference = draw(rgb, &keyColour);
        for (bool wide : {true, false})
          for (int workers : {1, 3}) {
            ResampleWideVectors = wide;
            ResampleWorkers = workers;
            EXPECT_EQ(draw(indexed, &keyIndex), reference)
                << sc.sx << " x " << sc.sy << " keyed " << keyed << " own " << own << " wide " << wide << " workers " << workers;
          }
        // The loop ends with the switch off, so it is turned on again before the next reference is
        // drawn.
        ResampleWideVectors = true;
      }
  ResampleWorkers = 1;
}

// A draw through the cache's bitmap hands each row on to the target as it
// makes it: the same bytes as drawing into a target whose fourth bytes are
// those of the cache's fresh bitmap (0), at offsets that clip the scaled
// image on every side, made anew and taken from the cache.
TEST(ZResample, DrawThroughTheCachesBitmapGivesTheStraightDraw) {
  std::uint32_t seed = 31;
  auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  TZDataBitMap m;
  Fill24(m, 157, 93, [&](int, int) { return next(); });
  struct {
    TResamplingFilter filter;
    double sx, sy;
    // The scaled position that lands on the target's top left corner. With (-7, -5) the image
    // starts at column 7 and row 5, while (300, 200) begins well inside the image of 157 x 8 =
    // 1256 columns.
    int x, y;
  } cases[] = {{sfBell, 8.0, 8.0, 300, 200}, {sfBox, 0.3, 0.4, -7, -5}, {sfSpline, 1.7, 2.2, 40, 60},
               {sfStretch, 3.0, 3.0, 0, 0},  {sfTriangle, 0.7, 0.7, 11, -3}};
  for (auto& c : cases)
    for (int workers : {1, 3}) {
      ResampleWorkers = workers;
      TZBitmap straight;
      Target(straight, 211, 143, 0x00A0B0C0);
      ResampleDataBitmap(&m, &straight, c.x, c.y, nullptr, true, nullptr, c.filter, Whole(m), c.sx, c.sy);
      TResampleCache cache(true);
      // The first turn fills the cache and the second draws from it, each onto a fresh target.
      for (bool again : {false, true}) {
        TZBitmap through;
        Target(through, 211, 143, 0x00A0B0C0);
        ResampleDataBitmap(&m, &through, c.x, c.y, &cache, true, nullptr, c.filter, Whole(m), c.sx, c.sy);
        // Valid is asked for only after the repeated draw.
        EXPECT_TRUE(cache.Valid || !again);
        EXPECT_EQ(AllPixels(through), AllPixels(straight))
            << int(c.filter) << " " << c.sx << " at " << c.x << ", " << c.y << " workers " << workers << " again " << again;
      }
    }
  ResampleWorkers = 1;
}

// 8-bit pictures drawn one to one and converted rows look their palette up
// by byte permutes where the processor has them: each pixel is its palette
// entry, the fourth byte included, over odd widths and offsets.
TEST(ZResample, IndexedBlitGivesEachPixelItsPaletteEntry) {
  std::uint32_t seed = 41;
  auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  TPalArray pal(200);  // indexes past the palette give black
  for (auto& e : pal) e = {std::uint8_t(next()), std::uint8_t(next()), std::uint8_t(next()), std::uint8_t(next())};
  TZDataBitMap m;
  const int w = 203, h = 37;
  m.AllocateDataInMemory(w, h, 1, dt8bit, true, pal);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) m.Rows()[y][x] = std::uint8_t(next());
  // Gives the expected pixel the plain way, one index at a time, with the palette's reserved byte
  // on top and 0 for an index of 200 or more.
  auto entry = [&](int x, int y) {
    const int i = m.Rows()[y][x];
    if (i >= int(pal.size())) return 0u;
    const TPalEntry& e = pal[std::size_t(i)];
    return std::uint32_t(e.Blue) | e.Green << 8 | std::uint32_t(e.Red) << 16 | std::uint32_t(e.Reserved) << 24;
  };
  for (bool wide : {true, false})
    for (TRect r : {Whole(m), TRect{3, 2, 69, 30}, TRect{64, 0, 64 + 127, 5}, TRect{1, 1, 1, 1}}) {
      // The rectangles are 203, 67, 128 and 1 pixels wide, so rows that divide evenly into blocks
      // of 64 are covered as well as rows with a remainder and a single pixel.
      ResampleWideVectors = wide;
      TZBitmap b;
      Target(b, 260, 50, 0x11223344);
      ResampleDataBitmap(&m, &b, -5, -4, nullptr, false, nullptr, sfBell, r, 1.0, 1.0);
      for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 260; ++x) {
          const int u = x - 5, v = y - 4;
          // The source position must lie inside the rectangle, whose edges are inclusive, and
          // inside the raster; anywhere else the fill has to be untouched.
          const bool in = u >= r.Left && u <= r.Right && v >= r.Top && v <= r.Bottom && u < w && v < h;
          ASSERT_EQ(Px(b, x, y), in ? entry(u, v) : 0x11223344u) << x << ", " << y << " wide " << wide;
        }
      std::vector<std::uint32_t> row(std::size_t(r.Right - r.Left + 1));
      // The same lookup through the row converter, which takes a first column and a count where
      // the rectangle has two inclusive edges.
      ConvertDataRow(m, r.Top, r.Left, int(row.size()), row.data());
      for (std::size_t i = 0; i < row.size(); ++i) ASSERT_EQ(row[i], entry(r.Left + int(i), r.Top)) << i;
    }
  ResampleWideVectors = true;
}

TEST(ZResample, BlendTableHoldsTruncatedProducts) {
  SetupAlphaTables(true, false);
  EXPECT_TRUE(AlphaTablesEnabled());
  for (int i = 0; i < 256; ++i)
    for (int j = 0; j < 256; ++j) ASSERT_EQ(BlendTable[i][j], i * j / 255) << i << " " << j;
  EXPECT_EQ(Mul(128, 255), 128);
  // 254 x 254 = 64516, and divided by 255 that is 253.004, cut to 253.
  EXPECT_EQ(Mul(254, 254), 253);
  // Freed middle rows come back with the next transparent draw.
  SetupAlphaTables(false, false);
  EXPECT_FALSE(AlphaTablesEnabled());
  // Rows 0 and 255 are not among the middle rows, so full opacity still works after the freeing:
  // 255 x 77 / 255 = 77.
  EXPECT_EQ(BlendTable[255][77], 77);
  // A freed middle row can still be read but gives 0 instead of 128, so blending with it would
  // turn out black.
  EXPECT_EQ(BlendTable[128][255], 0);
  TZTransparency t;
  t.SetMode(tmOpacity);
  // Choosing a transparent mode is enough to bring the rows back; no draw has taken place yet.
  EXPECT_TRUE(AlphaTablesEnabled());
  EXPECT_EQ(BlendTable[128][255], 128);
}

}  // namespace
