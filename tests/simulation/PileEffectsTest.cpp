/*
 * Checks the hairs drawn over a rendered band, from a single fibre line up to whole pictures
 * shared out among worker threads. The alpha byte of a band pixel names the yarn slot it belongs
 * to, and that slot selects the density and length of its pile. Random choices are drawn into
 * tables first; drawing then reads the tables and a copy of the band, so a picture depends on the
 * tables and not on how the rows are divided. Most tests compare pixels before and after drawing
 * on a synthetic band with a fixed seed.
 */
#include "simulation/PileEffects.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "imaging/DibImage.h"
#include "simulation/BandWorkers.h"
#include "simulation/SimulationBuffers.h"
#include "simulation/SimulationContext.h"

namespace {

std::uint32_t PileAt(const TDibImage& b, int x, int y) { return reinterpret_cast<const std::uint32_t*>(b.GetScanLine(y))[x]; }
void PileSet(TDibImage& b, int x, int y, std::uint32_t v) { reinterpret_cast<std::uint32_t*>(b.GetScanLine(y))[x] = v; }

// Row by row without padding, so pixel (x, y) sits at index y * width + x; several tests index the
// result that way.
std::vector<std::uint32_t> PilePixels(const TDibImage& b) {
  std::vector<std::uint32_t> v;
  for (int y = 0; y < b.GetHeight(); ++y)
    for (int x = 0; x < b.GetWidth(); ++x) v.push_back(PileAt(b, x, y));
  return v;
}

// The generator is held by a shared pointer because std::function may copy the lambda: copies then
// continue one sequence instead of each restarting it. Results run from 0 to n - 1. For n below 1
// the answer is 0, since a distribution from 0 to n - 1 would have its bounds reversed.
std::function<int(int)> PileRandomOf(unsigned seed) {
  auto g = std::make_shared<std::mt19937>(seed);
  return [g](int n) { return n < 1 ? 0 : int(std::uniform_int_distribution<int>(0, n - 1)(*g)); };
}

// Warp colour 2 (slot 2), weft colour 5 (slot 37) and background, each pixel
// its own lightness so that a fibre tells where it sprouted.
std::unique_ptr<TDibImage> PileBand(int w, int h) {
  auto p = std::make_unique<TDibImage>();
  CreateDib32(*p, w, h);
  std::mt19937 g(3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint32_t l = g() % 256, kind = g() % 3;
      const std::uint32_t alpha = kind == 0 ? WarpSlotAlpha(2) : kind == 1 ? WeftSlotAlpha(5) : 0xFF;
      // The low byte carries the random lightness, the middle bytes stay fixed and the top byte
      // holds the slot. With lightness 0x2A on background the pixel is 0xFF60402A.
      PileSet(*p, x, y, 0x00604000u | l | alpha << 24);
    }
  return p;
}

std::unique_ptr<TDibImage> PileCopyOf(const TDibImage& b) {
  auto c = std::make_unique<TDibImage>();
  c->CloneFrom(b);
  return c;
}

}  // namespace

TEST(PileEffects, FibreIsAOnePixelLineWithoutItsEndPoint) {
  TDibImage b;
  CreateDib32(b, 20, 20);
  struct {
    int angle, length;
    std::vector<std::pair<int, int>> set;
  } cases[] = {
      {-90, 4, {{5, 10}, {5, 9}, {5, 8}, {5, 7}}},   // straight up
      {0, 3, {{5, 10}, {6, 10}, {7, 10}}},           // to the right
      {90, 2, {{5, 10}, {5, 11}}},                   // down
      {-45, 3, {{5, 10}, {6, 9}}},                   // Round(3 cos 45) = 2: two pixels
      {-90, 0, {}},                                  // length 0 sets nothing
  };
  for (const auto& c : cases) {
    FillDib(b, 0);
    DrawFibre(b, 5, 10, c.length, c.angle, 0x12345678u);
    // The total and the listed positions work together: every listed pixel must be set and the
    // count must match, so a stray pixel elsewhere fails the case. The colour check also shows
    // that the top byte passed in, 0x12, is replaced by 0xFF.
    int set = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) set += PileAt(b, x, y) != 0;
    EXPECT_EQ(set, int(c.set.size())) << c.angle << " " << c.length;
    for (auto [x, y] : c.set) EXPECT_EQ(PileAt(b, x, y), 0xFF345678u) << c.angle << " " << x << "," << y;
  }
  // Clipped at the picture and to the rows asked for.
  FillDib(b, 0);
  DrawFibre(b, 2, 2, 10, -90, 1);
  EXPECT_EQ(PileAt(b, 2, 0), 0xFF000001u);
  FillDib(b, 0);
  // Length 6 upwards from row 10 would cover rows 10 to 5, but the last two arguments limit
  // drawing to rows 8 to 9, both included. A worker can thus draw its own part of a fibre that
  // starts outside its rows.
  DrawFibre(b, 2, 10, 6, -90, 1, 8, 9);
  EXPECT_EQ(PilePixels(b)[std::size_t(9 * 20 + 2)], 0xFF000001u);
  EXPECT_EQ(PileAt(b, 2, 10), 0u);
  EXPECT_EQ(PileAt(b, 2, 7), 0u);
}

