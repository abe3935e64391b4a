#include "simulation/TowelLoops.h"

#include <gtest/gtest.h>

#include <set>

#include "SimulationFixture.h"
#include "SimulationTestSupport.h"
#include "simulation/BandRenderer.h"

namespace {

std::function<int(int)> TowelRandom(std::uint32_t seed) {
  auto s = std::make_shared<std::uint32_t>(seed);
  return [s](int n) { return n < 1 ? 0 : int(((*s = *s * 1664525u + 1013904223u) >> 8) % std::uint32_t(n)); };
}

std::shared_ptr<TDibImage> TowelSolid(int w, int h, std::uint32_t v) {
  auto p = std::make_shared<TDibImage>();
  FillSolid(*p, w, h, v);
  return p;
}

}  // namespace

TEST(TowelLoops, EveryHeightColourAndVariantHasASlotOfItsOwn) {
  std::set<int> slots;
  for (int h = 0; h < 16; ++h)
    for (int c = 0; c < 32; ++c)
      for (int v = 0; v < 10; ++v) slots.insert(TTowelLoopBitmaps::Slot(h, c, v));
  EXPECT_EQ(slots.size(), 16u * 32u * 10u);
  EXPECT_EQ(*slots.begin(), 0);
  EXPECT_EQ(*slots.rbegin(), 16 * 32 * 10 - 1);
  for (auto [h, c, v] : {std::tuple{16, 0, 0}, {0, 32, 0}, {0, 0, 10}, {-1, 0, 0}})
    EXPECT_EQ(TTowelLoopBitmaps::Slot(h, c, v), -1);

  TByteSequence heights{0};
  heights[0] = 3, heights[1] = 7, heights[2] = 2, heights[3] = 15;
  EXPECT_EQ(TowelLoopHeightCount(heights, 3), 8);  // entries past the repeat do not count
  EXPECT_EQ(TowelLoopHeightCount(heights, 4), 16);
  EXPECT_EQ(TowelLoopHeightCount(heights, 0), 1);
  heights[0] = 40;
  EXPECT_EQ(TowelLoopHeightCount(heights, 1), 16);
}

TEST(TowelLoops, HighHeightsAndWarpColoursPastSixteenGetLoopsOfTheirOwnAndFreeEmptiesThem) {
  TTowelLoopSource src;
  src.HeightCount = 16;
  src.LoopHeights[12] = 2;  // 2 mm x 2 px a dent x reed 50 / 10: 20 pixels high
  src.LoopHeights[3] = 3;
  src.DentPixels = 2;
  src.ReedNumber = 50;
  src.WarpYarnCount = 32;
  for (int c = 0; c < 32; ++c) src.Colours[std::size_t(c)] = {std::uint8_t(100 + c), std::uint8_t(c), 200};
  TTowelLoopBitmaps cache;
  BuildYarnTextureBitmaps(cache, src, TowelRandom(1));
  for (int c = 0; c < 32; ++c)
    for (int v = 0; v < 10; ++v) {
      const TDibImage* loop = cache.At(12, c, v);
      ASSERT_TRUE(loop) << c << " " << v;
      EXPECT_NE(loop, cache.At(3, c, v));
      EXPECT_EQ(cache.At(11, c, v), nullptr);  // 0 mm: no picture
      // Its own colour: every opaque pixel carries the yarn's a and b bytes.
      int opaque = 0;
      for (int y = 0; y < loop->GetHeight(); ++y)
        for (int x = 0; x < loop->GetWidth(); ++x) {
          const std::uint32_t p = PixelAt(*loop, x, y);
          if (p >> 24 == 0) continue;
          ++opaque;
          EXPECT_EQ((p >> 8) & 0xFFFF, std::uint32_t(c) | 200u << 8);
        }
      EXPECT_GT(opaque, 20);
    }
  // Rim, body and core of the shade delta survive the scattering.
  std::set<std::uint32_t> lightness;
  const TDibImage& one = *cache.At(3, 20, 0);
  for (int y = 0; y < one.GetHeight(); ++y)
    for (int x = 0; x < one.GetWidth(); ++x)
      if (PixelAt(one, x, y) >> 24) lightness.insert(PixelAt(one, x, y) & 0xFF);
  EXPECT_EQ(lightness, (std::set<std::uint32_t>{120 - 45, 120, 120 + 45}));
  FreeYarnTextureBitmaps(cache);
  for (const auto& slot : cache.Slots) EXPECT_FALSE(slot);
}

TEST(TowelLoops, StampBlendsByAlphaAndClipsAtTheBand) {
  TDibImage band;
  FillSolid(band, 4, 3, 0xFF101010u);
  TDibImage loop;
  CreateDib32(loop, 3, 2);
  const std::uint32_t px[2][3] = {{0x00FFFFFFu, 0xFF405060u, 0x80FF0000u}, {0xFF010203u, 0xFF010203u, 0x00000000u}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) PixelRowOf(loop, y)[x] = px[y][x];
  StampTowelLoop(band, loop, -1, 2);  // one column off the left, one row below the band
  EXPECT_EQ(PixelAt(band, 0, 2), 0xFF405060u);
  // Alpha 128 over 16: (255 x 128 + 16 x 127 + 127) / 255 = 136 in the third
  // byte, (16 x 127 + 127) / 255 = 8 in the others.
  EXPECT_EQ(PixelAt(band, 1, 2), 0xFF000000u | 136u << 16 | 0x0808u);
  EXPECT_EQ(PixelAt(band, 2, 2), 0xFF101010u);
  EXPECT_EQ(PixelAt(band, 0, 1), 0xFF101010u);
}

