// The search for every float of a 2400 x 4000 card holding about 100000
// floats (half along the ends, half along the picks, of 10 to 14 points over
// a plain weave), with the limits at 8: ours, with its hash set, against the
// literal walk whose list is searched for each new float, and against one
// walk that reads every card byte twice and counts the changes of side, the
// floor of any scan that measures runs across the repeat boundary.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "imaging/ZDataBitMap.h"
#include "jacquard/FloatSearch.h"

namespace {

constexpr int CardEnds = 2400, CardPicks = 4000, Limit = 8;

struct TBenchCard {
  std::shared_ptr<TZDataBitMap> Map, Pick, End;
  TFloatCard Card() const { return TFloatCard(Map.get(), Pick.get(), End.get()); }
};

std::shared_ptr<TZDataBitMap> BenchMap(int w, int h, std::uint8_t fill) {
  auto m = std::make_shared<TZDataBitMap>();
  m->AllocateInMemory(w, h, pf8bit, false, TPalArray(256));
  m->FillBytes(fill);
  return m;
}

const TBenchCard& Card() {
  static const TBenchCard card = [] {
    TBenchCard c;
    c.Map = BenchMap(CardEnds, CardPicks, 34);
    c.Pick = BenchMap(9, CardPicks, 16);
    c.End = BenchMap(CardEnds, 4, 0);
    for (int r = 0; r < CardPicks; ++r) {
      c.Pick->SetByte(0, r, std::uint8_t(16 + r % 4));
      for (int e = 0; e < CardEnds; ++e) c.Map->SetByte(e, r, (e + r) % 2 ? 34 : 255);
    }
    for (int e = 0; e < CardEnds; ++e) c.End->SetByte(e, 0, std::uint8_t(e % 6));
    std::mt19937 rng(43);
    for (int i = 0; i < 66000; ++i) {
      const int length = 10 + int(rng() % 5);
      const int e = int(rng() % CardEnds), r = int(rng() % CardPicks);
      for (int k = 0; k < length; ++k) c.Map->SetByte(e, (r + k) % CardPicks, 255);
    }
    for (int i = 0; i < 66000; ++i) {
      const int length = 10 + int(rng() % 5);
      const int e = int(rng() % CardEnds), r = int(rng() % CardPicks);
      for (int k = 0; k < length; ++k) c.Map->SetByte((e + k) % CardEnds, r, 34);
    }
    return c;
  }();
  return card;
}

void BM_FindAllFloats(benchmark::State& state) {
  const TFloatCard card = Card().Card();
  std::size_t found = 0;
  for (auto _ : state) {
    auto floats = FindAllFloats(card, Limit, Limit, {});
    found = floats.size();
    benchmark::DoNotOptimize(floats.data());
  }
  state.counters["floats"] = double(found);
}
BENCHMARK(BM_FindAllFloats)->Unit(benchmark::kMillisecond);

void BM_FindAllFloatsByListScan(benchmark::State& state) {
  const TFloatCard card = Card().Card();
  std::size_t found = 0;
  for (auto _ : state) {
    auto floats = FindAllFloatsByListScan(card, Limit, Limit, {});
    found = floats.size();
    benchmark::DoNotOptimize(floats.data());
  }
  state.counters["floats"] = double(found);
}
BENCHMARK(BM_FindAllFloatsByListScan)->Unit(benchmark::kMillisecond)->Iterations(1);

// Every byte read twice, each compared with the one before it.
void BM_TwoWalksOverTheCard(benchmark::State& state) {
  const TFloatCard card = Card().Card();
  for (auto _ : state) {
    std::int64_t changes = 0;
    for (int pass = 0; pass < 2; ++pass)
      for (int r = 0; r < CardPicks; ++r) {
        const std::uint8_t* row = card.Row(r);
        bool last = row[CardEnds - 1] == 255;
        for (int e = 0; e < CardEnds; ++e) {
          const bool side = row[e] == 255;
          changes += side != last;
          last = side;
        }
      }
    benchmark::DoNotOptimize(changes);
  }
}
BENCHMARK(BM_TwoWalksOverTheCard)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
