// Shaded and photo-realistic cards of 2400 hooks by 4000 picks, and the cards
// that read each colour's own weave (every colour compound, 16 colours, two
// warps and two lats: the colour-weave complex card and the colour-shade card
// with half its colours shaded), each beside, in turns, a copy of the card's
// bytes into a buffer touched before: the floor of any generator that writes
// every cell once ("ratio" is ours over it).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "document/DM.h"
#include "document/formats/MecPart.h"
#include "imaging/DibImage.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/JacquardDesign.h"

#include "../support/Beside.h"

namespace {

constexpr int ShadedCardEnds = 2400, ShadedCardPicks = 4000;

struct TShadedBench {
  std::unique_ptr<TDM> Dm = std::make_unique<TDM>(std::make_unique<TFabricDocument>(1));
  std::unique_ptr<TJacquardDesign> Design = std::make_unique<TJacquardDesign>(*Dm);
};

std::unique_ptr<TShadedBench> MakeShadedBench(int kind, int w, int h) {
  auto b = std::make_unique<TShadedBench>();
  auto& d = b->Dm->Doc();
  d.JacquardMode = true;
  d.JacquardFabricKind = kind;
  d.DesignColourCount = 1;
  auto design = std::make_shared<TZDataBitMap>();
  const TPixelFormat pf = kind == 3 ? pf24bit : pf8bit;
  TPalArray grey(256);
  for (int i = 0; i < 256; ++i) grey[std::size_t(i)] = TPalEntry{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
  design->AllocateInMemory(w, h, pf, false, pf == pf8bit ? grey : TPalArray{});
  const int bpp = pf == pf8bit ? 1 : 3;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * bpp; ++x) design->Rows()[std::size_t(y)][x] = std::uint8_t((x * 3 + y * 5) & 255);
  d.DesignImage = design;
  auto strip = std::make_shared<TZDataBitMap>();
  strip->AllocateInMemory(12, h, pf8bit, false, grey);
  strip->FillBytes(255);
  for (int r = 0; r < h; ++r) {
    strip->SetByte(0, r, 200);
    strip->SetByte(10, r, 230);
    strip->SetByte(11, r, 230);
  }
  d.DesignPickStrip = strip;
  d.LatTable = BuildLatTable(d.DesignPickStrip.get());
  auto weave = std::make_shared<TDibImage>();
  weave->CreateDib(8, 8, 8, BI_RGB, 256);
  weave->SetGreyPalette();
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) weave->SetByte(x, y, (x * 3) % 8 == y ? 0 : 255);
  d.JacquardCellWeaves[0][0][0] = weave;
  b->Design->CardOptions.Irregular = false;
  return b;
}

