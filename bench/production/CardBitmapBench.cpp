// Building the generic card picture of a 2688-hook machine over 50000 picks
// against a memcpy of the card's bytes (one byte per hook and pick). The
// counter "ratio" is the build's time over the copy's; it should stay at or
// below 4.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "document/FabricDocument.h"
#include "imaging/DibImage.h"
#include "production/CardBitmapBuilder.h"

namespace {

struct TCardBench {
  TFabricDocument d{1};
  TJacquardMachine m;
  TCardBench() {
    d.JacquardMode = true;
    d.PegPlanPicks = MaxCardPicks;
    d.DraftingRepeat = 400;
    ResizeMatrix(d.WeaveMatrix, d.PegPlanPicks, d.DraftingRepeat, 1);
    for (int p = 0; p < d.PegPlanPicks; ++p)
      for (int e = 0; e < d.DraftingRepeat; ++e) d.WeaveMatrix[std::size_t(p)][std::size_t(e)] = (p * 7 + e) % 5 ? 1 : 0;
    d.WeftRepeat = 4;
    for (int p = 0; p < 4; ++p) d.WeftSequence[std::size_t(p)] = std::uint8_t(p % 2);
    m.HookCount = 1344;
    m.HeadCount = 2;
    m.LoomConfiguration = lcBonasRecommendation;
    m.ResizeHookTable(0);
    // A usual tie-up: selectors and functions on the left, selvedge-free design.
    for (int h = 0; h < m.TotalHooks(); ++h) m.HookTypes[std::size_t(h)] = h < 8 ? std::uint8_t(200 + h) : h < 40 ? HookFunction : HookDesign;
  }
};

void BM_CardBitmapAgainstMemcpy(benchmark::State& state) {
  static TCardBench b;
  using clock = std::chrono::steady_clock;
  const std::size_t bytes = std::size_t(b.m.TotalHooks()) * std::size_t(b.d.PegPlanPicks);
  std::vector<std::uint8_t> from(bytes, 1), to(bytes);
  double build = 0, copy = 0, ctor = 0;
  // The picture is kept between runs, as the preview's is between exports;
  // a fresh one adds the first touch of its pages.
  TDibImage card;
  for (auto _ : state) {
    auto t0 = clock::now();
    TCardBuilder builder(b.m, b.d);
    auto tb = clock::now();
    builder.BuildCardBitmap(card, false, false);
    ctor += std::chrono::duration<double>(tb - t0).count();
    benchmark::DoNotOptimize(card.Bits());
    auto t1 = clock::now();
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    auto t2 = clock::now();
    build += std::chrono::duration<double>(t1 - t0).count();
    copy += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["build_ms"] = 1000 * build / double(state.iterations());
  state.counters["memcpy_ms"] = 1000 * copy / double(state.iterations());
  state.counters["setup_ms"] = 1000 * ctor / double(state.iterations());
  state.counters["ratio"] = copy > 0 ? build / copy : 0;
}
BENCHMARK(BM_CardBitmapAgainstMemcpy)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
