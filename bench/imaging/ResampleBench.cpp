// Scaling a 16 Mpx picture (4096 x 4096) to half and to twice its size with
// our resampler beside libvips's vips_resize of the same pixels, in turns,
// at the same thread count and the same pixel depth (24-bit pictures beside
// three bands, 32-bit beside four). Both write into a buffer kept and
// touched before the timing, as a view's back buffer is; the counter
// "ratio" is ours over libvips's.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../support/Beside.h"
#include "../support/Threads.h"
#include "imaging/ZBitmap.h"
#include "imaging/ZDataBitMap.h"
#include "imaging/ZResample.h"

#include <vips/vips.h>

namespace {

constexpr int Size = 4096;

// bytes: 3 or 4 a pixel; the fourth byte is opaque.
TZDataBitMap& Picture(int bytes) {
  auto make = [](int bytes) {
    auto* m = new TZDataBitMap;
    m->AllocateDataInMemory(Size, Size, bytes, bytes == 4 ? dt32bit : dt24bit, true);
    std::uint32_t seed = 1;
    for (int y = 0; y < Size; ++y) {
      std::uint8_t* row = m->Rows()[y];
      for (int x = 0; x < Size; ++x) {
        seed = seed * 1664525u + 1013904223u;
        std::uint8_t* p = row + bytes * x;
        p[0] = static_cast<std::uint8_t>(x / 16 + (seed >> 29));
        p[1] = static_cast<std::uint8_t>(y / 16);
        p[2] = static_cast<std::uint8_t>((x + y) / 32);
        if (bytes == 4) p[3] = 255;
      }
    }
    return m;
  };
  static TZDataBitMap* rgb = make(3);
  static TZDataBitMap* rgba = make(4);
  return bytes == 4 ? *rgba : *rgb;
}

struct TFilterPair {
  const char* Name;
  TResamplingFilter Ours;
  VipsKernel Vips;
};

// range(0): 1 = twice (else half), range(1): threads (0 = all the affinity
// allows), range(2): bytes a pixel.
void BM_ResampleBesideVips(benchmark::State& state, TFilterPair filter) {
  static const bool started = VIPS_INIT("resample_bench") == 0;
  if (!started) {
    state.SkipWithError("libvips did not start");
    return;
  }
  const double scale = state.range(0) ? 2.0 : 0.5;
  const int threads = bench::ThreadsOf(state.range(1));
  const int bytes = static_cast<int>(state.range(2));
  TZDataBitMap& map = Picture(bytes);
  vips_cache_set_max(0);
  vips_concurrency_set(threads);
  ResampleWorkers = threads;

  const int out = static_cast<int>(Size * scale);
  TZBitmap target;
  target.AllocateInMemory(out + 4, out + 4, pf32bit, true);
  std::vector<std::uint8_t> vipsPixels(std::size_t(out) * out * bytes, 1);  // touched before the timing

  VipsImage* in = vips_image_new_from_memory(map.Rows()[0], static_cast<std::size_t>(map.Stride()) * Size, Size, Size,
                                             bytes, VIPS_FORMAT_UCHAR);
  bool failed = false;
  auto theirs = [&] {
    VipsImage* scaled = nullptr;
    if (vips_resize(in, &scaled, scale, "kernel", filter.Vips, nullptr)) {
      failed = true;
      return;
    }
    VipsImage* into = vips_image_new_from_memory(vipsPixels.data(), vipsPixels.size(), scaled->Xsize, scaled->Ysize,
                                                 bytes, VIPS_FORMAT_UCHAR);
    if (!into || scaled->Xsize != out || scaled->Ysize != out || vips_image_write(scaled, into)) failed = true;
    if (into) g_object_unref(into);
    g_object_unref(scaled);
  };
  auto ours = [&] {
    // A cache made per draw, as a first paint at a new scale builds its weights.
    TResampleCache cache(false);
    ResampleDataBitmap(&map, &target, 0, 0, &cache, false, nullptr, filter.Ours, {0, 0, Size - 1, Size - 1}, scale,
                       scale);
    benchmark::DoNotOptimize(target.Rows()[out / 2][out / 2]);
  };
  ours();
  theirs();  // the first pass of each outside the timing: weights, libvips's start
  bench::RunBeside(state, "vips", ours, theirs);
  if (failed) state.SkipWithError(vips_error_buffer());
  g_object_unref(in);
  ResampleWorkers = 0;
  state.counters["threads"] = threads;
  state.counters["Mpx/s"] = benchmark::Counter(double(Size) * Size, benchmark::Counter::kIsIterationInvariantRate);
}

struct TRegister {
  TRegister() {
    // Ours has no nearest kernel by name: sfStretch takes the nearest pixel;
    // a box at x 2 takes one pixel too, so both stand beside libvips's nearest.
    const TFilterPair pairs[] = {{"nearest", sfStretch, VIPS_KERNEL_NEAREST},
                                 {"box", sfBox, VIPS_KERNEL_NEAREST},
                                 {"triangle", sfTriangle, VIPS_KERNEL_LINEAR},
                                 {"spline", sfSpline, VIPS_KERNEL_CUBIC}};
    for (const TFilterPair& p : pairs)
      benchmark::RegisterBenchmark((std::string("BesideVips/") + p.Name).c_str(), BM_ResampleBesideVips, p)
          ->ArgsProduct({{1, 0}, {1, 8}, {3, 4}})
          ->ArgNames({"x2", "threads", "bytes"})
          ->Unit(benchmark::kMillisecond)
          ->UseManualTime()
          ->Iterations(7);
  }
} registerAll;

}  // namespace

BENCHMARK_MAIN();
