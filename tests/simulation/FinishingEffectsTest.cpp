/*
 * Checks the effects laid over a finished band: washing, economic whitening, felting, pressure,
 * shading, crinkle and overprint. The helpers build bands of packed pixels, with lightness in the
 * low byte and the yarn's slot or a background alpha in the top byte, and the tests compare bands
 * before and after an effect. Random tables are drawn from a fixed seed and then passed to the
 * effect, so results repeat. Where an Apply function shares its work over a worker pool, a direct
 * call of the rows routine gives the reference it must match at several thread counts.
 */
#include "simulation/FinishingEffects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "imaging/DibImage.h"
#include "simulation/BandWorkers.h"
#include "simulation/SimulationBuffers.h"

namespace {

// Packs lightness into the low byte, a neutral 0x80 into each of the next two, and the warp slot
// of the colour into the alpha byte.
constexpr std::uint32_t FinishingWarp(std::uint8_t l, int colour = 0) {
  return 0x00808000u | l | (std::uint32_t(WarpSlotAlpha(colour)) << 24);
}
constexpr std::uint32_t FinishingWeft(std::uint8_t l, int colour = 0) {
  return 0x00808000u | l | (std::uint32_t(WeftSlotAlpha(colour)) << 24);
}
// Alpha 255 lies outside the yarn slots and marks background.
constexpr std::uint32_t FinishingBack(std::uint8_t l) { return 0xFF808000u | l; }

std::uint32_t FinishingAt(const TDibImage& b, int x, int y) {
  return reinterpret_cast<const std::uint32_t*>(b.GetScanLine(y))[x];
}
void FinishingSet(TDibImage& b, int x, int y, std::uint32_t v) {
  reinterpret_cast<std::uint32_t*>(b.GetScanLine(y))[x] = v;
}

// A band of mixed pixels: warp and weft of several colours, background.
std::unique_ptr<TDibImage> FinishingBand(int w, int h, std::uint8_t lightness = 0) {
  auto p = std::make_unique<TDibImage>();
  TDibImage& b = *p;
  EXPECT_TRUE(CreateDib32(b, w, h));
  // The fixed seed makes two calls with equal arguments return equal bands; some thread-count
  // tests rely on this to start from the same pixels without copying.
  std::mt19937 g(7);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Random lightness stays at 199 or below, which leaves room for washing to show. Zero asks
      // for random values, so a uniform band of lightness 0 cannot be requested.
      const std::uint8_t l = lightness ? lightness : std::uint8_t(g() % 200);
      const int colour = int(g() % 32);
      const std::uint32_t kinds[3] = {FinishingWarp(l, colour), FinishingWeft(l, colour), FinishingBack(l)};
      FinishingSet(b, x, y, kinds[g() % 3]);
    }
  return p;
}

std::vector<std::uint32_t> FinishingPixels(const TDibImage& b) {
  std::vector<std::uint32_t> v;
  for (int y = 0; y < b.GetHeight(); ++y)
    for (int x = 0; x < b.GetWidth(); ++x) v.push_back(FinishingAt(b, x, y));
  return v;
}

// Returns a source of numbers from 0 to n - 1. The generator is held by shared pointer, so copies
// of the function go on with one sequence instead of each repeating it; n below 1 gives 0, since
// the distribution needs a range that is not empty.
std::function<int(int)> FinishingRandom(unsigned seed) {
  auto g = std::make_shared<std::mt19937>(seed);
  return [g](int n) { return n < 1 ? 0 : int(std::uniform_int_distribution<int>(0, n - 1)(*g)); };
}

// Tells whether a pixel lies in the effect triangle, whose edge goes from 0 at the left column to
// diag at the last. The slope is rounded to single precision and then compared in double, which
// decides pixels right on the edge. With diag 60 and w 50 the slope is about 1.2245, so column 10
// covers rows up to 12; column 0 is outside for any y from 0 up.
bool FinishingInside(std::int64_t y, int x, std::int64_t diag, int w) {
  const float s = float(diag) / float(w - 1);
  return double(y) < double(x) * double(s);
}

}  // namespace

