// Whole runs of random fabrics hashed band by band against hashes recorded
// from the renderer before its hot loops were reworked: any pixel that moves
// changes a hash. Fabrics, modes, resolutions, zones, swelling, float
// options, overhang yarns, work bitmaps and thread counts vary.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "SimulationFixture.h"
#include "platform/UserInterface.h"
#include "simulation/BandRenderer.h"
#include "simulation/RenderLayers.h"

namespace {

// Its own generator, so that the cases do not hang on a library's
// distributions.
struct TRandom {
  std::uint64_t s;
  std::uint64_t Next() {
    std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int Int(int lo, int hi) { return lo + int(Next() % std::uint64_t(hi - lo + 1)); }
  bool Chance(int percent) { return Int(0, 99) < percent; }
};

struct THash {
  std::uint64_t h = 1469598103934665603ull;
  void Add(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  void Add(std::int64_t v) { Add(&v, sizeof v); }
};

// A yarn picture with a soft outline: the rows near the edges are partly
// transparent, as scanned yarns are.
std::shared_ptr<TDibImage> RandomYarn(TRandom& r, int w, int h) {
  auto p = std::make_shared<TDibImage>();
  CreateDib32(*p, w, h);
  const int L = r.Int(60, 220), a = r.Int(90, 170), b = r.Int(90, 170);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(p->GetScanLine(y));
    const int edge = std::min(y, h - 1 - y);
    for (int x = 0; x < w; ++x) {
      const int l = std::clamp(L - 8 * std::abs(2 * y - h + 1) / std::max(h, 1) + int(r.Next() % 9) - 4, 0, 255);
      std::uint32_t alpha = 255;
      if (edge == 0 && r.Chance(60)) alpha = std::uint32_t(r.Int(0, 254));
      row[x] = std::uint32_t(l) | std::uint32_t(a) << 8 | std::uint32_t(b) << 16 | alpha << 24;
    }
  }
  return p;
}

// A picture of the sizes drawn height first: the recorded hashes were made
// with that order, and drawing both inside one call's arguments would leave
// the order to the compiler.
std::shared_ptr<TDibImage> RandomYarnOfSize(TRandom& r, int minW, int maxW, int minH, int maxH) {
  const int h = r.Int(minH, maxH);
  const int w = r.Int(minW, maxW);
  return RandomYarn(r, w, h);
}

void RandomYarnRecord(TRandom& r, TParamYarnImage& y, bool overhang) {
  y.Nm = r.Int(8, 60);
  y.Density = 1;
  y.Picture = RandomYarnOfSize(r, 20, 90, 6, 18);
  if (overhang) {
    y.IsSplit = true;
    y.IsVirtual = false;
    y.PicturePart2 = RandomYarnOfSize(r, 20, 90, 2, 6);
    y.PicturePart3 = RandomYarnOfSize(r, 20, 90, 2, 6);
  }
}

struct TCase {
  std::unique_ptr<TFabricDocument> Doc;
  TSimulationSettings Settings;
  TSimulationRequest Request;
};

TCase RandomCase(std::uint64_t seed) {
  TRandom r{seed * 7919 + 17};
  TCase c;
  c.Doc = TwillFabric();
  TFabricDocument& d = *c.Doc;
  const int shafts = r.Int(2, 8), picks = r.Int(2, 12);
  d.ShaftCount = shafts;
  d.PegPlanPicks = picks;
  d.DraftingRepeat = r.Int(2, 16);
  d.DentingRepeat = r.Int(1, 6);
  d.PegPlan.assign(std::size_t(picks), std::vector<std::uint8_t>(std::size_t(shafts)));
  for (auto& row : d.PegPlan)
    for (auto& v : row) v = std::uint8_t(r.Chance(r.Chance(30) ? 80 : 50) ? 1 : 0);
  const bool straight = r.Chance(50);
  for (int i = 0; i < MaxSequenceEntries; ++i) {
    d.Drafting[std::size_t(i)] = std::uint8_t(straight ? i % shafts : (i % d.DraftingRepeat) * 7 % shafts);
    d.Denting[std::size_t(i)] = std::uint8_t(1 + (i % d.DentingRepeat) % 3);
  }
  d.WarpColourCount = r.Int(1, 4);
  d.WeftColourCount = r.Int(1, 4);
  d.WarpRepeat = r.Int(1, 24);
  d.WeftRepeat = r.Int(1, 24);
  for (int i = 0; i < MaxSequenceEntries; ++i) {
    d.WarpSequence[std::size_t(i)] = std::uint8_t((i % d.WarpRepeat) * 5 % d.WarpColourCount);
    d.WeftSequence[std::size_t(i)] = std::uint8_t((i % d.WeftRepeat) * 3 % d.WeftColourCount);
  }
  const bool overhang = r.Chance(20);
  for (int i = 0; i < d.WarpColourCount; ++i)
    RandomYarnRecord(r, d.WarpYarnParams[0][std::size_t(i)], overhang && i == 0);
  for (int i = 0; i < d.WeftColourCount; ++i)
    RandomYarnRecord(r, d.WeftYarnParams[0][std::size_t(i)], overhang && i == d.WeftColourCount - 1);
  d.TotalEnds = r.Int(100, 600);
  d.ReedNumber = r.Int(6, 30);
  d.FinishedWidth = r.Int(60, 160);
  d.WeftDensities.fill(static_cast<long double>(r.Int(8, 40)));

  TSimulationSettings& s = c.Settings;
  s = TestSettings();
  s.NewSimulationMethod = r.Chance(60);
  s.ThreadCount = r.Chance(35) ? 3 : 1;
  s.RandomSeed = std::uint32_t(seed + 1);
  s.SecureMemoryStack = r.Chance(40);
  s.MemoryLimitMB = 1;  // zones whenever the budget applies
  s.Effects.SwellingMode = r.Int(0, 2);
  s.Effects.SwellingFactor = r.Int(2, 6);
  s.Effects.TexturedShortFloats = r.Chance(30);
  s.Effects.TextureActive = r.Chance(20);
  s.Effects.FeltingActive = r.Chance(15);
  s.Background.Colour = r.Chance(70) ? 0xFFFFFF : 0x336699;

  TSimulationRequest& q = c.Request;
  const int modes[] = {0, 0, 1, 4, 11, 12};
  q.Mode = modes[r.Int(0, 5)];
  q.Resolution = q.Mode == 12 ? r.Int(30, 60) : r.Int(50, 150);
  q.YarnSize = r.Int(4, 14);
  q.RoundFloatEnds = r.Chance(70);
  q.Width = r.Int(4, 12);
  q.Height = r.Int(4, 12);
  q.StartEnd = r.Chance(30) ? r.Int(0, 50) : 0;
  q.StartPick = r.Chance(30) ? r.Int(0, 50) : 0;
  const bool large = r.Chance(25);  // zones under the 1 MB budget
  q.ShownWidth = large ? r.Int(400, 700) : r.Int(80, 200);
  q.ShownHeight = large ? r.Int(300, 500) : r.Int(80, 200);
  if (large) s.SecureMemoryStack = true;
  q.ZoomFactor = r.Chance(50) ? 1.0 : 2.0;
  return c;
}

// Hash of every band of the run, with its place; 0 when the run did not finish.
std::uint64_t RunHash(const TCase& c, std::int64_t* pixels = nullptr) {
  THash hash;
  std::int64_t px = 0;
  TScopedScriptedUI ui;
  const auto result =
      SimulateFabric(*c.Doc, c.Settings, PlentyOfMemory(), c.Request, false, [&](TSimulationContext& run) {
        TBandRenderer r(run);
        hash.Add(run.State.TotalWidthPx);
        hash.Add(run.State.TotalHeightPx);
        return r.RenderZones([&](std::int64_t yTop) {
          const TDibImage& band = run.Buffers.BandBitmap;
          hash.Add(yTop);
          hash.Add(band.GetWidth());
          hash.Add(band.GetHeight());
          for (int y = 0; y < band.GetHeight(); ++y) hash.Add(band.GetScanLine(y), std::size_t(band.GetWidth()) * 4);
          px += std::int64_t(band.GetWidth()) * band.GetHeight();
        });
      });
  if (pixels) *pixels = px;
  return result.Completed && !result.SimulationAbort ? hash.h : 0;
}

// Recorded on the renderer as it was before the rework (seed order), and
// again once yarn pictures stretched to a size reached their last column.
const std::uint64_t Recorded[] = {
    0x4f81102a646a531eull, 0x008347ab24f756dcull, 0x12cb7ef529ff4d61ull, 0xb94fb476af813fa5ull, 0x3bf93c2a8288274cull,
    0x57f3f869250d67b3ull, 0x7948d26e93c1ef8bull, 0x0000000000000000ull, 0x0000000000000000ull, 0x695d3210930f7be1ull,
    0x066fe7bf30a11da5ull, 0x3fae1a306b377ed9ull, 0x8482f5e928554837ull, 0x44972590a56a811eull, 0xef21649e43d1f086ull,
    0x0a29a8cba5185a88ull, 0x2d6cc641e5afec15ull, 0xc0fe1fd5f61f049dull, 0x50ff1f2030a41a56ull, 0x586940f4248bace8ull,
    0x2668f51d07910cf4ull, 0xc5fbe184f3ed89f6ull, 0x97e1349114436887ull, 0x71537948fdca1c2dull, 0x8d02117bf4d67187ull,
    0x0000000000000000ull, 0x39f48bcb97668c12ull, 0x828c9217a9d959ccull, 0xeb884a400ff1a49aull, 0xf954f030e0e3b277ull,
    0x4f75424878ed998dull, 0x0000000000000000ull, 0x8717ae176b523a90ull, 0x76800c1536709c64ull, 0x79b7561dae045bb3ull,
    0x992e64f7c66c25a2ull, 0x3a25dd951991e61cull, 0x4f5905e0e198699bull, 0x0000000000000000ull, 0x0000000000000000ull,
    0x9288205cba040847ull, 0x6d7df6ca8a04bb26ull, 0x0ba753746d96fa4bull, 0xab7ad829fd3fc0dbull, 0xc1293b9d377025d0ull,
    0x0000000000000000ull, 0xc4cab555c861bc88ull, 0x2794ba1dee653a94ull,
};

}  // namespace

TEST(SimulationPixelHash, RandomFabricsRenderTheRecordedPixels) {
  TEnglishTexts english;
  constexpr int cases = 48;
  std::string table;
  int mismatches = 0, completed = 0;
  std::int64_t total = 0;
  for (int i = 0; i < cases; ++i) {
    const TCase c = RandomCase(std::uint64_t(i));
    std::int64_t px = 0;
    const std::uint64_t h = RunHash(c, &px);
    total += px;
    if (h) ++completed;
    char line[64];
    std::snprintf(line, sizeof line, "    0x%016llxull,\n", static_cast<unsigned long long>(h));
    table += line;
    const bool recorded = i < int(std::size(Recorded));
    if (!recorded || Recorded[i] != h) ++mismatches;
  }
  EXPECT_EQ(mismatches, 0) << "hashes of this build:\n" << table;
  EXPECT_GE(completed, cases * 3 / 4);
  std::printf("%d of %d runs completed, %lld pixels\n", completed, cases, static_cast<long long>(total));
}

TEST(SimulationPixelHash, ARunRepeatedGivesTheSamePixels) {
  // The second and third runs of a size find the buffers the first one left.
  TEnglishTexts english;
  for (int i : {1, 2, 5}) {
    const TCase c = RandomCase(std::uint64_t(i));
    const std::uint64_t first = RunHash(c);
    EXPECT_EQ(RunHash(c), first) << i;
    EXPECT_EQ(RunHash(c), first) << i;
  }
}

namespace {

// Runs of different widths, dents, pick groups and yarn irregularity, for
// the per-end and per-pick tables that one run leaves to the next.
TCase TableCase(int k) {
  TCase c = RandomCase(std::uint64_t(200 + k));
  TFabricDocument& d = *c.Doc;
  TSimulationRequest& q = c.Request;
  TSimulationSettings& s = c.Settings;
  q.Mode = 0;
  q.ZoomFactor = 1.0;
  s.ThreadCount = 1;
  s.SecureMemoryStack = false;
  const int shown[][2] = {{90, 80}, {700, 220}, {560, 300}, {120, 160}, {420, 120}};
  q.ShownWidth = shown[k][0];
  q.ShownHeight = shown[k][1];
  q.StartEnd = k == 1 ? 7 : 0;
  q.StartPick = k == 1 ? 3 : 0;
  if (k == 1) {
    // Empty dents after some ends, and regulator picks that join their pick's group.
    for (int i = 0; i < MaxSequenceEntries; ++i) d.MissDents[std::size_t(i)] = i % 3 == 2 ? 2 : 0;
    d.RegulatorRepeat = 5;
    const std::uint8_t regulator[] = {0, 1, 1, 0, 0};
    for (int i = 0; i < MaxSequenceEntries; ++i) d.RegulatorSequence[std::size_t(i)] = regulator[i % 5];
  }
  if (k == 2 || k == 4) d.WarpYarnParams[0][0].ReservedValue = 12;
  if (k == 2 || k == 3) d.WeftYarnParams[0][std::size_t(d.WeftColourCount - 1)].ReservedValue = 30;
  if (k == 4) {
    s.FullWidthSimulation = true;
    s.IndependentSelvedges = d.WarpColourCount > 1;
    d.LeftSelvedgeEnds = d.RightSelvedgeEnds = 6;
    for (int i = 0; i < 6; ++i) {
      d.LeftSelvedgeDenting[std::size_t(i)] = d.RightSelvedgeDenting[std::size_t(i)] = std::uint8_t(i / 2 % 2);
      d.LeftSelvedgeColours[std::size_t(i)] = d.RightSelvedgeColours[std::size_t(i)] = 0;
      d.LeftSelvedgeDrafting[std::size_t(i)] = d.RightSelvedgeDrafting[std::size_t(i)] = i % 2;
    }
  }
  return c;
}

// Recorded when every run filled its tables whole (and again as above).
const std::uint64_t RecordedTableCases[] = {0xebdcf07480882a2aull, 0x3774c2d578dfbc44ull, 0x736524dce1650285ull,
                                            0x36ddd548c6874430ull, 0xee4e15e54662aac3ull};

}  // namespace

TEST(SimulationPixelHash, ARunAfterAWiderOrNarrowerOneGivesItsOwnPixels) {
  // Narrow runs after wide ones and the reverse, with and without irregular
  // yarns, each against the pixels of the run on its own.
  TEnglishTexts english;
  std::string table;
  for (int k = 0; k < 5; ++k) {
    char line[64];
    std::snprintf(line, sizeof line, "0x%016llxull, ", static_cast<unsigned long long>(RunHash(TableCase(k))));
    table += line;
  }
  for (int k : {0, 1, 0, 2, 0, 3, 1, 4, 1, 0, 2, 3, 4, 4}) {
    const std::uint64_t h = RunHash(TableCase(k));
    EXPECT_NE(h, 0u) << k;
    EXPECT_EQ(h, RecordedTableCases[k]) << k << "; hashes of this build: " << table;
  }
}

TEST(SimulationPixelHash, AYarnPictureChangedInPlaceBetweenRunsGivesTheNewPixels) {
  // The set-up keeps the pictures it scaled and laid out for the next run;
  // a document picture edited where it stands must not find them.
  TEnglishTexts english;
  TCase c = TableCase(0);
  const std::uint64_t before = RunHash(c);
  TDibImage& picture = *c.Doc->WeftYarnParams[0][0].Picture;
  auto edited = std::make_shared<TDibImage>();
  ASSERT_TRUE(CreateDib32(*edited, picture.GetWidth(), picture.GetHeight()));
  for (int y = 0; y < picture.GetHeight(); ++y) {
    const auto* from = reinterpret_cast<const std::uint32_t*>(picture.GetScanLine(y));
    auto* to = reinterpret_cast<std::uint32_t*>(edited->GetScanLine(y));
    for (int x = 0; x < picture.GetWidth(); ++x) to[x] = from[x] ^ 0x00303030u;
  }
  TCase fresh = TableCase(0);
  fresh.Doc->WeftYarnParams[0][0].Picture = edited;
  const std::uint64_t expected = RunHash(fresh);
  ASSERT_NE(expected, before);
  EXPECT_EQ(RunHash(c), before);
  for (int y = 0; y < picture.GetHeight(); ++y)
    std::memcpy(picture.GetScanLine(y), edited->GetScanLine(y), std::size_t(picture.GetWidth()) * 4);
  EXPECT_EQ(RunHash(c), expected);
}
