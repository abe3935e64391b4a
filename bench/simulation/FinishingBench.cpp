// The finishing effects on a 4000 x 4000 band, ns per pixel at 1, 2, 4 and
// 8 workers, beside a loop that reads and writes every byte of the band once
// in the same run: washed-out, economic, pressure and shading should stay
// within three times of it on one worker; felting, over-print, pile and the
// all-over pile are reported, crinkle too (on the calling thread), and a
// whole towel run with its loops.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>

#include "imaging/DibImage.h"
#include "simulation/BandWorkers.h"
#include "document/FabricDocument.h"
#include "simulation/BandRenderer.h"
#include "simulation/FinishingEffects.h"
#include "simulation/PileEffects.h"
#include "simulation/SimulateFabric.h"
#include "simulation/SimulationGeometry.h"

namespace {

// The benchmarks share a few large pictures, each made on first use and kept until exit: a band
// that the effects work on, a second band for those that need one, and a small grey picture.
// Random tables are drawn before the timed loop, so only the application of an effect is measured.
// Where one pass would alter the input of the next, the band is copied afresh with the clock
// stopped. The towel benchmark stands apart: it builds a document and runs the whole simulation on
// it.
constexpr int FinishingBenchSide = 4000;

// The same band goes to one benchmark after another and keeps what they wrote to it. Only the
// first call fills it.
TDibImage& FinishingBenchBand() {
  static TDibImage band;
  static bool made = [] {
    CreateDib32(band, FinishingBenchSide, -FinishingBenchSide);
    std::uint32_t seed = 11;
    for (int y = 0; y < FinishingBenchSide; ++y) {
      auto* p = reinterpret_cast<std::uint32_t*>(band.GetScanLine(y));
      // A generator that wraps at 32 bits, with a fixed seed, gives the same pixels in each run.
      // The mask clears the top two bits, so the alpha byte stays between 0 and 63.
      for (int x = 0; x < FinishingBenchSide; ++x) p[x] = ((seed = seed * 1664525u + 1013904223u) & 0x3FFFFFFFu);
    }
    return true;
  }();
  (void)made;
  return band;
}

// Second band for felting and both kinds of pile. It is not filled here, so nothing should count
// on its first contents.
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
    // A slanted pattern that wraps at 256: x = 40, y = 10 gives 280 + 130 = 410, stored as 154.
    for (int y = 0; y < 320; ++y)
      for (int x = 0; x < 320; ++x) grey.GetScanLine(y)[x] = std::uint8_t((x * 7 + y * 13) & 255);
    return true;
  }();
  (void)made;
  return grey;
}

// Each call returns a new generator starting at 5, so a table comes out the same in every run. The
// state sits behind a shared pointer because std::function may be copied, and the copies must
// continue one sequence. Shifting by 8 leaves 24 bits, so the int is never negative and the result
// lies in 0 to n - 1; n below 1 gives 0 and avoids a division by zero.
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
  // The pool is made ahead of the loop, so its construction is not timed.
  TBandWorkerPool pool(int(state.range(0)));
  for (auto _ : state) {
    pool.Run(FinishingBenchSide, [&](int f, int l) {
      // The last row is included in the range, hence <=.
      for (int y = f; y <= l; ++y) {
        auto* p = reinterpret_cast<std::uint32_t*>(band.GetScanLine(y));
        // Flipping the lowest bit makes every pass store a changed value; a second pass restores
        // the pixels.
        for (int x = 0; x < FinishingBenchSide; ++x) p[x] ^= 1u;
      }
    });
    // Makes the compiler treat the band as read by others, so the writes cannot be dropped.
    benchmark::ClobberMemory();
  }
  FinishingBenchCounters(state);
}

void BM_DelavageAll(benchmark::State& state) {
  TDelavageTable table;
  // Drawn once: the timing covers applying the table, not drawing it.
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
  // Takes the second band beside the shared one; the tables stay the same through all iterations.
  for (auto _ : state) ApplyFeutrage(FinishingBenchBand(), FinishingBenchWork(), tables, 8, 0, pool);
  FinishingBenchCounters(state);
}