TEST(FinishingEffects, InvariantsChangeNothing) {
  TBandWorkerPool pool(1);
  const TEffectTriangle tri{0, 40};
  TDelavageTable zero, full;
  DrawDelavageTable(zero, 0, FinishingRandom(1));
  DrawDelavageTable(full, 100, FinishingRandom(1));
  TFeltingTables radius0, radius3;
  DrawFeltingTables(radius0, 0, FinishingRandom(2));
  DrawFeltingTables(radius3, 3, FinishingRandom(2));
  TWashableSlots none{};
  struct Case {
    const char* name;
    int width;
    std::uint8_t lightness;
    std::function<void(TDibImage&)> apply;
  };
  // Each case must leave the band as it was. One column is a case of its own because the slope
  // divides by the width less one; lightness 255 has nothing left to lighten.
  const std::vector<Case> cases = {
      {"intensity 0", 30, 0, [&](TDibImage& b) { ApplyDelavageAll(b, zero, tri, pool); }},
      {"one column, washed", 1, 0, [&](TDibImage& b) { ApplyDelavageAll(b, full, tri, pool); }},
      {"one column, economic", 1, 0, [&](TDibImage& b) { ApplyEconomic(b, tri, pool); }},
      {"lightness 255", 30, 255, [&](TDibImage& b) { ApplyDelavageAll(b, full, tri, pool); }},
      {"no washable yarn", 30, 0, [&](TDibImage& b) { ApplyDelavage(b, full, tri, none, pool); }},
      {"felting radius 0", 30, 0, [&](TDibImage& b) {
         TDibImage work;
         CreateDib32(work, b.GetWidth(), b.GetHeight());
         ApplyFeutrage(b, work, radius0, 20, 0, pool);
       }},
      {"felting chance 0", 30, 0, [&](TDibImage& b) {
         TDibImage work;
         CreateDib32(work, b.GetWidth(), b.GetHeight());
         ApplyFeutrage(b, work, radius3, 0, 0, pool);
       }},
  };
  for (const Case& c : cases) {
    // Every case gets a fresh band, so a change made by one cannot hide in the next.
    auto band = FinishingBand(c.width, 20, c.lightness);
    const auto before = FinishingPixels(*band);
    c.apply(*band);
    EXPECT_EQ(FinishingPixels(*band), before) << c.name;
  }
}

TEST(FinishingEffects, WashingLightensOnlyTheTriangleAndWashableYarns) {
  TBandWorkerPool pool(1);
  const int w = 50, h = 30;
  const TEffectTriangle tri{10, 60};  // the band holds picture rows 10..39
  TDelavageTable table;
  DrawDelavageTable(table, 100, FinishingRandom(3));
  // One warp colour and one weft colour are washable, so the per-yarn run has both kinds of yarn
  // and many pixels that must stay.
  TWashableSlots washable{};
  washable[WarpSlotAlpha(3)] = true;
  washable[WeftSlotAlpha(20)] = true;
  for (bool perYarn : {false, true}) {
    auto bandPtr = FinishingBand(w, h);
    TDibImage& band = *bandPtr;
    const auto before = FinishingPixels(band);
    if (perYarn) {
      ApplyDelavage(band, table, tri, washable, pool);
    } else {
      ApplyDelavageAll(band, table, tri, pool);
    }
    int lightened = 0, candidates = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const std::uint32_t b = before[std::size_t(y * w + x)], a = FinishingAt(band, x, y);
        EXPECT_EQ(a & 0xFFFFFF00u, b & 0xFFFFFF00u);  // only the lightness moves
        EXPECT_GE(a & 0xFF, b & 0xFF);
        const bool inside = FinishingInside(tri.ZoneTop + y, x, tri.DiagonalHeight, w);
        // The background test comes before the lookup, so its alpha of 255 is never used as a slot
        // number. Without perYarn the background counts as eligible too.
        const bool eligible = inside && (!perYarn || (b < FirstBackgroundPixel && washable[b >> 24]));
        if (!eligible) {
          EXPECT_EQ(a, b) << perYarn << " " << x << "," << y;
        }
        candidates += eligible;
        lightened += eligible && a != b;
      }
    // Without eligible pixels the share below would prove nothing.
    ASSERT_GT(candidates, 0);
    // Random(255) is 0 once in 255 draws.
    EXPECT_GT(lightened, candidates * 9 / 10) << perYarn;
  }
}

