// A complex card of 2688 hooks by 10000 picks (1344 design ends of two warps,
// 5000 design lines of two lats) at 16 and 64 design colours: the one-pass
// generation against the literal per-colour layer, which costs colours x
// cells, and against a memset of the card's bytes, the floor of any
// generator that touches every cell once. The same for a colour-shade card
// of 2400 hooks by 4000 picks, none of its colours compound and half their
// cell weaves shaded.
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
#include "platform/UserInterface.h"

namespace {

constexpr int DesignEnds = 1344, DesignLines = 5000;
constexpr int ShadeEnds = 1200, ShadeLines = 2000;

std::shared_ptr<TZDataBitMap> BenchMap(int w, int h, int colours, std::uint8_t fill) {
  auto m = std::make_shared<TZDataBitMap>();
  m->AllocateInMemory(w, h, pf8bit, false, TPalArray(std::size_t(colours)));
  m->FillBytes(fill);
  return m;
}

struct TBenchDesign {
  std::unique_ptr<TDM> Dm = std::make_unique<TDM>(std::make_unique<TFabricDocument>(1));
  std::unique_ptr<TJacquardDesign> Design = std::make_unique<TJacquardDesign>(*Dm);
};

std::unique_ptr<TBenchDesign> MakeDesign(int colours, bool colourShade = false) {
  const int DesignEnds = colourShade ? ShadeEnds : ::DesignEnds, DesignLines = colourShade ? ShadeLines : ::DesignLines;
  auto b = std::make_unique<TBenchDesign>();
  auto& d = b->Dm->Doc();
  std::mt19937 rng(5);
  d.JacquardMode = true;
  d.JacquardFabricKind = colourShade ? 4 : 1;
  d.JacquardWarpLayers = d.JacquardWeftLayers = 2;
  d.DesignColourCount = colours;
  d.DesignImage = BenchMap(DesignEnds, DesignLines, colours, 0);
  // Blobs of colour, as a point paper has them.
  for (int y = 0; y < DesignLines; ++y)
    for (int x = 0; x < DesignEnds; ++x) d.DesignImage->SetByte(x, y, std::uint8_t(((x / 24) * 7 + (y / 40) * 3) % colours));
  d.DesignPickStrip = BenchMap(12, DesignLines, 256, 255);
  for (int r = 0; r < DesignLines; ++r) {
    d.DesignPickStrip->SetByte(0, r, 200);
    d.DesignPickStrip->SetByte(1, r, r % 2 ? 201 : 200);  // not uniform: alternate lines differ
    d.DesignPickStrip->SetByte(10, r, 230);
    d.DesignPickStrip->SetByte(11, r, 230);
  }
  d.DesignEndStrip = BenchMap(DesignEnds, 10, 256, 255);
  for (int e = 0; e < DesignEnds; ++e) {
    d.DesignEndStrip->SetByte(e, 0, 100);
    d.DesignEndStrip->SetByte(e, 1, 101);
  }
  d.LatTable = BuildLatTable(d.DesignPickStrip.get());
  if (colourShade) {
    d.SeparationPalette.assign(std::size_t(colours), TRGBQuad{});
    d.SeparationPixels.assign(std::size_t(DesignEnds), std::vector<std::uint16_t>(std::size_t(DesignLines)));
    for (int x = 0; x < DesignEnds; ++x)
      for (int y = 0; y < DesignLines; ++y)
        d.SeparationPixels[std::size_t(x)][std::size_t(y)] =
            std::uint16_t(((x * 5 + y * 3) % 256) << 8 | d.DesignImage->GetByte(x, y));
  }
  for (int c = 0; c < colours; ++c)
    for (int m = 0; m < 2; ++m)
      for (int s = 0; s < 2; ++s) {
        auto w = std::make_shared<TDibImage>();
        const int ww = 4 + int(rng() % 9), wh = 4 + int(rng() % 9);
        w->CreateDib(ww, wh, 8, BI_RGB, 256);
        for (int y = 0; y < wh; ++y)
          for (int x = 0; x < ww; ++x) w->SetByte(x, y, rng() % 2 ? 255 : 0);
        d.JacquardCellWeaves[std::size_t(c)][std::size_t(m)][std::size_t(s)] = std::move(w);
        if (colourShade) d.LisageShadeMarks[std::size_t(c)][std::size_t(m)][std::size_t(s)] = (m + s) % 2;
      }
  b->Design->CardOptions.Irregular = false;
  b->Design->StepProgress = [](std::int64_t, std::int64_t) {};
  return b;
}

void RunGeneration(benchmark::State& state, bool literal, bool colourShade = false) {
  const int colours = int(state.range(0));
  auto b = MakeDesign(colours, colourShade);
  const int DesignEnds = colourShade ? ShadeEnds : ::DesignEnds, DesignLines = colourShade ? ShadeLines : ::DesignLines;
  b->Design->UseLiteralComplexPath = literal;
  for (auto _ : state) {
    b->Design->GenerateCarton(false, true);
    benchmark::DoNotOptimize(b->Dm->Doc().FinalWeaveMap->Row0());
  }
  const auto& card = *b->Dm->Doc().FinalWeaveMap;
  if (card.Width() != 2 * DesignEnds || card.Height() != 2 * DesignLines) state.SkipWithError("no card");
  state.SetItemsProcessed(std::int64_t(state.iterations()) * card.Width() * card.Height());
}

void BM_ComplexCardOnePass(benchmark::State& state) { RunGeneration(state, false); }
void BM_ComplexCardLiteral(benchmark::State& state) { RunGeneration(state, true); }
void BM_ColourShadeCardOnePass(benchmark::State& state) { RunGeneration(state, false, true); }
void BM_ColourShadeCardLiteral(benchmark::State& state) { RunGeneration(state, true, true); }

void BM_MemsetCardBytes(benchmark::State& state) {
  std::vector<std::uint8_t> card(std::size_t(2 * DesignEnds) * 2 * DesignLines);
  for (auto _ : state) {
    std::memset(card.data(), CardWeftUp, card.size());
    benchmark::DoNotOptimize(card.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(card.size()));
}

}  // namespace

BENCHMARK(BM_ComplexCardOnePass)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComplexCardLiteral)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ColourShadeCardOnePass)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColourShadeCardLiteral)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MemsetCardBytes)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