TEST(PileEffects, AnyYarnWithPileLooksAtTheYarnsInUse) {
  TSimulationFabric f;
  f.WarpColourCount = 2;
  f.WeftColourCount = 3;
  EXPECT_FALSE(AnyYarnWithPile(f));
  f.WarpYarns[5].HairDensity = 10;  // beyond the warp colours in use
  EXPECT_FALSE(AnyYarnWithPile(f));
  f.WeftYarns[2].HairDensity = 1;
  EXPECT_TRUE(AnyYarnWithPile(f));
  // The slot table keeps to the same limit. Weft 2 is the last of the 3 colours in use and passes
  // on its density of 1, while warp 5 stays at 0 although its yarn asks for 10.
  const TPileSlots slots = PileSlotsOf(f);
  EXPECT_EQ(slots.Density[WeftSlotAlpha(2)], 1);
  EXPECT_EQ(slots.Density[WarpSlotAlpha(5)], 0);
}

TEST(PileEffects, HairAngleZeroGrowsUprightFibresFromPileYarnsAtTheirDensity) {
  const int w = 300, h = 200;
  auto band = PileBand(w, h);
  const auto source = PilePixels(*band);
  TPileSlots slots;
  slots.Density[WarpSlotAlpha(2)] = 40;  // 40 of 200: a fifth of the pixels
  slots.LengthFactor[WarpSlotAlpha(2)] = 30;
  slots.Density[WeftSlotAlpha(5)] = 0;
  TPileTables t;
  DrawPileTables(t, slots, 0, 23.6, PileRandomOf(4));  // Round(2.36) = 2 px a tenth: lengths 0..59
  for (auto a : t.Angle) EXPECT_EQ(a, -90);
  TBandWorkerPool pool(1);
  TDibImage work;
  CreateDib32(work, w, h);
  ASSERT_TRUE(DrawPile(*band, work, t, 0, pool));
  int changed = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint32_t was = source[std::size_t(y * w + x)], now = PileAt(*band, x, y);
      if (now == was) continue;
      ++changed;
      // A fibre pixel: a warp-2 colour of its own column below it, alpha 255.
      EXPECT_EQ(now >> 24, 0xFFu);
      bool below = false;
      // Upright fibres carry the colour of the pixel they sprout from, so the search runs down the
      // column from the changed pixel itself. The slot alpha is masked out because a fibre is
      // written with 255.
      for (int k = y; k < h && !below; ++k) below = (source[std::size_t(k * w + x)] | 0xFF000000u) == now;
      EXPECT_TRUE(below) << x << "," << y;
    }
  EXPECT_GT(changed, 0);
  // Sprouting share of the warp-2 pixels: density / 200 within bounds.
  TDibImage work2, band2;
  band2.CloneFrom(*PileBand(w, h));
  CreateDib32(work2, w, h);
  TPileSlots one = slots;
  one.LengthFactor[WarpSlotAlpha(2)] = 1;  // lengths 0..1: one pixel at most
  TPileTables t1;
  DrawPileTables(t1, one, 0, 23.6, PileRandomOf(5));
  int eligible = 0, sprouted = 0;
  const auto before = PilePixels(band2);
  ASSERT_TRUE(DrawPile(band2, work2, t1, 0, pool));
  const auto after = PilePixels(band2);
  for (std::size_t i = 0; i < before.size(); ++i) {
    // A fibre of length 1 covers just the pixel it sprouts from, so no neighbour can disturb the
    // count. Even there the pixel changes, because its slot alpha becomes 255.
    if ((before[i] >> 24) != WarpSlotAlpha(2)) continue;
    ++eligible;
    sprouted += after[i] != before[i];
  }
  // Half the sprouting fibres have length 0 and set nothing: about a tenth.
  EXPECT_NEAR(double(sprouted) / eligible, 40.0 / 200 / 2, 0.02);
}

TEST(PileEffects, LengthFactorZeroAndNoDensityChangeNothing) {
  TBandWorkerPool pool(3);
  auto band = PileBand(80, 60);
  const auto before = PilePixels(*band);
  TPileSlots slots;
  slots.Density[WarpSlotAlpha(2)] = 200;  // every pixel sprouts, length 0
  TPileTables t;
  DrawPileTables(t, slots, 180, 40, PileRandomOf(1));
  TDibImage work;
  CreateDib32(work, 80, 60);
  ASSERT_TRUE(DrawPile(*band, work, t, 0, pool));
  EXPECT_EQ(PilePixels(*band), before);
  TAllOverPileTables all;
  DrawAllOverPileTables(all, 20, 0, 3, 180, 40, PileRandomOf(1));  // chance 0
  ASSERT_TRUE(DrawAllOverPile(*band, work, all, false, 0, pool));
  // The flag picks the second way of drawing, the one DrawAllOverPileRaising covers further down;
  // with chance 0 both must leave the band alone.
  ASSERT_TRUE(DrawAllOverPile(*band, work, all, true, 0, pool));
  EXPECT_EQ(PilePixels(*band), before);
  // A work bitmap too small for the copy: nothing done, and said so.
  TDibImage small;
  CreateDib32(small, 10, 10);
  EXPECT_FALSE(DrawPile(*band, small, t, 0, pool));
}