TEST(FinishingEffects, EconomicWhitensTheTriangleWithTheSinglePrecisionSlope) {
  TBandWorkerPool pool(1);
  // Width 4, diagonal 1: s = 1/3 in single precision is a little above 1/3,
  // so row 1 is inside at column 3 (3 s > 1), where double gives 3 s = 1.
  auto bandPtr = FinishingBand(4, 2, 100);
  TDibImage& band = *bandPtr;
  ApplyEconomic(band, {0, 1}, pool);
  EXPECT_EQ(FinishingAt(band, 3, 1), 0xFF8080FFu);
  // 2 x 1/3 is below 1, so column 2 is outside on row 1.
  EXPECT_NE(FinishingAt(band, 2, 1), 0xFF8080FFu);
  EXPECT_NE(FinishingAt(band, 0, 0), 0xFF8080FFu);  // column 0 never
  EXPECT_EQ(FinishingAt(band, 1, 0), 0xFF8080FFu);

  // A taller picture: white exactly on the triangle, whatever ran before.
  auto bigPtr = FinishingBand(37, 25);
  TDibImage& big = *bigPtr;
  const auto before = FinishingPixels(big);
  // The slope is 90 / 36 = 2.5 and the comparison is strict: on picture row 5, column 2 gives
  // exactly 5 and stays outside, column 3 gives 7.5 and turns white.
  ApplyEconomic(big, {5, 90}, pool);
  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < 37; ++x)
      EXPECT_EQ(FinishingAt(big, x, y), FinishingInside(5 + y, x, 90, 37) ? 0xFF8080FFu : before[std::size_t(y * 37 + x)]);
  // The rightmost column is inside on every row of the picture.
  for (int y = 0; y < 25; ++y) EXPECT_EQ(FinishingAt(big, 36, y), 0xFF8080FFu);
}

TEST(FinishingEffects, FeltingMovesTheChanceShareWithinTheRadius) {
  TBandWorkerPool pool(1);
  const int w = 200, h = 100, radius = 4;
  TDibImage band;
  CreateDib32(band, w, h);
  // Every pixel names its own place, so a moved one tells where it came from.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) FinishingSet(band, x, y, std::uint32_t(y * w + x));
  TFeltingTables tables;
  DrawFeltingTables(tables, radius, FinishingRandom(5));
  for (int chance : {5, 20}) {
    // Each chance starts from a fresh copy, because a pixel moved twice could end up further from
    // its origin than one radius.
    TDibImage b2;
    CreateDib32(b2, w, h);
    for (int y = 0; y < h; ++y) std::memcpy(b2.GetScanLine(y), band.GetScanLine(y), std::size_t(w) * 4);
    TDibImage work;
    CreateDib32(work, w, h);
    ASSERT_TRUE(ApplyFeutrage(b2, work, tables, chance, 0, pool));
    int moved = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const std::uint32_t v = FinishingAt(b2, x, y);
        // Value 1234 came from column 1234 % 200 = 34 of row 1234 / 200 = 6.
        const int sx = int(v) % w, sy = int(v) / w;
        EXPECT_LE(std::abs(sx - x), radius);
        EXPECT_LE(std::abs(sy - y), radius);
        moved += (sx != x || sy != y);
      }
    // A pixel that takes a displacement lands on itself about 1 in 64 times
    // (less at the clamped edges).
    const double share = double(moved) / (w * h), expected = chance / 20.0 * (1 - 1.0 / 64);
    EXPECT_NEAR(share, expected, 0.03) << chance;
  }
}

