// Sequence refill and shaft reduction against the plain algorithms they
// replace: a modulo per entry, and merging one pair of shafts at a time.
#include <benchmark/benchmark.h>

#include <random>

#include "../support/Beside.h"
#include "LiteralReduceShafts.h"
#include "document/DM.h"

namespace {

// The first repeat entries are the source and stay as they are; each later one copies entry i %
// repeat. With a repeat of 7, entry 7 takes entry 0 and entry 15 takes entry 1. The repeat must be
// above zero, or the modulo divides by zero.
void PlainRefill(TByteSequence& s, std::int32_t repeat) {
  for (std::int32_t i = repeat; i < MaxSequenceEntries; ++i) s[i] = s[i % repeat];
}

void BM_RefillPlainLoop(benchmark::State& state) {
  TFabricDocument doc(1);
  const auto repeat = std::int32_t(state.range(0));
  // No reset is needed between passes: a refill leaves the source entries alone, so each pass does
  // the same work again.
  for (auto _ : state) {
    PlainRefill(doc.WarpSequence, repeat);
    benchmark::DoNotOptimize(doc.WarpSequence.data());
  }
}

void BM_RefillRepeatWarpSequence(benchmark::State& state) {
  TDM dm(std::make_unique<TFabricDocument>(1));
  dm.Doc().WarpRepeat = std::int32_t(state.range(0));
  for (auto _ : state) {
    dm.RepeatWarpSequence();
    benchmark::DoNotOptimize(dm.Doc().WarpSequence.data());
  }
}

void BM_RefillRepeatDenting(benchmark::State& state) {
  TDM dm(std::make_unique<TFabricDocument>(1));
  dm.Doc().DentingRepeat = std::int32_t(state.range(0));
  for (auto _ : state) {
    dm.RepeatDenting();
    benchmark::DoNotOptimize(dm.Doc().Denting.data());
  }
}

// The same three repeats for all three, so that their times can be set side by side.
BENCHMARK(BM_RefillPlainLoop)->Arg(1)->Arg(7)->Arg(1000);
BENCHMARK(BM_RefillRepeatWarpSequence)->Arg(1)->Arg(7)->Arg(1000);
BENCHMARK(BM_RefillRepeatDenting)->Arg(1)->Arg(7)->Arg(1000);

// A card of 50000 picks and 2000 ends as a one-shaft-per-end peg plan:
// 1000 distinct random columns, each drafted twice, ends shuffled.
struct TCard {
  TMatrix PegPlan;
  std::vector<std::int32_t> Drafting;
  static constexpr std::int32_t Picks = 50000, Shafts = 2000;
  TCard() {
    // The fixed seed gives the same card on each run, so times from separate runs compare.
    std::mt19937 rng(11);
    std::vector<int> kindOf(Shafts);
    // Shafts j and j + 1000 get the same kind, for example 3 and 1003; the shuffle then scatters
    // the pairs but keeps each kind at exactly two shafts.
    for (int j = 0; j < Shafts; ++j) kindOf[j] = j % (Shafts / 2);
    std::shuffle(kindOf.begin(), kindOf.end(), rng);
    std::vector<std::vector<std::uint8_t>> kinds(Shafts / 2, std::vector<std::uint8_t>(Picks));
    for (auto& k : kinds)
      for (auto& v : k) v = std::uint8_t(rng() & 1);
    ResizeMatrix(PegPlan, Picks, Shafts);
    // The kinds are stored by column and the plan by pick, hence the swapped indices.
    for (int p = 0; p < Picks; ++p)
      for (int j = 0; j < Shafts; ++j) PegPlan[p][j] = kinds[kindOf[j]][p];
    Drafting.resize(MaxSequenceEntries);
    for (int i = 0; i < MaxSequenceEntries; ++i) Drafting[i] = i % Shafts;
  }
};

// Built on the first call, which the benchmarks make outside their timed part, and shared by all
// of them. It is const: a reduction changes its input, so each pass works on a copy.
const TCard& Card() {
  static const TCard card;
  return card;
}

void BM_ReduceShaftsLiteral(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    TMatrix peg = Card().PegPlan;
    std::vector<std::int32_t> drafting = Card().Drafting;
    std::int32_t shafts = TCard::Shafts;
    state.ResumeTiming();
    LiteralReduceShafts(peg, shafts, TCard::Picks, drafting.data(), drafting.size());
    benchmark::DoNotOptimize(shafts);
  }
}

void BM_ReduceShaftsHashed(benchmark::State& state) {
  TDM dm(std::make_unique<TFabricDocument>(1));
  auto& d = dm.Doc();
  for (auto _ : state) {
    // The pass before left a reduced card in the document. Plan, shaft count and drafting are put
    // back together, untimed, since copying 100 million cells would swamp the result.
    state.PauseTiming();
    d.PegPlan = Card().PegPlan;
    d.PegPlanPicks = TCard::Picks;
    d.ShaftCount = TCard::Shafts;
    std::copy(Card().Drafting.begin(), Card().Drafting.end(), d.Drafting.data());
    state.ResumeTiming();
    dm.ReduceShafts();
    benchmark::DoNotOptimize(d.ShaftCount);
  }
}

// The two in turns on the same card, so that both meet the same load;
// "ratio" is the literal algorithm's time over ours.
void BM_ReduceShaftsBesideLiteral(benchmark::State& state) {
  TDM dm(std::make_unique<TFabricDocument>(1));
  auto& d = dm.Doc();
  std::vector<double> ours, literal, ratio;
  // Declared outside the loop so that the last pass's count is still there for the comparison
  // below.
  std::int32_t literalShafts = 0;
  for (auto _ : state) {
    d.PegPlan = Card().PegPlan;
    d.PegPlanPicks = TCard::Picks;
    d.ShaftCount = TCard::Shafts;
    std::copy(Card().Drafting.begin(), Card().Drafting.end(), d.Drafting.data());
    TMatrix peg = Card().PegPlan;
    std::vector<std::int32_t> drafting = Card().Drafting;
    literalShafts = TCard::Shafts;
    const double a = bench::TimeMs([&] { dm.ReduceShafts(); });
    const double b = bench::TimeMs([&] { LiteralReduceShafts(peg, literalShafts, TCard::Picks, drafting.data(), drafting.size()); });
    benchmark::DoNotOptimize(d.ShaftCount);
    benchmark::DoNotOptimize(literalShafts);
    // The library wants seconds and TimeMs gives milliseconds. Only our time is reported as the
    // benchmark's own; the literal time appears in the counters.
    state.SetIterationTime(a / 1000);
    ours.push_back(a);
    literal.push_back(b);
    ratio.push_back(b / a);
  }
  // Compares the shaft counts left by the last pass, not the plans or the draftings.
  if (d.ShaftCount != literalShafts) state.SkipWithError("the two reductions disagree");
  state.counters["ours_ms"] = bench::Median(ours);
  state.counters["literal_ms"] = bench::Median(literal);
  // The median of the per-pass ratios, not the ratio of the two medians, so each ratio comes from
  // two neighbouring runs. Passes of 30 ms and 900 ms would give 30.
  state.counters["ratio"] = bench::Median(ratio);
}

// The pass counts are fixed because the library would otherwise choose them from the timed part
// alone, and the untimed copying comes on top in each pass.
BENCHMARK(BM_ReduceShaftsLiteral)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReduceShaftsHashed)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReduceShaftsBesideLiteral)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
