// The document every read starts from: the heap it holds and the time to
// copy it, beside a memcpy of the same number of bytes (the floor of a copy
// that must keep them all). A document should hold the yarn records it uses,
// not every slot of every colourway.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstring>
#include <vector>

#include "document/FabricDocument.h"

namespace {

std::size_t DocMemHeapInUse() { return mallinfo2().uordblks; }

std::size_t DocMemHeapOfStartupDocument() {
  const std::size_t before = DocMemHeapInUse();
  auto doc = std::make_unique<TFabricDocument>(1);
  const std::size_t after = DocMemHeapInUse();
  benchmark::DoNotOptimize(doc.get());
  return after - before;
}

void BM_StartupDocumentCopy(benchmark::State& state) {
  const TFabricDocument startup(1);
  auto copy = std::make_unique<TFabricDocument>(startup);  // storage touched once, outside the timing
  for (auto _ : state) {
    *copy = startup;
    benchmark::DoNotOptimize(copy.get());
  }
  state.counters["heap_MB"] = double(DocMemHeapOfStartupDocument()) / 1e6;
}

void BM_MemcpyDocumentHeap(benchmark::State& state) {
  const std::size_t bytes = DocMemHeapOfStartupDocument();
  std::vector<char> from(bytes, 1), to(bytes, 2);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
  }
  state.counters["heap_MB"] = double(bytes) / 1e6;
}

}  // namespace

BENCHMARK(BM_StartupDocumentCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyDocumentHeap)->Unit(benchmark::kMillisecond);
