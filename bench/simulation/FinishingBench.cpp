// The finishing effects on a 4000 x 4000 band, ns per pixel at 1, 2, 4 and
// 8 workers, beside a loop that reads and writes every byte of the band once
// in the same run: washed-out, economic, pressure and shading should stay
// within three times of it on one worker; felting is reported.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "imaging/DibImage.h"
#include "simulation/BandWorkers.h"
#include "simulation/FinishingEffects.h"

namespace {

constexpr int FinishingBenchSide = 4000;

TDibImage& FinishingBenchBand() {
  static TDibImage band;
  static bool made = [] {
    CreateDib32(band, FinishingBenchSide, -FinishingBenchSide);
    std::uint32_t seed = 11;
    for (int y = 0; y < FinishingBenchSide; ++y) {
      auto* p = reinterpret_cast<std::uint32_t*>(band.GetScanLine(y));
      for (int x = 0; x < FinishingBenchSide; ++x) p[x] = ((seed = seed * 1664525u + 1013904223u) & 0x3FFFFFFFu);
    }
    return true;
  }();
  (void)made;
  return band;
}

TDibImage& FinishingBenchWork() {
  static TDibImage work;
  static bool made = CreateDib32(work, FinishingBenchSide, -FinishingBenchSide);
  (void)made;
  return work;
}

const TDibImage& FinishingBenchGrey() {
  static TDibImage grey;
  static bool made = [] {
    grey.CreateDib(320, 320, 8, BI_RGB, 256);
    grey.SetGreyPalette();
    for (int y = 0; y < 320; ++y)
      for (int x = 0; x < 320; ++x) grey.GetScanLine(y)[x] = std::uint8_t((x * 7 + y * 13) & 255);
    return true;
  }();
  (void)made;
  return grey;
}

std::function<int(int)> FinishingBenchRandom() {
  auto s = std::make_shared<std::uint32_t>(5);
  return [s](int n) { return n < 1 ? 0 : int((*s = *s * 1664525u + 1013904223u) >> 8) % n; };
}

void FinishingBenchCounters(benchmark::State& state) {
  // Giga-pixels a second, inverted: nanoseconds a pixel.
  state.counters["ns/px"] = benchmark::Counter(1e-9 * FinishingBenchSide * FinishingBenchSide,
                                               benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
}

void BM_ReadWriteOnce(benchmark::State& state) {
  TDibImage& band = FinishingBenchBand();
  TBandWorkerPool pool(int(state.range(0)));
  for (auto _ : state) {
    pool.Run(FinishingBenchSide, [&](int f, int l) {
      for (int y = f; y <= l; ++y) {
        auto* p = reinterpret_cast<std::uint32_t*>(band.GetScanLine(y));
        for (int x = 0; x < FinishingBenchSide; ++x) p[x] ^= 1u;
      }
    });
    benchmark::ClobberMemory();
  }
  FinishingBenchCounters(state);
}

void BM_DelavageAll(benchmark::State& state) {
  TDelavageTable table;
  DrawDelavageTable(table, 30, FinishingBenchRandom());
  TBandWorkerPool pool(int(state.range(0)));
  for (auto _ : state) ApplyDelavageAll(FinishingBenchBand(), table, {0, FinishingBenchSide}, pool);
  FinishingBenchCounters(state);
}

void BM_Economic(benchmark::State& state) {
  TBandWorkerPool pool(int(state.range(0)));
  for (auto _ : state) ApplyEconomic(FinishingBenchBand(), {0, FinishingBenchSide}, pool);
  FinishingBenchCounters(state);
}

void BM_Feutrage(benchmark::State& state) {
  TFeltingTables tables;
  DrawFeltingTables(tables, 4, FinishingBenchRandom());
  TBandWorkerPool pool(int(state.range(0)));
  for (auto _ : state) ApplyFeutrage(FinishingBenchBand(), FinishingBenchWork(), tables, 8, 0, pool);
  FinishingBenchCounters(state);
}

void BM_Pressure(benchmark::State& state) {
  TBandWorkerPool pool(int(state.range(0)));
  const TGreyRelief relief{&FinishingBenchGrey(), 128, 0.8, 0.8, 40};
  for (auto _ : state) ApplyPressure(FinishingBenchBand(), relief, 0, pool);
  FinishingBenchCounters(state);
}

void BM_Ombrage(benchmark::State& state) {
  TBandWorkerPool pool(int(state.range(0)));
  for (auto _ : state) ApplyOmbrage(FinishingBenchBand(), &FinishingBenchGrey(), 5, 0, pool);
  FinishingBenchCounters(state);
}

}  // namespace

BENCHMARK(BM_ReadWriteOnce)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DelavageAll)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Economic)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Feutrage)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pressure)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Ombrage)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
