// Scaling a 16 Mpx picture (4096 x 4096, 24-bit) to half and to twice its
// size with our filtered resampler, single-threaded and in row bands, beside
// libvips's vips_resize on the same pixels when it is found.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "imaging/ZBitmap.h"
#include "imaging/ZDataBitMap.h"
#include "imaging/ZResample.h"

#ifdef WEAVE_BENCH_VIPS
#include <vips/vips.h>
#endif

namespace {

constexpr int Size = 4096;

TZDataBitMap& Picture() {
  static TZDataBitMap* map = [] {
    auto* m = new TZDataBitMap;
    m->AllocateDataInMemory(Size, Size, 3, dt24bit, true);
    std::uint32_t seed = 1;
    for (int y = 0; y < Size; ++y) {
      std::uint8_t* row = m->Rows()[y];
      for (int x = 0; x < Size; ++x) {
        seed = seed * 1664525u + 1013904223u;
        row[3 * x] = static_cast<std::uint8_t>(x / 16 + (seed >> 29));
        row[3 * x + 1] = static_cast<std::uint8_t>(y / 16);
        row[3 * x + 2] = static_cast<std::uint8_t>((x + y) / 32);
      }
    }
    return m;
  }();
  return *map;
}

int Threads(bool threaded) { return threaded ? static_cast<int>(std::max(1u, std::thread::hardware_concurrency())) : 1; }

void Ours(benchmark::State& state, TResamplingFilter filter, double scale, bool threaded) {
  TZDataBitMap& map = Picture();
  TZBitmap target;
  int out = static_cast<int>(Size * scale) + 4;
  target.AllocateInMemory(out, out, pf32bit, true);
  ResampleWorkers = Threads(threaded);
  for (auto _ : state) {
    // A cache made per draw, as a first paint at a new scale builds its weights.
    TResampleCache cache(false);
    ResampleDataBitmap(&map, &target, 0, 0, &cache, false, nullptr, filter, {0, 0, Size - 1, Size - 1}, scale, scale);
    benchmark::DoNotOptimize(target.Rows()[out / 2][out / 2]);
  }
  ResampleWorkers = 1;
  state.counters["Mpx/s"] = benchmark::Counter(double(Size) * Size, benchmark::Counter::kIsIterationInvariantRate);
}

#ifdef WEAVE_BENCH_VIPS
void Vips(benchmark::State& state, VipsKernel kernel, double scale, bool threaded) {
  static bool started = VIPS_INIT("resample_bench") == 0;
  if (!started) {
    state.SkipWithError("libvips did not start");
    return;
  }
  vips_cache_set_max(0);
  vips_concurrency_set(Threads(threaded));
  TZDataBitMap& map = Picture();
  for (auto _ : state) {
    VipsImage* in = vips_image_new_from_memory(map.Rows()[0], static_cast<std::size_t>(map.Stride()) * Size, Size,
                                               Size, 3, VIPS_FORMAT_UCHAR);
    VipsImage* out = nullptr;
    if (vips_resize(in, &out, scale, "kernel", kernel, nullptr)) {
      state.SkipWithError(vips_error_buffer());
      g_object_unref(in);
      break;
    }
    std::size_t bytes = 0;
    void* pixels = vips_image_write_to_memory(out, &bytes);
    benchmark::DoNotOptimize(pixels);
    g_free(pixels);
    g_object_unref(out);
    g_object_unref(in);
  }
  state.counters["Mpx/s"] = benchmark::Counter(double(Size) * Size, benchmark::Counter::kIsIterationInvariantRate);
}
#endif

struct TRegister {
  TRegister() {
    struct {
      const char* name;
      TResamplingFilter ours;
    } kernels[] = {{"box", sfBox}, {"triangle", sfTriangle}, {"spline", sfSpline}};
    for (double scale : {0.5, 2.0}) {
      for (bool threaded : {false, true}) {
        std::string suffix = std::string(scale < 1 ? "/down" : "/up") + (threaded ? "/threads" : "/single");
        for (auto& k : kernels)
          benchmark::RegisterBenchmark(("Ours/" + std::string(k.name) + suffix).c_str(), Ours, k.ours, scale, threaded)
              ->Unit(benchmark::kMillisecond)
              ->UseRealTime();
#ifdef WEAVE_BENCH_VIPS
        struct {
          const char* name;
          VipsKernel kernel;
        } vips[] = {{"nearest", VIPS_KERNEL_NEAREST}, {"linear", VIPS_KERNEL_LINEAR}, {"cubic", VIPS_KERNEL_CUBIC},
                    {"lanczos3", VIPS_KERNEL_LANCZOS3}};
        for (auto& k : vips)
          benchmark::RegisterBenchmark(("Vips/" + std::string(k.name) + suffix).c_str(), Vips, k.kernel, scale,
                                       threaded)
              ->Unit(benchmark::kMillisecond)
              ->UseRealTime();
#endif
      }
    }
  }
} registerAll;

}  // namespace

BENCHMARK_MAIN();
