// The in-memory wave of a 4000 x 3000 picture (by columns, amplitude 5)
// against libvips' mapim, which resamples bilinearly at the same coordinates
// with the same white outside, each at one worker and at all of them.
#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <thread>
#include <vector>

#include "document/WaveDistortion.h"
#include "imaging/DibImage.h"

namespace {

// Distorts one generated picture with WaveDistortByColumn and with libvips' mapim. Both read the
// picture from WaveBenchPicture() and take their worker count from the benchmark argument through
// WaveBenchWorkers(). The libvips side first copies the pixels and works out a map of source
// coordinates, all before its timed loop.
constexpr int WaveBenchWidth = 4000, WaveBenchHeight = 3000, WaveBenchAmplitude = 5;

const TDibImage& WaveBenchPicture() {
  static const TDibImage* picture = [] {
    auto* p = new TDibImage;
    CreateDib32(*p, WaveBenchWidth, WaveBenchHeight);
    std::uint32_t v = 7;
    for (int y = 0; y < WaveBenchHeight; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(p->GetScanLine(y));
      for (int x = 0; x < WaveBenchWidth; ++x) {
        v = v * 1664525u + 1013904223u;
        // Tiles of 40 x 30 pixels in stepped colours, opaque, with the top four bits of the
        // generator XORed into the lowest byte as noise of 0 to 15.
        row[x] = 0xFF000000u | ((std::uint32_t(x / 40 + y / 30) * 0x010305u & 0xFFFFFFu) ^ (v >> 28));
      }
    }
    return p;
  }();
  return *picture;
}

// An argument of 0 means every hardware thread; hardware_concurrency may itself return 0 when it
// can't tell, hence the floor of one.
int WaveBenchWorkers(int arg) { return arg == 0 ? int(std::max(1u, std::thread::hardware_concurrency())) : arg; }

void BM_WaveByColumnOurs(benchmark::State& state) {
  const TDibImage& source = WaveBenchPicture();
  const int workers = WaveBenchWorkers(int(state.range(0)));
  TDibImage target;
  for (auto _ : state) {
    WaveDistortByColumn(target, source, WaveBenchAmplitude, {}, workers);
    benchmark::DoNotOptimize(target.GetScanLine(0));
  }
  state.counters["workers"] = workers;
  state.SetItemsProcessed(state.iterations() * WaveBenchWidth * WaveBenchHeight);
}

void BM_WaveByColumnVipsMapim(benchmark::State& state) {
  static const bool started = VIPS_INIT("weave-bench") == 0;
  if (!started) {
    state.SkipWithError("libvips did not start");
    return;
  }
  // With the operation cache on, a repeated mapim on the same inputs could be answered from the
  // cache, and the loop would time a lookup.
  vips_cache_set_max(0);
  const int workers = WaveBenchWorkers(int(state.range(0)));
  vips_concurrency_set(workers);
  const TDibImage& source = WaveBenchPicture();
  // The picture's rows top first, as libvips holds them.
  std::vector<std::uint8_t> pixels(std::size_t(WaveBenchWidth) * WaveBenchHeight * 4);
  for (int y = 0; y < WaveBenchHeight; ++y)
    std::memcpy(pixels.data() + std::size_t(y) * WaveBenchWidth * 4, source.GetScanLine(y), std::size_t(WaveBenchWidth) * 4);
  // The same coordinates as the column wave: (d, j + A sin(A pi d / (W - 1))).
  std::vector<float> index(std::size_t(WaveBenchWidth) * WaveBenchHeight * 2);
  for (int j = 0; j < WaveBenchHeight; ++j)
    for (int d = 0; d < WaveBenchWidth; ++d) {
      // The offset is 0 at column 0 and close to 5 at column 400, where the angle is about pi / 2.
      // Output row 10 there reads from row 15, and row 2999 reads from below the picture and gets
      // the background.
      const double off = WaveBenchAmplitude * std::sin(WaveBenchAmplitude * std::numbers::pi * d / (WaveBenchWidth - 1));
      float* at = index.data() + (std::size_t(j) * WaveBenchWidth + std::size_t(d)) * 2;
      at[0] = float(d);
      at[1] = float(j + off);
    }
  // libvips wraps this memory without copying it, so pixels and index must outlive in and map.
  VipsImage* in = vips_image_new_from_memory(pixels.data(), pixels.size(), WaveBenchWidth, WaveBenchHeight, 4,
                                             VIPS_FORMAT_UCHAR);
  VipsImage* map = vips_image_new_from_memory(index.data(), index.size() * sizeof(float), WaveBenchWidth,
                                              WaveBenchHeight, 2, VIPS_FORMAT_FLOAT);
  VipsArrayDouble* white = vips_array_double_newv(4, 255.0, 255.0, 255.0, 255.0);
  for (auto _ : state) {
    VipsImage* result = nullptr;
    std::size_t size = 0;
    void* out = nullptr;
    // mapim only sets up the operation; the pixels are computed while write_to_memory pulls them.
    // The buffer it returns belongs to the caller, hence g_free in each pass.
    if (vips_mapim(in, &result, map, "background", white, nullptr) != 0 ||
        (out = vips_image_write_to_memory(result, &size)) == nullptr) {
      state.SkipWithError(vips_error_buffer());
      if (result) g_object_unref(result);
      break;
    }
    benchmark::DoNotOptimize(out);
    g_free(out);
    g_object_unref(result);
  }
  vips_area_unref(VIPS_AREA(white));
  g_object_unref(map);
  g_object_unref(in);
  state.counters["workers"] = workers;
  state.SetItemsProcessed(state.iterations() * WaveBenchWidth * WaveBenchHeight);
}

}  // namespace

// Wall-clock time is used because the CPU time of the main thread would leave out what the other
// workers do.
BENCHMARK(BM_WaveByColumnOurs)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WaveByColumnVipsMapim)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