// Every colour compound: a 16-colour design of blobs over two warps and two
// lats, its weaves 4 to 12 cells a side; kind 4 takes a separated layer, half
// its colours shaded.
std::unique_ptr<TShadedBench> MakeColourWeaveBench(int kind, int ends, int lines) {
  auto b = std::make_unique<TShadedBench>();
  auto& d = b->Dm->Doc();
  constexpr int colours = 16;
  d.JacquardMode = true;
  d.JacquardFabricKind = kind;
  d.JacquardWarpLayers = d.JacquardWeftLayers = 2;
  d.DesignColourCount = colours;
  auto map = [](int w, int h, int entries, std::uint8_t fill) {
    auto m = std::make_shared<TZDataBitMap>();
    m->AllocateInMemory(w, h, pf8bit, false, TPalArray(std::size_t(entries)));
    m->FillBytes(fill);
    return m;
  };
  d.DesignImage = map(ends, lines, colours, 0);
  for (int y = 0; y < lines; ++y)
    for (int x = 0; x < ends; ++x) d.DesignImage->SetByte(x, y, std::uint8_t(((x / 24) * 7 + (y / 40) * 3) % colours));
  d.DesignPickStrip = map(12, lines, 256, 255);
  for (int r = 0; r < lines; ++r) {
    d.DesignPickStrip->SetByte(0, r, 200);
    d.DesignPickStrip->SetByte(1, r, 201);
    d.DesignPickStrip->SetByte(10, r, 230);
    d.DesignPickStrip->SetByte(11, r, 230);
  }
  d.DesignEndStrip = map(ends, 10, 256, 255);
  for (int e = 0; e < ends; ++e) {
    d.DesignEndStrip->SetByte(e, 0, 100);
    d.DesignEndStrip->SetByte(e, 1, 101);
  }
  d.LatTable = BuildLatTable(d.DesignPickStrip.get());
  std::mt19937 rng(11);
  for (int c = 0; c < colours; ++c) {
    d.CompoundWeaveColours[std::size_t(c)] = true;
    auto w = std::make_shared<TDibImage>();
    const int ww = 4 + int(rng() % 9), wh = 4 + int(rng() % 9);
    w->CreateDib(ww, wh, 8, BI_RGB, 256);
    for (int y = 0; y < wh; ++y)
      for (int x = 0; x < ww; ++x) w->SetByte(x, y, rng() % 2 ? 255 : 0);
    d.JacquardCellWeaves[std::size_t(c)][0][0] = w;
    d.LisageShadeMarks[std::size_t(c)][0][0] = c % 2;
  }
  if (kind == 4) {
    d.SeparationPalette.assign(std::size_t(colours), TRGBQuad{});
    d.SeparationPixels.assign(std::size_t(ends), std::vector<std::uint16_t>(std::size_t(lines)));
    for (int x = 0; x < ends; ++x)
      for (int y = 0; y < lines; ++y)
        d.SeparationPixels[std::size_t(x)][std::size_t(y)] =
            std::uint16_t(((x * 5 + y * 3) % 256) << 8 | d.DesignImage->GetByte(x, y));
  }
  b->Design->CardOptions.Irregular = false;
  b->Design->StepProgress = [](std::int64_t, std::int64_t) {};
  return b;
}

// The card of a bench design beside a copy of its bytes, in turns.
void RunBesideCopy(benchmark::State& state, TShadedBench& b) {
  auto generate = [&] {
    b.Design->GenerateCarton(false, true);
    benchmark::DoNotOptimize(b.Dm->Doc().FinalWeaveMap->Row0());
  };
  generate();
  const auto& card = *b.Dm->Doc().FinalWeaveMap;
  if (!card.Allocated()) {
    state.SkipWithError("no card");
    return;
  }
  const std::size_t bytes = std::size_t(card.Width()) * std::size_t(card.Height());
  std::vector<std::uint8_t> from(bytes, CardWeftUp), to(bytes, 1);  // both touched before the timing
  bench::RunBeside(state, "copy", generate, [&] {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  });
  state.counters["ns_cell"] = state.counters["ours_ms"] * 1e6 / double(bytes);
}

void BM_ShadedCard(benchmark::State& state) { RunBesideCopy(state, *MakeShadedBench(2, ShadedCardEnds, ShadedCardPicks)); }
void BM_PhotoCard(benchmark::State& state) { RunBesideCopy(state, *MakeShadedBench(3, ShadedCardEnds / 2, ShadedCardPicks / 3)); }
// 2400 hooks by 4000 picks: 1200 design ends of two warps, 2000 lines of two lats.
void BM_ColourWeaveCard(benchmark::State& state) {
  RunBesideCopy(state, *MakeColourWeaveBench(1, ShadedCardEnds / 2, ShadedCardPicks / 2));
}
void BM_ColourShadeCompoundCard(benchmark::State& state) {
  RunBesideCopy(state, *MakeColourWeaveBench(4, ShadedCardEnds / 2, ShadedCardPicks / 2));
}

}  // namespace

BENCHMARK(BM_ShadedCard)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK(BM_PhotoCard)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK(BM_ColourWeaveCard)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK(BM_ColourShadeCompoundCard)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK_MAIN();