TEST(FinishingEffects, BandDriversMatchTheSingleThreadRoutines) {
  const int w = 123, h = 77;
  const TEffectTriangle tri{31, 300};
  TDelavageTable table;
  DrawDelavageTable(table, 60, FinishingRandom(9));
  TFeltingTables felt;
  DrawFeltingTables(felt, 3, FinishingRandom(9));
  TWashableSlots washable{};
  for (int i = 0; i < 64; i += 3) washable[std::size_t(i)] = true;

  const auto sourcePtr = FinishingBand(w, h);
  const TDibImage& source = *sourcePtr;
  // Makes a fresh copy of the source row by row, so each effect starts from the same pixels.
  const auto copyOf = [&] {
    auto b = std::make_unique<TDibImage>();
    CreateDib32(*b, w, h);
    for (int y = 0; y < h; ++y) std::memcpy(b->GetScanLine(y), source.GetScanLine(y), std::size_t(w) * 4);
    return b;
  };
  // Reference results, in order: per-yarn washing, washing of all pixels, whitening, felting.
  std::vector<std::uint32_t> expected[4];
  {
    auto b = copyOf();
    DelavageRows(*b, table, tri, &washable, 0, h - 1);
    expected[0] = FinishingPixels(*b);
    b = copyOf();
    // A null slot table washes yarn and background alike.
    DelavageRows(*b, table, tri, nullptr, 0, h - 1);
    expected[1] = FinishingPixels(*b);
    b = copyOf();
    EconomicRows(*b, tri, 0, h - 1);
    expected[2] = FinishingPixels(*b);
    b = copyOf();
    const auto work = copyOf();
    // The rows routine is given a second picture already holding the source pixels; ApplyFeutrage
    // below gets one that is only created with the right size, and must still reach the same
    // result.
    FeutrageRows(*b, *work, felt, 11, tri.ZoneTop, 0, h - 1);
    expected[3] = FinishingPixels(*b);
  }
  // An effect that did nothing would agree with itself at any thread count, so the references must
  // differ from the source.
  EXPECT_NE(expected[0], FinishingPixels(source));
  EXPECT_NE(expected[3], FinishingPixels(source));
  // 77 rows divide evenly by neither 3 nor 8, so the workers cannot all get equal shares.
  for (int threads : {1, 3, 8}) {
    TBandWorkerPool pool(threads);
    auto b = copyOf();
    ApplyDelavage(*b, table, tri, washable, pool);
    EXPECT_EQ(FinishingPixels(*b), expected[0]) << threads;
    b = copyOf();
    ApplyDelavageAll(*b, table, tri, pool);
    EXPECT_EQ(FinishingPixels(*b), expected[1]) << threads;
    b = copyOf();
    ApplyEconomic(*b, tri, pool);
    EXPECT_EQ(FinishingPixels(*b), expected[2]) << threads;
    b = copyOf();
    TDibImage work;
    CreateDib32(work, w, h);
    ASSERT_TRUE(ApplyFeutrage(*b, work, felt, 11, tri.ZoneTop, pool));
    EXPECT_EQ(FinishingPixels(*b), expected[3]) << threads;
  }
}

namespace {

// Builds an 8-bit grey picture from a function of column and row; the effects read these levels as
// relief.
std::unique_ptr<TDibImage> FinishingGrey(int w, int h, const std::function<std::uint8_t(int, int)>& level) {
  auto p = std::make_unique<TDibImage>();
  EXPECT_TRUE(p->CreateDib(w, h, 8, BI_RGB, 256));
  p->SetGreyPalette();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p->GetScanLine(y)[x] = level(x, y);
  return p;
}

}  // namespace

