// A complex card of 5376 hooks by 10000 picks (2688 design ends of two warps,
// 5000 design lines of two lats) at 16 and 64 design colours, and a damask
// card of 5376 ends by 10000 lines: the generation on 1 and on 8 threads
// beside, in turns, a copy of the card's bytes into a buffer touched before
// (the floor of any generator that writes every cell once; "ratio" is ours
// over it), beside the floor of writing the card's and the preview's bytes
// on the same threads ("write_floor_ms", "over_floor"), and, on 8, beside
// itself on one thread ("speedup_over_1"; "floor_speedup" is the floor's,
// "compute_speedup" that of arithmetic alone, the machine's ceiling). The
// literal per-colour layer, which costs colours x cells, apart. The same
// for a colour-shade card of 2400 hooks by 4000 picks, none of its colours
// compound and half their cell weaves shaded.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "document/DM.h"
#include "document/formats/MecPart.h"
#include "imaging/DibImage.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/JacquardDesign.h"
#include "platform/BandRunner.h"
#include "platform/UserInterface.h"

#include "../support/Beside.h"
#include "../support/Threads.h"
#include "CardBenchDesign.h"

namespace {

constexpr int DesignEnds = 2688, DesignLines = 5000;
constexpr int DamaskEnds = 5376, DamaskLines = 10000;
constexpr int ShadeEnds = 1200, ShadeLines = 2000;

std::unique_ptr<TBenchDesign> MakeDesign(int colours, bool colourShade = false) {
  return MakeTwoWarpDesign(colourShade ? 4 : 1, colourShade ? ShadeEnds : DesignEnds, colourShade ? ShadeLines : DesignLines,
                           colours, false);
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

// A damask design of 16 colours, one weave of 4 to 12 cells a side each.
std::unique_ptr<TBenchDesign> MakeDamask(int colours) {
  auto b = std::make_unique<TBenchDesign>();
  auto& d = b->Dm->Doc();
  std::mt19937 rng(7);
  d.JacquardMode = true;
  d.JacquardFabricKind = 0;
  d.JacquardWarpLayers = d.JacquardWeftLayers = 1;
  d.DesignColourCount = colours;
  d.DesignImage = BlobDesign(DamaskEnds, DamaskLines, colours);
  d.DesignPickStrip = BenchMap(12, DamaskLines, 256, 255);
  for (int r = 0; r < DamaskLines; ++r) d.DesignPickStrip->SetByte(0, r, 200);
  for (int c = 0; c < colours; ++c) d.JacquardCellWeaves[std::size_t(c)][0][0] = RandomWeave(rng);
  b->Design->CardOptions.Irregular = false;
  b->Design->StepProgress = [](std::int64_t, std::int64_t) {};
  return b;
}

// range(0): colours, range(1): threads; damask or complex.
void BM_CardBesideCopy(benchmark::State& state, bool damask) {
  const int colours = int(state.range(0)), threads = int(state.range(1));
  auto b = damask ? MakeDamask(colours) : MakeDesign(colours);
  auto& dm = *b->Dm;
  auto generate = [&](int n) {
    dm.Settings.ThreadCount = n;
    b->Design->GenerateCarton(false, true);
    benchmark::DoNotOptimize(dm.Doc().FinalWeaveMap->Row0());
  };
  generate(threads);
  const auto& card = *dm.Doc().FinalWeaveMap;
  const std::size_t bytes = std::size_t(card.Width()) * std::size_t(card.Height());
  if (card.Width() != (damask ? DamaskEnds : 2 * DesignEnds) || card.Height() != (damask ? DamaskLines : 2 * DesignLines)) {
    state.SkipWithError("no card");
    return;
  }
  std::vector<std::uint8_t> from(bytes, CardWeftUp), to(bytes, 1);  // both touched before the timing
  // The floor on the same threads: the card's and the preview's bytes written
  // into buffers touched before, a block of rows at a time as the threads free
  // up, through the same band runner as ours.
  std::vector<std::uint8_t> floorCard(bytes, 1), floorPreview(bytes, 1);
  const std::size_t rowBytes = std::size_t(card.Width()), blockBytes = rowBytes * 16;
  auto writeFloor = [&](int n) {
    std::atomic<std::size_t> next{0};
    RunBands(n, n, [&](int, int) {
      for (std::size_t at; (at = next.fetch_add(blockBytes, std::memory_order_relaxed)) < bytes;) {
        const std::size_t size = std::min(blockBytes, bytes - at);
        std::memset(floorCard.data() + at, CardWarpUp, size);
        std::memset(floorPreview.data() + at, 3, size);
      }
    });
    benchmark::DoNotOptimize(floorCard.data());
    benchmark::DoNotOptimize(floorPreview.data());
    benchmark::ClobberMemory();
  };
  // Ours, the copy and the floor in turns, then ours and the floor on one thread, as RunBesideWithOneThread does.
  std::vector<double> ours, copy, floor, one, floorOne, ratio, speedup, compute;
  for (auto _ : state) {
    const double x = bench::TimeMs([&] { generate(threads); });
    copy.push_back(bench::TimeMs([&] {
      std::memcpy(to.data(), from.data(), bytes);
      benchmark::DoNotOptimize(to.data());
      benchmark::ClobberMemory();
    }));
    floor.push_back(bench::TimeMs([&] { writeFloor(threads); }));
    const double z = threads > 1 ? bench::TimeMs([&] { generate(1); }) : x;
    floorOne.push_back(threads > 1 ? bench::TimeMs([&] { writeFloor(1); }) : floor.back());
    compute.push_back(bench::ComputeSpeedup(threads));
    state.SetIterationTime(x / 1000);
    ours.push_back(x);
    one.push_back(z);
    ratio.push_back(x / copy.back());
    speedup.push_back(z / x);
  }
  state.counters["threads"] = threads;
  state.counters["ours_ms"] = bench::Median(ours);
  state.counters["copy_ms"] = bench::Median(copy);
  state.counters["ratio"] = bench::Median(ratio);
  state.counters["ours_1_thread_ms"] = bench::Median(one);
  state.counters["speedup_over_1"] = bench::Median(speedup);
  state.counters["ns_cell"] = state.counters["ours_ms"] * 1e6 / double(bytes);
  // How close ours comes to writing its bytes, and how far the machine's
  // writes themselves speed up on these threads.
  state.counters["write_floor_ms"] = bench::Median(floor);
  state.counters["over_floor"] = state.counters["ours_ms"] / state.counters["write_floor_ms"];
  state.counters["write_floor_1_thread_ms"] = bench::Median(floorOne);
  state.counters["floor_speedup"] = state.counters["write_floor_1_thread_ms"] / state.counters["write_floor_ms"];
  // The ceiling of any speed-up on these threads now.
  state.counters["compute_speedup"] = bench::Median(compute);
}

void BM_ComplexCardOnePass(benchmark::State& state) { RunGeneration(state, false); }
void BM_ComplexCardLiteral(benchmark::State& state) { RunGeneration(state, true); }
void BM_ColourShadeCardOnePass(benchmark::State& state) { RunGeneration(state, false, true); }
void BM_ColourShadeCardLiteral(benchmark::State& state) { RunGeneration(state, true, true); }

}  // namespace

BENCHMARK_CAPTURE(BM_CardBesideCopy, complex, false)
    ->ArgsProduct({{16, 64}, {1, 8}})->ArgNames({"colours", "threads"})->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK_CAPTURE(BM_CardBesideCopy, damask, true)
    ->ArgsProduct({{16}, {1, 8}})->ArgNames({"colours", "threads"})->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK(BM_ComplexCardOnePass)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComplexCardLiteral)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ColourShadeCardOnePass)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColourShadeCardLiteral)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