TEST(PileEffects, FibresCrossingSlicesGiveTheSamePictureAtAnyWorkerCount) {
  const int w = 97, h = 61;
  const auto source = PileBand(w, h);
  TPileSlots slots;
  slots.Density[WarpSlotAlpha(2)] = 30;
  slots.LengthFactor[WarpSlotAlpha(2)] = 40;  // fibres up to 39 x 4 pixels: across every slice
  slots.Density[WeftSlotAlpha(5)] = 90;
  slots.LengthFactor[WeftSlotAlpha(5)] = 10;
  TPileTables pile;
  DrawPileTables(pile, slots, 180, 40, PileRandomOf(8));
  TAllOverPileTables all;
  DrawAllOverPileTables(all, 12, 25, 4, 60, 40, PileRandomOf(9));
  std::vector<std::uint32_t> expected[3];
  {
    auto b = PileCopyOf(*source);
    // The reference pictures come from one call over all rows, 0 to h - 1 inclusive, without a
    // pool. Sprouting pixels are read from the untouched source: a drawn fibre sets alpha 255,
    // which would wipe out the slot of the pixel it covers and keep that pixel from sprouting.
    DrawPileRows(*b, *source, pile, 7, 0, h - 1);
    expected[0] = PilePixels(*b);
    b = PileCopyOf(*source);
    DrawAllOverPileRows(*b, *source, all, 7, 0, h - 1);
    expected[1] = PilePixels(*b);
    b = PileCopyOf(*source);
    DrawAllOverPileRaising(*b, *source, all, 7);
    expected[2] = PilePixels(*b);
  }
  // Guards against an empty comparison: if the tables produced no fibres, equal pictures at each
  // thread count would prove nothing.
  for (const auto& e : expected) EXPECT_NE(e, PilePixels(*source));
  // 61 rows is a prime number, so no division into several slices comes out even. Where fibres
  // cross, the last one drawn wins, so the pooled result matches only if the drawing order is kept
  // across slice borders.
  for (int threads : {1, 3, 4, 8}) {
    TBandWorkerPool pool(threads);
    TDibImage work;
    CreateDib32(work, w, h);
    auto b = PileCopyOf(*source);
    ASSERT_TRUE(DrawPile(*b, work, pile, 7, pool));
    EXPECT_EQ(PilePixels(*b), expected[0]) << threads;
    b = PileCopyOf(*source);
    ASSERT_TRUE(DrawAllOverPile(*b, work, all, false, 7, pool));
    EXPECT_EQ(PilePixels(*b), expected[1]) << threads;
    b = PileCopyOf(*source);
    ASSERT_TRUE(DrawAllOverPile(*b, work, all, true, 7, pool));
    EXPECT_EQ(PilePixels(*b), expected[2]) << threads;
  }
}

TEST(PileEffects, AllOverPileSproutsFromEveryYarnPixelNeverTheBackground) {
  const int w = 120, h = 90;
  TDibImage band;
  CreateDib32(band, w, h);
  // Left half a weft yarn, right half background.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) PileSet(band, x, y, x < w / 2 ? 0x00606060u | std::uint32_t(WeftSlotAlpha(1)) << 24 : 0xFF8080FFu);
  TAllOverPileTables t;
  // Chance 200 makes each yarn pixel sprout, so only the drawn length, 0 or 1, decides whether it
  // changes. Without displacement nothing can spill from the yarn half into the background half.
  DrawAllOverPileTables(t, 1, 200, 0, 0, 20, PileRandomOf(2));  // one pixel up at most, no displacement
  TBandWorkerPool pool(2);
  TDibImage work;
  CreateDib32(work, w, h);
  ASSERT_TRUE(DrawAllOverPile(band, work, t, false, 0, pool));
  int fibres = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint32_t v = PileAt(band, x, y);
      if (x >= w / 2) {
        EXPECT_EQ(v, 0xFF8080FFu);
      }
      // Yarn pixels without a fibre keep their slot alpha and the background has another colour,
      // so this value occurs only where a fibre was drawn.
      fibres += v == 0xFF606060u;
    }
  // Lengths 0 or 1: about half the yarn pixels become fibres.
  EXPECT_NEAR(double(fibres) / (w / 2 * h), 0.5, 0.05);
}