TEST(FinishingEffects, PressureAndShadingNeutralLevelsAndMissingPicturesChangeNothing) {
  TBandWorkerPool pool(1);
  // A level equal to the mean moves nothing, so the factors 0.7 and 1.3 and the intensity cannot
  // matter.
  const auto uniform = FinishingGrey(5, 4, [](int, int) { return std::uint8_t(90); });
  const auto neutral = FinishingGrey(7, 3, [](int, int) { return std::uint8_t(170); });
  // An image object without pixels, which must be treated like a null picture.
  TDibImage empty;
  struct Case {
    const char* name;
    std::function<void(TDibImage&)> apply;
  } cases[] = {
      {"pressure at its mean", [&](TDibImage& b) { ApplyPressure(b, {uniform.get(), 90, 0.7, 1.3, 100}, 3, pool); }},
      {"shading at 170", [&](TDibImage& b) { ApplyOmbrage(b, neutral.get(), 100, 3, pool); }},
      {"no pressure picture", [&](TDibImage& b) { ApplyPressure(b, {nullptr, 90, 1, 1, 100}, 3, pool); }},
      {"empty pressure picture", [&](TDibImage& b) { ApplyPressure(b, {&empty, 90, 1, 1, 100}, 3, pool); }},
      {"no texture", [&](TDibImage& b) { ApplyOmbrage(b, nullptr, 100, 3, pool); }},
      {"rows alone, no picture", [&](TDibImage& b) { GreyReliefRows(b, {nullptr, 0, 1, 1, 100}, 3, 0, 9); }},
  };
  for (const Case& c : cases) {
    auto band = FinishingBand(20, 10);
    const auto before = FinishingPixels(*band);
    c.apply(*band);
    EXPECT_EQ(FinishingPixels(*band), before) << c.name;
  }
}

TEST(FinishingEffects, PressurePressesTheWrappedPictureIntoEveryLightness) {
  TBandWorkerPool pool(1);
  // Column x of the picture holds 100 + 60 x, row 1 adds 10: levels 100..230.
  const auto pic = FinishingGrey(3, 2, [](int x, int y) { return std::uint8_t(100 + 60 * x + 10 * y); });
  TDibImage band;
  CreateDib32(band, 7, 2);
  const std::uint32_t kinds[3] = {FinishingWarp(120), FinishingWeft(250), FinishingBack(10)};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 7; ++x) FinishingSet(band, x, y, kinds[(x + y) % 3]);
  // Intensity 50: v = 4100; a level d above the mean moves d x 4100 >> 13.
  ApplyPressure(band, {pic.get(), 200, 1, 1, 50}, 5, pool);  // band row 0 is picture row 5: row 1
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 7; ++x) {
      const std::uint32_t b = kinds[(x + y) % 3];
      // The picture repeats every 3 columns and 2 rows, and the row counts from picture row 5, not
      // from the top of the band.
      const int m = 100 + 60 * (x % 3) + 10 * ((5 + y) % 2);
      // The shift works on the size of the difference and the sign is applied afterwards, so both
      // directions round towards zero. 30 x 4100 >> 13 is 15; shifting the negative product
      // instead would give -16.
      const int d = m > 200 ? ((m - 200) * 4100) >> 13 : -(((200 - m) * 4100) >> 13);
      const int l = std::clamp(int(b & 0xFF) + d, 0, 255);
      EXPECT_EQ(FinishingAt(band, x, y), (b & 0xFFFFFF00u) | std::uint32_t(l)) << x << "," << y;
    }
  // Worked by hand: the weft at 250 over level 170 moves -(30 x 4100 >> 13)
  // = -15; the background at 10 over level 160 moves -20 and stops at 0.
  EXPECT_EQ(FinishingAt(band, 1, 0), FinishingWeft(235));
  EXPECT_EQ(FinishingAt(band, 1, 1), FinishingBack(0));
  // Level 255 over mean 0 at intensity 100 moves 255 x 8200 >> 13 = 255: all white.
  const auto white = FinishingGrey(2, 2, [](int, int) { return std::uint8_t(255); });
  // The band still holds the first result, but a rise of 255 brings even lightness 0 to 255.
  ApplyPressure(band, {white.get(), 0, 1, 1, 100}, 0, pool);
  for (int x = 0; x < 7; ++x) EXPECT_EQ(FinishingAt(band, x, 0) & 0xFF, 255u);
}

