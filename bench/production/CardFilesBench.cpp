// Writing a 2688-hook card of 50000 picks as ".zc5" (the JC5 byte stream
// built and packed as one gzip member) against zlib packing the same bytes
// alone. The counter "ratio" is ours over zlib's; it should stay at or below 1.3.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <vector>

#include "production/CardFiles.h"

namespace {

TJC5Card CardFilesBenchCard() {
  TJC5Card c;
  c.Name = "BENCH";
  c.Zones = {{3, 2688, JC5ZoneLabel(3, 2688)}};
  c.Card.Resize(2688, 50000);
  for (std::size_t k = 0; k < c.Card.Rows.size(); ++k) c.Card.Rows[k] = std::uint8_t((k * 2654435761u >> 13) & (k % 7 ? 0xF0 : 0x0F));
  return c;
}

std::size_t CardFilesBenchZlibGzip(const std::vector<std::uint8_t>& data) {
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
  std::vector<std::uint8_t> out(deflateBound(&z, uLong(data.size())) + 32);
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = uInt(data.size());
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  deflate(&z, Z_FINISH);
  const std::size_t n = z.total_out;
  deflateEnd(&z);
  return n;
}

void BM_ZC5AgainstZlibGzip(benchmark::State& state) {
  static const TJC5Card card = CardFilesBenchCard();
  static const std::vector<std::uint8_t> plain = WriteJC5Parts(card, false).front();
  using clock = std::chrono::steady_clock;
  double ours = 0, reference = 0;
  for (auto _ : state) {
    auto t0 = clock::now();
    benchmark::DoNotOptimize(WriteZC5(card).size());
    auto t1 = clock::now();
    benchmark::DoNotOptimize(CardFilesBenchZlibGzip(plain));
    auto t2 = clock::now();
    ours += std::chrono::duration<double>(t1 - t0).count();
    reference += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["ratio"] = ours / reference;
}
BENCHMARK(BM_ZC5AgainstZlibGzip)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
