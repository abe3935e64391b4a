// The 32-bit copy and fill of the DIB images against the memory bandwidth
// the machine gives a plain memcpy / memset of the same bytes.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "imaging/DibImage.h"

namespace {

// Measures BltDibToDib32Fast and FillDib on square pictures beside memcpy and memset on plain
// vectors. Each benchmark makes its own buffers before the loop and reports bytes per second,
// which is the figure to compare, since the 24-bit picture holds fewer bytes than the others.
constexpr int Side = 2048;  // a large simulation picture: 16 MB at 32 bits

void BM_BltDibToDib32Fast(benchmark::State& state) {
  TDibImage src, dst;
  CreateDib32(src, Side, Side);
  CreateDib32(dst, Side, Side);
  // Writing both pictures first brings their pages into memory, so the loop does not pay for page
  // faults.
  std::memset(src.Bits(), 0x5A, src.ImageSize());
  std::memset(dst.Bits(), 0, dst.ImageSize());
  for (auto _ : state) {
    BltDibToDib32Fast(dst, src, 0, 0, 0, 0, Side, Side);
    // Makes the compiler treat memory as read here, so the copied pixels can't be dropped as
    // unused.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(src.ImageSize()));
}

void BM_MemcpyReference(benchmark::State& state) {
  std::vector<std::uint8_t> a(std::size_t(Side) * Side * 4, 0x5A), b(a.size());
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(a.size()));
}

void BM_FillDib32(benchmark::State& state) {
  TDibImage im;
  CreateDib32(im, Side, Side);
  std::uint32_t colour = 0xFF102030;
  for (auto _ : state) {
    // The colour changes with each pass, so no fill repeats the one before it.
    FillDib(im, colour++);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(im.ImageSize()));
}

void BM_FillDib24(benchmark::State& state) {
  TDibImage im;
  CreateDib24(im, Side, Side);
  for (auto _ : state) {
    FillDib(im, 0x102030);
    benchmark::ClobberMemory();
  }
  // Taken from the image itself: at three bytes a pixel a row is 6144 bytes, already a multiple of
  // four, and a pass fills 12,582,912 bytes.
  state.SetBytesProcessed(state.iterations() * std::int64_t(im.ImageSize()));
}

void BM_MemsetReference(benchmark::State& state) {
  std::vector<std::uint8_t> a(std::size_t(Side) * Side * 4);
  int v = 0;
  for (auto _ : state) {
    std::memset(a.data(), v++ & 0xFF, a.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(a.size()));
}

}  // namespace

BENCHMARK(BM_BltDibToDib32Fast);
BENCHMARK(BM_MemcpyReference);
BENCHMARK(BM_FillDib32);
BENCHMARK(BM_FillDib24);
BENCHMARK(BM_MemsetReference);