TEST(FinishingEffects, PressureAndShadingBandDriversMatchTheRows) {
  const auto pic = FinishingGrey(13, 11, [](int x, int y) { return std::uint8_t((x * 37 + y * 91) % 256); });
  const TGreyRelief relief{pic.get(), 120, 0.37, 1.61, 77};
  // Shading is the same relief with the neutral level as its mean and both factors at 1, so
  // ApplyOmbrage can be checked against the same rows routine.
  const TGreyRelief shading{pic.get(), ShadingNeutralLevel, 1, 1, 40};
  auto expectedPressure = FinishingBand(101, 53);
  auto expectedShading = FinishingBand(101, 53);
  const auto source = FinishingPixels(*expectedPressure);
  GreyReliefRows(*expectedPressure, relief, 17, 0, 52);
  GreyReliefRows(*expectedShading, shading, 17, 0, 52);
  EXPECT_NE(FinishingPixels(*expectedPressure), source);
  for (int threads : {1, 3, 8}) {
    TBandWorkerPool pool(threads);
    auto b = FinishingBand(101, 53);
    ApplyPressure(*b, relief, 17, pool);
    EXPECT_EQ(FinishingPixels(*b), FinishingPixels(*expectedPressure)) << threads;
    b = FinishingBand(101, 53);
    ApplyOmbrage(*b, pic.get(), 40, 17, pool);
    EXPECT_EQ(FinishingPixels(*b), FinishingPixels(*expectedShading)) << threads;
  }
}

TEST(FinishingEffects, CrinkleWavesTheFlaggedYarnsOnlyAndNeverWraps) {
  // Ends 0..5 one a column; colour = end % 3; colour 0 crinkles. Rows of
  // very dark and very light yarn and one of background.
  const int w = 6, h = 40;
  const std::vector<std::uint8_t> endColours = {0, 1, 2, 0, 1, 2};
  const std::vector<std::uint8_t> columnRandom = {10, 40, 0, 0, 0, 0};
  TDibImage band, index;
  CreateDib32(band, w, h);
  CreateDib16(index, w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      reinterpret_cast<std::uint16_t*>(index.GetScanLine(y))[x] = std::uint16_t(x);
      // Lightness 3 and 250 sit close to the ends of the byte: a step of 25 without clamping would
      // turn 3 into 234 or 250 into 19.
      FinishingSet(band, x, y, y == 7 ? FinishingBack(128) : FinishingWarp(y % 2 ? 250 : 3, x % 3));
    }
  const auto before = FinishingPixels(band);
  TCrinkle c;
  c.Colours[0] = true;
  c.Relief = 25;
  c.Undulation = 30;
  // The lists are held by pointer, so they must outlive the settings and their copies.
  c.ColourBytes = &endColours;
  c.ColumnRandom = &columnRandom;
  ApplyCrinkleWarp(band, index, c, 100);
  int waved = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint32_t b = before[std::size_t(y * w + x)], a = FinishingAt(band, x, y);
      EXPECT_EQ(a & 0xFFFFFF00u, b & 0xFFFFFF00u);
      if (y == 7 || x % 3 != 0) {
        EXPECT_EQ(a, b) << x << "," << y;
        continue;
      }
      // A wave of 25 steps: no dark pixel turns light, no light one dark.
      const int l = int(a & 0xFF), l0 = int(b & 0xFF);
      // Relief bounds the swing; a wrapped byte would jump by more than 200.
      EXPECT_LE(std::abs(l - l0), 25) << x << "," << y;
      waved += a != b;
    }
  // Two flagged columns of 39 yarn rows give 78 pixels, of which more than 40 must move.
  EXPECT_GT(waved, h);
  // End 3 lies after two plain ends: a frequency of its own (90 % then 60 %).
  int differ = 0;
  // Both ends started with the same pixels, so a difference can only come from their waves.
  for (int y = 0; y < h; ++y) differ += FinishingAt(band, 0, y) != FinishingAt(band, 3, y);
  EXPECT_GT(differ, h / 4);

  // No flagged colour, or a missing colour list: nothing changes.
  const auto after = FinishingPixels(band);
  TCrinkle off = c;
  off.Colours.fill(false);
  ApplyCrinkleWarp(band, index, off, 100);
  ApplyCrinkleWeft(band, index, off);
  off = c;
  off.ColourBytes = nullptr;
  ApplyCrinkleWarp(band, index, off, 100);
  EXPECT_EQ(FinishingPixels(band), after);
}

