// Shaded and photo-realistic cards of 2400 hooks by 4000 picks, and the cards
// that read each colour's own weave (every colour compound, 16 colours, two
// warps and two lats: the colour-weave complex card and the colour-shade card
// with half its colours shaded), each beside, in turns, a copy of the card's
// bytes into a buffer touched before: the floor of any generator that writes
// every cell once ("ratio" is ours over it).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "document/DM.h"
#include "document/formats/MecPart.h"
#include "imaging/DibImage.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/JacquardDesign.h"

#include "../support/Beside.h"
#include "CardBenchDesign.h"

namespace {

constexpr int ShadedCardEnds = 2400, ShadedCardPicks = 4000;

std::unique_ptr<TBenchDesign> MakeShadedBench(int kind, int w, int h) {
  auto b = std::make_unique<TBenchDesign>();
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

// The card of a bench design beside a copy of its bytes, in turns.
void RunBesideCopy(benchmark::State& state, TBenchDesign& b) {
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
  RunBesideCopy(state, *MakeTwoWarpDesign(1, ShadedCardEnds / 2, ShadedCardPicks / 2, 16, true));
}
void BM_ColourShadeCompoundCard(benchmark::State& state) {
  RunBesideCopy(state, *MakeTwoWarpDesign(4, ShadedCardEnds / 2, ShadedCardPicks / 2, 16, true));
}

}  // namespace

BENCHMARK(BM_ShadedCard)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK(BM_PhotoCard)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK(BM_ColourWeaveCard)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK(BM_ColourShadeCompoundCard)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK_MAIN();
