#include "simulation/FinishingEffects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "imaging/DibImage.h"
#include "simulation/BandWorkers.h"
#include "simulation/SimulationBuffers.h"

namespace {

constexpr std::uint32_t FinishingWarp(std::uint8_t l, int colour = 0) {
  return 0x00808000u | l | (std::uint32_t(WarpSlotAlpha(colour)) << 24);
}
constexpr std::uint32_t FinishingWeft(std::uint8_t l, int colour = 0) {
  return 0x00808000u | l | (std::uint32_t(WeftSlotAlpha(colour)) << 24);
}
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
  std::mt19937 g(7);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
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

std::function<int(int)> FinishingRandom(unsigned seed) {
  auto g = std::make_shared<std::mt19937>(seed);
  return [g](int n) { return n < 1 ? 0 : int(std::uniform_int_distribution<int>(0, n - 1)(*g)); };
}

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
        const bool eligible = inside && (!perYarn || (b < FirstBackgroundPixel && washable[b >> 24]));
        if (!eligible) {
          EXPECT_EQ(a, b) << perYarn << " " << x << "," << y;
        }
        candidates += eligible;
        lightened += eligible && a != b;
      }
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
  EXPECT_NE(FinishingAt(band, 2, 1), 0xFF8080FFu);
  EXPECT_NE(FinishingAt(band, 0, 0), 0xFF8080FFu);  // column 0 never
  EXPECT_EQ(FinishingAt(band, 1, 0), 0xFF8080FFu);

  // A taller picture: white exactly on the triangle, whatever ran before.
  auto bigPtr = FinishingBand(37, 25);
  TDibImage& big = *bigPtr;
  const auto before = FinishingPixels(big);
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
    TDibImage b2;
    CreateDib32(b2, w, h);
    for (int y = 0; y < h; ++y) std::memcpy(b2.GetScanLine(y), band.GetScanLine(y), std::size_t(w) * 4);
    TDibImage work;
    CreateDib32(work, w, h);
    ASSERT_TRUE(ApplyFeutrage(b2, work, tables, chance, 0, pool));
    int moved = 0, taken = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const std::uint32_t v = FinishingAt(b2, x, y);
        const int sx = int(v) % w, sy = int(v) / w;
        EXPECT_LE(std::abs(sx - x), radius);
        EXPECT_LE(std::abs(sy - y), radius);
        moved += (sx != x || sy != y);
        taken += v != std::uint32_t(y * w + x);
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
  const auto copyOf = [&] {
    auto b = std::make_unique<TDibImage>();
    CreateDib32(*b, w, h);
    for (int y = 0; y < h; ++y) std::memcpy(b->GetScanLine(y), source.GetScanLine(y), std::size_t(w) * 4);
    return b;
  };
  std::vector<std::uint32_t> expected[4];
  {
    auto b = copyOf();
    DelavageRows(*b, table, tri, &washable, 0, h - 1);
    expected[0] = FinishingPixels(*b);
    b = copyOf();
    DelavageRows(*b, table, tri, nullptr, 0, h - 1);
    expected[1] = FinishingPixels(*b);
    b = copyOf();
    EconomicRows(*b, tri, 0, h - 1);
    expected[2] = FinishingPixels(*b);
    b = copyOf();
    const auto work = copyOf();
    FeutrageRows(*b, *work, felt, 11, tri.ZoneTop, 0, h - 1);
    expected[3] = FinishingPixels(*b);
  }
  EXPECT_NE(expected[0], FinishingPixels(source));
  EXPECT_NE(expected[3], FinishingPixels(source));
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