TEST(FinishingEffects, CrinkleWeftWavesAlongTheFlaggedPicks) {
  // Pick run index = row; colours 0, 1, 0, 1...; colour 1 crinkles.
  const int w = 60, h = 4;
  const std::vector<std::uint8_t> pickColours = {0, 1, 0, 1};
  const std::vector<std::uint8_t> columnRandom(w, 0);
  TDibImage band, index;
  CreateDib32(band, w, h);
  CreateDib16(index, w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      reinterpret_cast<std::uint16_t*>(index.GetScanLine(y))[x] = std::uint16_t(y);
      FinishingSet(band, x, y, FinishingWeft(128, y % 2));
    }
  TCrinkle c;
  c.Colours[1] = true;
  c.Relief = 20;
  c.Undulation = 10;
  c.ColourBytes = &pickColours;
  c.ColumnRandom = &columnRandom;
  ApplyCrinkleWeft(band, index, c);
  for (int x = 0; x < w; ++x) {
    EXPECT_EQ(FinishingAt(band, x, 0), FinishingWeft(128, 0));
    // With no stripe percentage the wave is sin(x 0.1) x 20, rounded.
    const std::uint32_t l = std::uint32_t(std::nearbyint(std::sin(double(float(x) * 0.1f)) * 20 + 128));
    EXPECT_EQ(FinishingAt(band, x, 1), FinishingWeft(std::uint8_t(l), 1)) << x;
    // The wave depends on the column alone here, so two flagged picks agree.
    EXPECT_EQ(FinishingAt(band, x, 3), FinishingAt(band, x, 1));
  }
}

namespace {

// A 3 x 2 motif: alpha by column 20, 21, 255; L by row 10, 200.
std::unique_ptr<TDibImage> FinishingMotif() {
  auto p = std::make_unique<TDibImage>();
  EXPECT_TRUE(CreateDib32(*p, 3, 2));
  // Alpha 20 and 21 lie on either side of the level where printing starts, and 255 replaces the
  // yarn colour fully.
  const std::uint32_t alphas[3] = {20, 21, 255};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) FinishingSet(*p, x, y, (y ? 200u : 10u) | 0x00305000u | alphas[x] << 24);
  return p;
}

}  // namespace

TEST(FinishingEffects, OverPrintBlendsTheTiledMotifOnTheFlaggedYarns) {
  TBandWorkerPool pool(1);
  const auto motif = FinishingMotif();
  TDibImage band;
  CreateDib32(band, 6, 4);
  // Columns: warp 1, warp 2, weft 1, background, warp 1, warp 1.
  const std::uint32_t kinds[6] = {FinishingWarp(100, 1), FinishingWarp(100, 2), FinishingWeft(100, 1),
                                  FinishingBack(100), FinishingWarp(100, 1), FinishingWarp(100, 1)};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) FinishingSet(band, x, y, kinds[x]);
  TOverPrint o;
  o.Picture = motif.get();
  o.Alpha = 255;
  o.Slots[WarpSlotAlpha(1)] = true;
  o.Slots[WeftSlotAlpha(1)] = true;
  ApplySurimpression(band, o, 1, pool);  // band row 0 is picture row 1: motif row 1
  for (int y = 0; y < 4; ++y) {
    const std::uint32_t l = (1 + y) % 2 ? 200 : 10;
    // Column 0 reads motif alpha 20: never printed.
    EXPECT_EQ(FinishingAt(band, 0, y), kinds[0]) << y;
    EXPECT_EQ(FinishingAt(band, 1, y), kinds[1]) << y;  // slot not flagged
    EXPECT_EQ(FinishingAt(band, 3, y), kinds[3]) << y;  // background
    // Alpha 255 at opacity 255: the motif's own bytes, alpha 0.
    EXPECT_EQ(FinishingAt(band, 2, y), l | 0x00305000u) << y;
    EXPECT_EQ(FinishingAt(band, 5, y), l | 0x00305000u) << y;
    // Alpha 21 at 255: w = 256 x 21 >> 8 = 21, (o 21 + b 234) / 255 rounded.
    const auto mix = [](std::uint32_t m, std::uint32_t b) { return (m * 21 + b * 234 + 127) / 255; };
    EXPECT_EQ(FinishingAt(band, 4, y), mix(l, 100) | mix(0x50, 0x80) << 8 | mix(0x30, 0x80) << 16) << y;
  }
  // In towel mode every pixel takes the motif, the background too.
  o.TowelMode = true;
  // With every slot cleared, only towel mode can let the motif through.
  o.Slots.fill(false);
  FinishingSet(band, 5, 0, FinishingBack(100));
  ApplySurimpression(band, o, 0, pool);
  EXPECT_EQ(FinishingAt(band, 5, 0), 10u | 0x00305000u);
}

