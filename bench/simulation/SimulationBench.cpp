// A zone of 4000 x 1000 pixels cleared by the band fills beside memset of the
// same bytes; a 2048 x 2048 picture resampled (draft and Lanczos, x 0.0625 and
// x 2) beside QImage::scaled with smooth transformation, from 1 to all
// threads; and 64 empty band steps on the pool beside 64 rounds of new threads.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "../support/Threads.h"
#include "simulation/BandWorkers.h"
#include "simulation/SimulationBuffers.h"
#include "simulation/ThreadedResample.h"

#ifdef WEAVE_BENCH_QT
#include <QImage>
#endif

namespace {

// Each benchmark sets up its buffers, picture and worker pool before its loop, so the timed part
// holds the work alone and not allocation or thread start; BM_ThreadsPerStep is the exception,
// since starting threads is what it measures. The sizes here are shared by the paired benchmarks,
// which keeps their times comparable.
constexpr int ZoneWidth = 4000, ZoneHeight = 1000, PictureSize = 2048;

int AllThreads() { return bench::AllowedThreads(); }

void ThreadArgs(benchmark::internal::Benchmark* b) {
  // Doubles up to the full count, which is added apart: 6 threads give 1, 2, 4, 6, and 8 give 1,
  // 2, 4, 8. The strict comparison keeps the last count from being registered twice.
  for (int t = 1; t < AllThreads(); t *= 2) b->Arg(t);
  b->Arg(AllThreads());
}

const TDibImage& Picture() {
  static TDibImage p;
  // The static initialiser fills the picture once, on the first call; later callers share the same
  // pixels.
  static bool made = [] {
    CreateDib32(p, PictureSize, PictureSize);
    std::uint32_t seed = 1;
    for (int y = 0; y < PictureSize; ++y) {
      std::uint8_t* px = p.GetScanLine(y);
      for (int x = 0; x < PictureSize; ++x, px += 4) {
        seed = seed * 1664525u + 1013904223u;
        // The top three bits of the seed add noise of 0 to 7 to a ramp reaching 255, so the sum
        // may wrap: 255 + 7 is stored as 6. The fixed starting seed makes every run resample the
        // same picture.
        px[0] = std::uint8_t(x / 8 + (seed >> 29)), px[1] = std::uint8_t(y / 8), px[2] = std::uint8_t((x + y) / 16);
        px[3] = 255;
      }
    }
    return true;
  }();
  (void)made;
  return p;
}

void BM_FillSimulationBuffers(benchmark::State& state) {
  TSimulationBuffers b;
  b.Allocate(ZoneWidth, ZoneHeight, true, true);
  TBandWorkerPool pool(int(state.range(0)));
  for (auto _ : state) {
    FillSimulationBuffers(b, true, {}, pool);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * TSimulationBuffers::BytesPerRow(ZoneWidth, false, true) * ZoneHeight);
}
// Real time is needed because pool threads do work that the calling thread's CPU time would miss.
BENCHMARK(BM_FillSimulationBuffers)->Apply(ThreadArgs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MemsetSameBytes(benchmark::State& state) {
  const std::size_t bytes = std::size_t(TSimulationBuffers::BytesPerRow(ZoneWidth, false, true)) * ZoneHeight;
  // The vector zeroes its block here, so the pages are already touched when timing starts.
  std::vector<std::uint8_t> block(bytes);
  for (auto _ : state) {
    std::memset(block.data(), 0xFF, bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(bytes));
}
BENCHMARK(BM_MemsetSameBytes)->Unit(benchmark::kMillisecond);

// range(0): threads, range(1): 1 = Lanczos, range(2): 1 = enlarge x 2 (else x 0.0625).
void BM_ResampleBitmap32Threaded(benchmark::State& state) {
  const TDibImage& src = Picture();
  // Gives 4096 pixels a side when enlarging and 128 when reducing.
  const int size = state.range(2) ? PictureSize * 2 : PictureSize / 16;
  TDibImage dst;
  CreateDib32(dst, size, size);
  TBandWorkerPool pool(int(state.range(0)));
  for (auto _ : state) {
    ResampleBitmap32Threaded(src, dst, {0, 0, PictureSize, PictureSize}, {0, 0, size, size}, state.range(1) != 0, pool);
    benchmark::ClobberMemory();
  }
}
void ResampleArgs(benchmark::internal::Benchmark* b) {
  for (int lanczos : {0, 1})
    for (int enlarge : {0, 1}) {
      // With 4 threads allowed this makes 3 thread counts for each of 4 filter and size pairs, 12
      // runs.
      for (int t = 1; t < AllThreads(); t *= 2) b->Args({t, lanczos, enlarge});
      b->Args({AllThreads(), lanczos, enlarge});
    }
  b->ArgNames({"threads", "lanczos", "x2"});
}
BENCHMARK(BM_ResampleBitmap32Threaded)->Apply(ResampleArgs)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef WEAVE_BENCH_QT
void BM_QImageScaledSmooth(benchmark::State& state) {
  const TDibImage& src = Picture();
  // The picture's rows may run bottom-up: wrap its block from the start, upside down, with a positive step.
  QImage image(src.Bits(), PictureSize, PictureSize, int(std::abs(src.GetScanLine(1) - src.GetScanLine(0))),
               QImage::Format_ARGB32);
  const int size = state.range(0) ? PictureSize * 2 : PictureSize / 16;
  for (auto _ : state) {
    QImage out = image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    benchmark::DoNotOptimize(out.constBits());
  }
}
BENCHMARK(BM_QImageScaledSmooth)->Arg(0)->Arg(1)->ArgName("x2")->Unit(benchmark::kMillisecond);
#endif

// One iteration covers this many steps in both benchmarks below, so divide a reported time by 64
// for the cost of one step.
constexpr int Steps = 64;

void BM_PoolDispatch(benchmark::State& state) {
  TBandWorkerPool pool(AllThreads());
  std::vector<int> rows(1000);
  for (auto _ : state)
    for (int s = 0; s < Steps; ++s)
      pool.Run(int(rows.size()), [&](int f, int l) { rows[std::size_t(f)] += l; });
  benchmark::DoNotOptimize(rows.data());
}
BENCHMARK(BM_PoolDispatch)->Unit(benchmark::kMicrosecond);

void BM_ThreadsPerStep(benchmark::State& state) {
  const int n = AllThreads();
  std::vector<int> rows(1000);
  for (auto _ : state)
    for (int s = 0; s < Steps; ++s) {
      std::vector<std::thread> threads;
      for (int i = 0; i < n; ++i)
        threads.emplace_back([&, i] {
          TRowSlice r = BandSlice(int(rows.size()), n, i);
          // With more threads than rows some slices are empty and have no row to write.
          if (!r.Empty()) rows[std::size_t(r.First)] += r.Last;
        });
      // Joining ends the step before the next one touches the same rows, and destroying an
      // unjoined thread would terminate the program.
      for (auto& t : threads) t.join();
    }
  benchmark::DoNotOptimize(rows.data());
}
BENCHMARK(BM_ThreadsPerStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