void BM_Pressure(benchmark::State& state) {
  TBandWorkerPool pool(int(state.range(0)));
  // The relief holds only the address of the grey picture, which lives until exit.
  const TGreyRelief relief{&FinishingBenchGrey(), 128, 0.8, 0.8, 40};
  for (auto _ : state) ApplyPressure(FinishingBenchBand(), relief, 0, pool);
  FinishingBenchCounters(state);
}

void BM_Ombrage(benchmark::State& state) {
  TBandWorkerPool pool(int(state.range(0)));
  for (auto _ : state) ApplyOmbrage(FinishingBenchBand(), &FinishingBenchGrey(), 5, 0, pool);
  FinishingBenchCounters(state);
}

// Every colour crinkled, one end a column and one pick a row; both run on
// the calling thread, so the worker count does not apply.
void BM_Crinkle(benchmark::State& state) {
  // Static, so the warp and the weft run use one set of pictures and the costly filling is done
  // once.
  static TDibImage ends, picks;
  static std::vector<std::uint8_t> colours, random;
  static bool made = [] {
    CreateDib16(ends, FinishingBenchSide, -FinishingBenchSide);
    CreateDib16(picks, FinishingBenchSide, -FinishingBenchSide);
    for (int y = 0; y < FinishingBenchSide; ++y)
      for (int x = 0; x < FinishingBenchSide; ++x) {
        // Every pixel names its own column in one picture and its own row in the other. The
        // largest number, 3999, fits into 16 bits.
        reinterpret_cast<std::uint16_t*>(ends.GetScanLine(y))[x] = std::uint16_t(x);
        reinterpret_cast<std::uint16_t*>(picks.GetScanLine(y))[x] = std::uint16_t(y);
      }
    colours.resize(FinishingBenchSide);
    random.resize(FinishingBenchSide);
    for (int i = 0; i < FinishingBenchSide; ++i) {
      colours[std::size_t(i)] = std::uint8_t(i % 32);
      // 37 and 100 have no common factor, so each hundred neighbouring entries hold every value
      // from 0 to 99 once; entry 3 gets 111 % 100 = 11.
      random[std::size_t(i)] = std::uint8_t((i * 37) % 100);
    }
    return true;
  }();
  (void)made;
  TCrinkle c;
  c.Colours.fill(true);
  // The structure keeps pointers to the static lists, so they have to outlive the calls below.
  c.ColourBytes = &colours;
  c.ColumnRandom = &random;
  for (auto _ : state) {
    if (state.range(0) == 0) ApplyCrinkleWarp(FinishingBenchBand(), ends, c, 0);
    else ApplyCrinkleWeft(FinishingBenchBand(), picks, c);
  }
  FinishingBenchCounters(state);
}

// The steps that change what the next one reads (alpha of printed and fibre
// pixels) start each time from the same band, copied outside the timing.
TDibImage& FinishingBenchFreshBand(benchmark::State& state) {
  static TDibImage fresh;
  static bool made = CreateDib32(fresh, FinishingBenchSide, -FinishingBenchSide);
  (void)made;
  // Pausing works only while the timing runs, so this function has to be called inside the
  // benchmark loop. The returned band is the same object each time and the next call overwrites
  // it.
  state.PauseTiming();
  const TDibImage& source = FinishingBenchBand();
  for (int y = 0; y < FinishingBenchSide; ++y)
    std::memcpy(fresh.GetScanLine(y), source.GetScanLine(y), std::size_t(FinishingBenchSide) * 4);
  state.ResumeTiming();
  return fresh;
}

