// Writing a DFF file of a large simulation against zlib's compress2 at the
// fastest level of the same raw pixels: the thumbnail, the preview and the
// stream around the body should cost little beside the compression itself.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "imaging/DffFormat.h"
#include "imaging/ZDataBitMap.h"
#include "platform/BinaryStream.h"

namespace {

constexpr int DffBenchWidth = 6000, DffBenchHeight = 4000;

// A woven-looking picture: yarn colours in a twill, shaded along each thread.
void FillDffBenchPicture(TZDataBitMap& m) {
  m.AllocateInMemory(DffBenchWidth, DffBenchHeight, pf32bit, false);
  for (int y = 0; y < DffBenchHeight; ++y) {
    std::uint8_t* row = m.Rows()[std::size_t(y)];
    for (int x = 0; x < DffBenchWidth; ++x) {
      const bool warp = ((x / 6 + y / 6) % 4) < 2;
      const int shade = warp ? (x % 6) * 12 : (y % 6) * 12;
      row[4 * x] = std::uint8_t(warp ? 40 + shade : 180 - shade);
      row[4 * x + 1] = std::uint8_t(warp ? 90 + shade : 60 + shade);
      row[4 * x + 2] = std::uint8_t(warp ? 160 - shade : 30 + shade);
      row[4 * x + 3] = 255;
    }
  }
}

TZDataBitMap& DffBenchPicture() {
  static TZDataBitMap m;
  if (!m.Allocated()) FillDffBenchPicture(m);
  return m;
}

void BM_WriteDffFromDataBitmap(benchmark::State& state) {
  TZDataBitMap& m = DffBenchPicture();
  std::size_t bytes = 0;
  for (auto _ : state) {
    TBinaryWriter w;
    WriteDffFromDataBitmap(m, 96, 96, w, "bench");
    bytes = w.Bytes().size();
    benchmark::DoNotOptimize(w.Bytes().data());
  }
  state.counters["file_bytes"] = double(bytes);
}

std::vector<std::uint8_t> DffBenchRawPixels() {
  TZDataBitMap& m = DffBenchPicture();
  std::vector<std::uint8_t> raw(8 + std::size_t(DffBenchWidth) * DffBenchHeight * 4);
  for (int y = 0; y < DffBenchHeight; ++y)
    std::memcpy(raw.data() + 8 + std::size_t(y) * DffBenchWidth * 4, m.Rows()[std::size_t(y)], std::size_t(DffBenchWidth) * 4);
  return raw;
}

// compress2 as a caller uses it: the output buffer of compressBound made per call.
void BM_Compress2Level1Reference(benchmark::State& state) {
  const std::vector<std::uint8_t> raw = DffBenchRawPixels();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::vector<std::uint8_t> out(compressBound(uLong(raw.size())));
    uLongf size = uLongf(out.size());
    compress2(out.data(), &size, raw.data(), uLong(raw.size()), 1);
    bytes = size;
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["file_bytes"] = double(bytes);
}

// The compression alone, into one buffer made before the timing.
void BM_Compress2Level1ReusedBuffer(benchmark::State& state) {
  const std::vector<std::uint8_t> raw = DffBenchRawPixels();
  std::vector<std::uint8_t> out(compressBound(uLong(raw.size())));
  for (auto _ : state) {
    uLongf size = uLongf(out.size());
    compress2(out.data(), &size, raw.data(), uLong(raw.size()), 1);
    benchmark::DoNotOptimize(out.data());
  }
}

BENCHMARK(BM_WriteDffFromDataBitmap)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Compress2Level1Reference)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Compress2Level1ReusedBuffer)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
