// The whole simulation run on three fabrics: a small repeat at screen
// resolution, a large repeat at 300 and 600 dpi cut into zones, and a
// 2400-end fabric; each reports ns per pixel of the set-up and of every band
// step, at 1 thread and at all threads. Beside them a loop moving the bytes
// the crossing step moves per pixel (two colours and two indexes read, one
// colour written) is the memory-bandwidth floor of the same run; each case
// also times that loop right after each of its runs, on as many threads, in
// row bands as the run's (floor_ns_px, whole_x_floor: the median of the
// runs' ratios).
// Each case runs once untimed first, so that no case times the first touch
// of fresh buffers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "../support/Beside.h"
#include "../support/Threads.h"
#include "document/FabricDocument.h"
#include "platform/BandRunner.h"
#include "simulation/BandRenderer.h"
#include "simulation/SimulateFabric.h"
#include "simulation/SimulationGeometry.h"

namespace {

using TClock = std::chrono::steady_clock;

int AllThreads() { return bench::AllowedThreads(); }

std::shared_ptr<TDibImage> Yarn(std::uint8_t L, std::uint8_t a, std::uint8_t b) {
  auto p = std::make_shared<TDibImage>();
  CreateDib32(*p, 80, 12);
  for (int r = 0; r < 12; ++r) {
    auto* row = reinterpret_cast<std::uint32_t*>(p->GetScanLine(r));
    const std::uint8_t l = std::uint8_t(std::max(0, L - 6 * std::abs(2 * r - 11)));
    for (int x = 0; x < 80; ++x) row[x] = l | std::uint32_t(a) << 8 | std::uint32_t(b) << 16 | 0xFF000000u;
  }
  return p;
}

// A 2/2 twill of the given repeat with four warp and four weft colours.
TFabricDocument Twill(int ends, int picks) {
  TFabricDocument d(7);
  d.ShaftCount = 4;
  d.PegPlanPicks = 4;
  d.DraftingRepeat = 4;
  ResizeMatrix(d.WeaveMatrix, 4, 4);
  ResizeMatrix(d.PegPlan, 4, 4);
  for (int p = 0; p < 4; ++p)
    for (int e = 0; e < 4; ++e) d.WeaveMatrix[p][e] = d.PegPlan[p][e] = ((e - p + 4) % 4 < 2) ? 0 : 1;
  d.WarpColourCount = d.WeftColourCount = 4;
  d.WarpRepeat = ends;
  d.WeftRepeat = picks;
  for (int i = 0; i < MaxSequenceEntries; ++i) {
    d.WarpSequence[i] = std::uint8_t((i % ends) * 4 / ends);
    d.WeftSequence[i] = std::uint8_t((i % picks) * 4 / picks);
    d.Drafting[i] = i % 4;
  }
  d.TotalEnds = std::max(ends, 2400);
  for (int i = 0; i < MaxColourSlots; ++i) {
    auto& w = d.WarpYarnParams[0][std::size_t(i)];
    auto& f = d.WeftYarnParams[0][std::size_t(i)];
    w.Picture = Yarn(std::uint8_t(140 + 20 * (i % 4)), 120, 100);
    f.Picture = Yarn(std::uint8_t(130 + 25 * (i % 4)), 180, 160);
    w.Nm = f.Nm = 30;
    w.Density = f.Density = 26;
  }
  return d;
}

struct TStepTimes {
  double Setup = 0, Steps[5] = {}, Total = 0;
  std::int64_t Pixels = 0;
};

// One whole run; the output renders every zone and times the band steps.
TStepTimes RunOnce(const TFabricDocument& doc, const TSimulationRequest& rq, int threads, int memoryLimitMB) {
  TSimulationSettings settings;
  settings.ThreadCount = threads;
  settings.NewSimulationMethod = true;
  settings.MemoryLimitMB = memoryLimitMB;
  settings.RandomSeed = 5;
  TMemoryFacts memory{16000, 32000, 64000};
  TStepTimes t;
  const auto start = TClock::now();
  TClock::time_point setupEnd;
  SimulateFabric(doc, settings, memory, rq, false, [&](TSimulationContext& run) {
    setupEnd = TClock::now();
    t.Pixels = run.State.TotalWidthPx * run.State.TotalHeightPx;
    TBandRenderer r(run);
    auto last = TClock::now();
    r.StepDone = [&](int step) {
      const auto now = TClock::now();
      const int slot = step == 15 ? 4 : step - 1;
      t.Steps[slot] += std::chrono::duration<double, std::nano>(now - last).count();
      last = now;
    };
    // The next band's clear is timed from the end of the previous band.
    return r.RenderZones([&](std::int64_t) { last = TClock::now(); });
  });
  const auto end = TClock::now();
  t.Setup = std::chrono::duration<double, std::nano>(setupEnd - start).count();
  t.Total = std::chrono::duration<double, std::nano>(end - start).count();
  return t;
}

// ns per pixel of the floor loop over a 4000 x 1000 zone on the given
// threads, each taking rows of the zone: the median of five passes.
double FloorNsPerPixel(int threads) {
  constexpr int width = 4000, rows = 1000;
  const std::size_t n = std::size_t(width) * rows;
  static std::vector<std::uint32_t> warp(n, 1), weft(n, 2), out(n);
  static std::vector<std::uint16_t> e(n, 3), p(n, 4);
  std::vector<double> ns;
  for (int pass = 0; pass < 5; ++pass) {
    const auto start = TClock::now();
    RunBands(rows, threads, [&](int first, int end) {
      const std::size_t from = std::size_t(first) * width, to = std::size_t(end) * width;
      const std::uint32_t* a = warp.data();
      const std::uint32_t* b = weft.data();
      const std::uint16_t* i = e.data();
      const std::uint16_t* j = p.data();
      std::uint32_t* o = out.data();
      for (std::size_t k = from; k < to; ++k) o[k] = (i[k] ^ j[k]) & 1 ? a[k] : b[k];
    });
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
    ns.push_back(std::chrono::duration<double, std::nano>(TClock::now() - start).count() / double(n));
  }
  return bench::Median(ns);
}

void Report(benchmark::State& state, const std::vector<TStepTimes>& runs, const std::vector<double>& floors) {
  TStepTimes sum;
  for (const auto& r : runs) {
    sum.Setup += r.Setup;
    for (int i = 0; i < 5; ++i) sum.Steps[i] += r.Steps[i];
    sum.Pixels += r.Pixels;
  }
  const double px = double(std::max<std::int64_t>(sum.Pixels, 1));
  state.counters["px"] = double(runs.empty() ? 0 : runs[0].Pixels);
  state.counters["setup_ns_px"] = sum.Setup / px;
  const char* names[5] = {"clear_ns_px", "yarns_ns_px", "floats_ns_px", "crossing_ns_px", "effects_ns_px"};
  for (int i = 0; i < 5; ++i) state.counters[names[i]] = sum.Steps[i] / px;
  double total = 0;
  for (const auto& r : runs) total += r.Total;
  std::vector<double> ratios;
  for (std::size_t k = 0; k < runs.size() && k < floors.size(); ++k)
    ratios.push_back(runs[k].Total / double(std::max<std::int64_t>(runs[k].Pixels, 1)) / floors[k]);
  state.counters["whole_ns_px"] = total / px;
  state.counters["floor_ns_px"] = bench::Median(floors);
  state.counters["whole_x_floor"] = bench::Median(ratios);
}

void Bench(benchmark::State& state, const TFabricDocument& doc, TSimulationRequest rq, int memoryLimitMB) {
  const int threads = state.range(0) == 0 ? 1 : AllThreads();
  // One run before the timing: its zone buffers are fresh pages, which the
  // kernel clears on first touch; the timed runs take the kept ones.
  RunOnce(doc, rq, threads, memoryLimitMB);
  std::vector<TStepTimes> runs;
  std::vector<double> floors;
  for (auto _ : state) {
    runs.push_back(RunOnce(doc, rq, threads, memoryLimitMB));
    floors.push_back(FloorNsPerPixel(threads));
  }
  state.counters["threads"] = threads;
  Report(state, runs, floors);
}

// A small repeat shown in an 800 x 600 window.
void BM_ScreenSmallRepeat(benchmark::State& state) {
  static const TFabricDocument doc = Twill(16, 16);
  TSimulationRequest rq;
  rq.Mode = 0;
  rq.ShownWidth = 800;
  rq.ShownHeight = 600;
  Bench(state, doc, rq, 1024);
}
BENCHMARK(BM_ScreenSmallRepeat)->Arg(0)->Arg(1)->ArgName("allThreads")->Unit(benchmark::kMillisecond)->UseRealTime();

// A 400 x 400 repeat exported at 300 and 600 dpi, zones of a 64 MB budget.
void BM_LargeRepeatInZones(benchmark::State& state) {
  static const TFabricDocument doc = Twill(400, 400);
  TSimulationRequest rq;
  rq.Mode = 11;
  rq.Resolution = int(state.range(1));
  Bench(state, doc, rq, 64);
}
BENCHMARK(BM_LargeRepeatInZones)
    ->Args({0, 300})->Args({0, 600})->Args({1, 300})->Args({1, 600})
    ->ArgNames({"allThreads", "dpi"})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// A fabric of 2400 ends, one repeat at 200 dpi.
void BM_Fabric2400Ends(benchmark::State& state) {
  static const TFabricDocument doc = Twill(2400, 64);
  TSimulationRequest rq;
  rq.Mode = 11;
  rq.Resolution = 200;
  Bench(state, doc, rq, 1024);
}
BENCHMARK(BM_Fabric2400Ends)->Arg(0)->Arg(1)->ArgName("allThreads")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The floor: per pixel two 32-bit colours and two 16-bit indexes read, one
// 32-bit colour written, over a zone of 4000 x 1000 pixels.
void BM_BandwidthFloorOfTheCrossing(benchmark::State& state) {
  const std::size_t n = 4000 * 1000;
  std::vector<std::uint32_t> warp(n, 1), weft(n, 2), out(n);
  std::vector<std::uint16_t> e(n, 3), p(n, 4);
  for (auto _ : state) {
    const std::uint32_t* a = warp.data();
    const std::uint32_t* b = weft.data();
    const std::uint16_t* i = e.data();
    const std::uint16_t* j = p.data();
    std::uint32_t* o = out.data();
    for (std::size_t k = 0; k < n; ++k) o[k] = (i[k] ^ j[k]) & 1 ? a[k] : b[k];
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["ns_px"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate |
                                                              benchmark::Counter::kInvert);
}
BENCHMARK(BM_BandwidthFloorOfTheCrossing)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