TEST(TowelLoops, LoopsOfFlaggedPicksAreStampedLastPickFirstWithinTwentyPicks) {
  // 4 ends, 30 picks of 3 x 3 pixels; picks 4, 5, 7 and 8 carry loops (4 is
  // more than 20 picks before the band's pick 25); ends 1 and 3 are marked.
  const std::vector<std::vector<std::uint8_t>> weave = {{0, 1}, {1, 0}};
  TTinyRun t(weave, 4, 30, {0, 20, 0, 20}, std::vector<std::uint8_t>(30, 1));
  TSimulationFabric& f = t.run.Fabric;
  f.TowelPickFlagsRepeat = 30;
  f.PileHeightRepeat = 30;
  for (int p : {4, 5, 7, 8}) f.TowelPickFlags[std::size_t(p)] = 1;
  f.PileHeightSequence[7] = 12;  // a height past 9
  ResizeMatrix(f.TowelPileMarks, 1, 2);
  f.TowelPileMarks[0][1] = 1;
  TTowelLoopBitmaps cache;
  // 1 x 7 loops: lightness = height, a byte = colour.
  for (int h : {0, 12})
    for (int c : {0, 20})
      for (int v = 0; v < 10; ++v)
        cache.Slots[std::size_t(TTowelLoopBitmaps::Slot(h, c, v))] =
            TowelSolid(1, 7, 0xFF800000u | std::uint32_t(c) << 8 | std::uint32_t(h + 1));
  TDibImage& band = t.run.Buffers.BandBitmap;
  FillDib(band, 0xFFFFFFFFu);
  DrawTowelLoops(band, cache, t.run, 25, 26, 0);
  // End 1 is 3 px wide at column 3: the 1-pixel loop at 3 + 3 div 2 - 1 div 2 = 4;
  // end 3 at 10. Pick p starts at row 3p; pick 8 is drawn first, pick 5 last.
  const std::uint32_t white = 0xFFFFFFFFu, low = 0xFF801401u, high = 0xFF80140Du;  // colour 20, heights 0 and 12
  for (int y = 0; y < band.GetHeight(); ++y) {
    const std::uint32_t expected = y >= 15 && y < 22 ? low : y >= 22 && y < 28 ? high : y >= 28 && y < 31 ? low : white;
    EXPECT_EQ(PixelAt(band, 4, y), expected) << y;
    EXPECT_EQ(PixelAt(band, 10, y), expected) << y;
    for (int x : {0, 1, 2, 6, 7, 8}) EXPECT_EQ(PixelAt(band, x, y), white) << x << "," << y;  // ends 0 and 2: no mark
  }
}

namespace {

// The twill as a towel: every fourth pick a loop pick of height 0 (3 mm),
// loops on the odd ends, the warp yarn's display colour a = 200.
std::unique_ptr<TFabricDocument> TowelTwill() {
  auto d = TwillFabric();
  d->TowelMode = true;
  d->TowelPickFlagsRepeat = d->TowelPickEndsRepeat = d->PileHeightRepeat = 4;
  for (int i = 0; i < MaxSequenceEntries; i += 4) d->TowelPickFlags[std::size_t(i)] = d->TowelPickEnds[std::size_t(i)] = 1;
  d->PileHeights[0] = 3;
  ResizeMatrix(d->TowelPileMarks, 4, 4);
  d->TowelPileMarks[0][1] = d->TowelPileMarks[0][3] = 1;
  d->WarpYarnParams[0][0].DisplayLab = {90, 200, 60};
  return d;
}

std::vector<std::uint32_t> TowelPicture(const TFabricDocument& doc, int threads) {
  TSimulationSettings s = TestSettings();
  s.ThreadCount = threads;
  std::vector<std::uint32_t> picture;
  const auto result = SimulateFabric(doc, s, PlentyOfMemory(), RepeatRequest(1), false, [&](TSimulationContext& run) {
    TBandRenderer r(run);
    return r.RenderZones([&](std::int64_t) {
      const TDibImage& band = run.Buffers.BandBitmap;
      for (int y = 0; y < band.GetHeight(); ++y)
        for (int x = 0; x < band.GetWidth(); ++x) picture.push_back(PixelAt(band, x, y));
    });
  });
  EXPECT_TRUE(result.Completed);
  return picture;
}

}  // namespace

TEST(TowelLoops, ATowelRunStampsLoopsInTheYarnColourAtAnyWorkerCount) {
  const auto doc = TowelTwill();
  const auto one = TowelPicture(*doc, 1);
  ASSERT_FALSE(one.empty());
  std::size_t loops = 0;
  for (std::uint32_t p : one) loops += (p >> 24) == 0xFF && ((p >> 8) & 0xFF) == 200;
  EXPECT_GT(loops, one.size() / 50);
  EXPECT_EQ(TowelPicture(*doc, 4), one);
  // Without towel mode no loop shows.
  auto flat = TowelTwill();
  flat->TowelMode = false;
  for (std::uint32_t p : TowelPicture(*flat, 1)) EXPECT_FALSE((p >> 24) == 0xFF && ((p >> 8) & 0xFF) == 200);
}