void BM_Surimpression(benchmark::State& state) {
  static TDibImage motif;
  static bool made = [] {
    CreateDib32(motif, 300, 300);
    // A chequerboard of 30-pixel squares in one colour with two alphas. At x = 30, y = 0 the sum
    // is 1 and alpha is 0xFF; at x = 30, y = 30 it is 2 and alpha is 0x10.
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 300; ++x)
        reinterpret_cast<std::uint32_t*>(motif.GetScanLine(y))[x] = ((x / 30 + y / 30) % 2 ? 0xFF000000u : 0x10000000u) | 0x608080u;
    return true;
  }();
  (void)made;
  TOverPrint o;
  o.Picture = &motif;
  o.ScaleX = o.ScaleY = 0.7;
  // Switches every slot on, so no pixel is left out because of its slot.
  o.Slots.fill(true);
  TBandWorkerPool pool(int(state.range(0)));
  for (auto _ : state) ApplySurimpression(FinishingBenchFreshBand(state), o, 0, pool);
  FinishingBenchCounters(state);
}

// Pile on every slot at 5 %, fibres up to 39 pixels.
void BM_Pile(benchmark::State& state) {
  TPileSlots slots;
  slots.Density.fill(10);
  slots.LengthFactor.fill(20);
  TPileTables tables;
  // The tables are drawn once and the band is renewed for each pass, so the iterations all start
  // from equal input.
  DrawPileTables(tables, slots, 180, 20, FinishingBenchRandom());
  TBandWorkerPool pool(int(state.range(0)));
  for (auto _ : state) DrawPile(FinishingBenchFreshBand(state), FinishingBenchWork(), tables, 0, pool);
  FinishingBenchCounters(state);
}

// The washing defaults: chance 3 of 200, length factor 20, radius 4.
void BM_AllOverPile(benchmark::State& state) {
  TAllOverPileTables tables;
  DrawAllOverPileTables(tables, 20, 3, 4, 180, 20, FinishingBenchRandom());
  TBandWorkerPool pool(int(state.range(0)));
  for (auto _ : state) DrawAllOverPile(FinishingBenchFreshBand(state), FinishingBenchWork(), tables, false, 0, pool);
  FinishingBenchCounters(state);
}

// Makes an 80 x 12 yarn picture, bright along the middle and darker towards both edges, with L in
// the lowest byte, then a, b and a full alpha.
std::shared_ptr<TDibImage> FinishingBenchYarn(std::uint8_t L, std::uint8_t a, std::uint8_t b) {
  auto p = std::make_shared<TDibImage>();
  CreateDib32(*p, 80, 12);
  for (int r = 0; r < 12; ++r) {
    auto* row = reinterpret_cast<std::uint32_t*>(p->GetScanLine(r));
    // The distance from the middle is 11 at rows 0 and 11 and 1 at rows 5 and 6. With L = 140 that
    // gives 74 at the edges and 134 in the middle. The floor of 0 keeps a dark yarn from wrapping
    // round to bright.
    const std::uint8_t l = std::uint8_t(std::max(0, L - 6 * std::abs(2 * r - 11)));
    for (int x = 0; x < 80; ++x) row[x] = l | std::uint32_t(a) << 8 | std::uint32_t(b) << 16 | 0xFF000000u;
  }
  return p;
}

