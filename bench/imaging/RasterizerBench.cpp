// The row rasterizer over a 4000 x 4000 picture whose sampler costs more
// towards the bottom, on all workers, on one worker, and against equal row
// bands on as many threads (the bands of the lower rows then finish last).

#include <benchmark/benchmark.h>

#include <cstdint>

#include "imaging/ZBitmap.h"
#include "imaging/ZRasterizer.h"
#include "platform/BandRunner.h"

namespace {

constexpr int RasterSide = 4000;

// Work that grows along the rows: row y takes y / 250 + 1 rounds of mixing.
std::uint32_t UnevenSample(int x, int y) {
  std::uint32_t v = static_cast<std::uint32_t>(x) * 2654435761u ^ static_cast<std::uint32_t>(y);
  for (int i = y / 250; i >= 0; --i) v = (v ^ (v >> 15)) * 2246822519u + static_cast<std::uint32_t>(i);
  return v | 0xFF000000u;
}

TZBitmap& RasterTarget() {
  static TZBitmap b;
  if (!b.Allocated()) b.AllocateInMemory(RasterSide, RasterSide, pf32bit, true);
  return b;
}

void RunRasterizer(benchmark::State& state, int workers) {
  TZBitmap& b = RasterTarget();
  const TRasterSampler sample = UnevenSample;
  int used = 0;
  for (auto _ : state) {
    used = RasterizeArea(b, TRect{0, 0, RasterSide, RasterSide}, sample, {}, workers).Workers;
    benchmark::ClobberMemory();
  }
  state.counters["workers"] = used;
  state.SetItemsProcessed(state.iterations() * std::int64_t(RasterSide) * RasterSide);
}

// Argument: the workers asked for (0: one per processor).
void BM_RasterizerAllWorkers(benchmark::State& state) { RunRasterizer(state, static_cast<int>(state.range(0))); }
void BM_RasterizerOneWorker(benchmark::State& state) { RunRasterizer(state, 1); }

void BM_EqualBandsReference(benchmark::State& state) {
  TZBitmap& b = RasterTarget();
  int workers = EffectiveWorkerCount(static_cast<int>(state.range(0)));
  // The same sampler call per pixel, so that only the sharing of rows differs.
  const TRasterSampler sample = UnevenSample;
  for (auto _ : state) {
    RunBands(RasterSide, workers, [&b, &sample](int first, int last) {
      for (int y = first; y < last; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(b.Rows()[static_cast<std::size_t>(y)]);
        for (int x = 0; x < RasterSide; ++x) row[x] = sample(x, y);
      }
    });
    benchmark::ClobberMemory();
  }
  state.counters["workers"] = workers;
  state.SetItemsProcessed(state.iterations() * std::int64_t(RasterSide) * RasterSide);
}

}  // namespace

BENCHMARK(BM_RasterizerAllWorkers)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EqualBandsReference)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RasterizerOneWorker)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