TEST(FinishingEffects, OverPrintInvariantsAndBandDriver) {
  TBandWorkerPool one(1);
  TDibImage faint;
  CreateDib32(faint, 4, 4);
  FillDib(faint, 0x14FFFFFFu);  // alpha 20 everywhere
  TOverPrint o;
  o.Alpha = 255;
  // All slots are flagged, so only the faint alpha or the missing picture can keep the band
  // unchanged.
  o.Slots.fill(true);
  const auto before = FinishingPixels(*FinishingBand(40, 20));
  for (const TDibImage* picture : {static_cast<const TDibImage*>(&faint), static_cast<const TDibImage*>(nullptr)}) {
    auto band = FinishingBand(40, 20);
    o.Picture = picture;
    ApplySurimpression(*band, o, 0, one);
    // The rows routine runs on the band the driver has just left, and neither may change it.
    SurimpressionRows(*band, o, 0, 0, 19);
    EXPECT_EQ(FinishingPixels(*band), before);
  }
  // A scaled, wrapped motif: the same at 1, 3 and 4 workers.
  TDibImage motif;
  CreateDib32(motif, 17, 13);
  std::mt19937 g(4);
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 17; ++x) FinishingSet(motif, x, y, std::uint32_t(g()));
  o.Picture = &motif;
  o.Alpha = 180;
  o.ScaleX = 0.37;
  o.ScaleY = 1.7;
  // Leaves only odd slots flagged, so printed and untouched yarn are mixed.
  for (int i = 0; i < 64; i += 2) o.Slots[std::size_t(i)] = false;
  auto expected = FinishingBand(101, 53);
  SurimpressionRows(*expected, o, 29, 0, 52);
  EXPECT_NE(FinishingPixels(*expected), FinishingPixels(*FinishingBand(101, 53)));
  for (int threads : {1, 3, 4}) {
    TBandWorkerPool pool(threads);
    auto b = FinishingBand(101, 53);
    ApplySurimpression(*b, o, 29, pool);
    EXPECT_EQ(FinishingPixels(*b), FinishingPixels(*expected)) << threads;
  }
}

TEST(FinishingEffects, WholeFabricWashingWalksTheTableAsThePerYarnModeDoes) {
  // Yarn pixels only and every slot washable: both modes take the same
  // values, also on rows whose cursor runs over the end of the table.
  TBandWorkerPool pool(1);
  const int w = 5000, h = 40;
  TDibImage a, b;
  CreateDib32(a, w, h);
  // Weft pixels alone fill the band: ApplyDelavageAll washes background too and ApplyDelavage does
  // not, so background would make the two differ.
  std::mt19937 g(12);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) FinishingSet(a, x, y, FinishingWeft(std::uint8_t(g() % 256), int(g() % 32)));
  b.CloneFrom(a);
  TDelavageTable table;
  DrawDelavageTable(table, 80, FinishingRandom(13));
  TWashableSlots all;
  all.fill(true);
  const TEffectTriangle tri{0, 1};  // all but column 0 inside
  ApplyDelavageAll(a, table, tri, pool);
  ApplyDelavage(b, table, tri, all, pool);
  EXPECT_EQ(FinishingPixels(a), FinishingPixels(b));
}