// A 2/2 twill towel of four warp colours, every fourth pick a loop pick of
// 4 mm on the odd ends.
TFabricDocument FinishingBenchTowel() {
  TFabricDocument d(7);
  d.ShaftCount = d.PegPlanPicks = d.DraftingRepeat = 4;
  ResizeMatrix(d.WeaveMatrix, 4, 4);
  ResizeMatrix(d.PegPlan, 4, 4);
  for (int p = 0; p < 4; ++p)
    for (int e = 0; e < 4; ++e) d.WeaveMatrix[p][e] = d.PegPlan[p][e] = ((e - p + 4) % 4 < 2) ? 0 : 1;
  d.WarpColourCount = d.WeftColourCount = 4;
  d.WarpRepeat = d.WeftRepeat = 64;
  for (int i = 0; i < MaxSequenceEntries; ++i) {
    // Stripes of 16 threads through the four colours, starting again at 64 to match the repeats
    // above: thread 40 gets colour 2.
    d.WarpSequence[i] = std::uint8_t((i % 64) / 16);
    d.WeftSequence[i] = std::uint8_t((i % 64) / 16);
    d.Drafting[i] = i % 4;
    // Both lists are true at 0, 4, 8 and so on, in step with the repeat of 4 set below.
    d.TowelPickFlags[i] = d.TowelPickEnds[i] = i % 4 == 0;
    d.PileHeightSequence[i] = 0;
  }
  d.TotalEnds = 2400;
  d.TowelMode = true;
  d.TowelPickFlagsRepeat = d.TowelPickEndsRepeat = d.PileHeightRepeat = 4;
  d.PileHeights[0] = 4;
  ResizeMatrix(d.TowelPileMarks, 4, 4);
  d.TowelPileMarks[0][1] = d.TowelPileMarks[0][3] = 1;
  // All slots are filled, not just the four in use, so none is left without a picture. The
  // lightness repeats every four slots, 140 to 200 in the warp and 130 to 205 in the weft, which
  // stays within a byte.
  for (int i = 0; i < MaxColourSlots; ++i) {
    auto& w = d.WarpYarnParams[0][std::size_t(i)];
    auto& f = d.WeftYarnParams[0][std::size_t(i)];
    w.Picture = FinishingBenchYarn(std::uint8_t(140 + 20 * (i % 4)), 120, 100);
    f.Picture = FinishingBenchYarn(std::uint8_t(130 + 25 * (i % 4)), 180, 160);
    w.DisplayLab = {std::uint8_t(140 + 20 * (i % 4)), 120, 100};
    w.Nm = f.Nm = 30;
    w.Density = f.Density = 26;
  }
  return d;
}

// The whole towel run at 300 dpi over one repeat, ns per pixel of the run;
// the loops' step and the loop pictures' set-up are counted apart.
void BM_TowelRun(benchmark::State& state) {
  // Built once and only read afterwards, so the runs at both thread counts simulate the same
  // document.
  static const TFabricDocument doc = FinishingBenchTowel();
  TSimulationSettings settings;
  settings.ThreadCount = int(state.range(0));
  settings.NewSimulationMethod = true;
  settings.RandomSeed = 5;
  TSimulationRequest rq;
  rq.Mode = 11;
  rq.Resolution = 300;
  // Stated figures instead of measured ones, so the run gets the same memory facts on any machine.
  const TMemoryFacts memory{16000, 32000, 64000};
  double pixels = 0, loops = 0;
  for (auto _ : state) {
    SimulateFabric(doc, settings, memory, rq, false, [&](TSimulationContext& run) {
      pixels += double(run.State.TotalWidthPx) * double(run.State.TotalHeightPx);
      TBandRenderer r(run);
      // The original step is copied before the wrapper replaces it; calling through the member
      // from inside the wrapper would call the wrapper again. The copy and the renderer both live
      // until RenderZones returns. The sum is a plain double, so it relies on one call at a time.
      const TBandStep stamp = r.Effects.TowelLoops;
      r.Effects.TowelLoops = [&](TSimulationContext& c, TDibImage& band, std::int64_t yTop) {
        const auto t0 = std::chrono::steady_clock::now();
        stamp(c, band, yTop);
        loops += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
      };
      return r.RenderZones({});
    });
  }
  state.counters["px"] = pixels / double(state.iterations());
  // The pixels are already summed over all iterations, so a plain rate is right here: 20 million
  // pixels in 0.5 seconds give 25 ns per pixel. The loops' time is in nanoseconds already and is
  // simply divided.
  state.counters["run_ns_px"] = benchmark::Counter(pixels * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["loops_ns_px"] = loops / pixels;
}

}  // namespace

// The argument is the number of workers. Real time is needed because the calling thread's CPU time
// would leave out work done on other threads.
BENCHMARK(BM_ReadWriteOnce)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DelavageAll)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Economic)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Feutrage)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pressure)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Ombrage)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
// 0: warp, 1: weft.
BENCHMARK(BM_Crinkle)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Surimpression)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pile)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AllOverPile)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
// The argument goes to ThreadCount here, and only the two ends of the range are run.
BENCHMARK(BM_TowelRun)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
