// Inserting 1000 picks at pick 0 of a dobby fabric of 49000 picks on 24
// shafts (the result fills the 50000-entry sequences). The reference moves
// the same data with memmove: the peg plan laid flat and the weft and
// regulator sequences. Ours must stay within 3 times the reference.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "dobby/TechEdit.h"
#include "document/DM.h"

namespace {

constexpr int EditPicks = 49000, EditInserted = 1000, EditShafts = 24;

std::unique_ptr<TDM> MakeLongPegPlan() {
  auto dm = std::make_unique<TDM>(std::make_unique<TFabricDocument>(1));
  auto& d = dm->Doc();
  d.JacquardMode = false;
  d.ShaftCount = EditShafts;
  d.PegPlanPicks = EditPicks;
  ResizeMatrix(d.PegPlan, EditPicks, EditShafts, 1);
  for (int p = 0; p < EditPicks; ++p)
    for (int s = 0; s < EditShafts; ++s) d.PegPlan[p][s] = ((s + p) % 3) == 0 ? 0 : 1;
  d.WeftRepeat = d.RegulatorRepeat = EditPicks;
  for (int p = 0; p < EditPicks; ++p) d.WeftSequence[p] = std::uint8_t(p % 5);
  dm->RepeatAllSequences();
  return dm;
}

void BM_InsertPicksAtPickZero(benchmark::State& state) {
  auto dm = MakeLongPegPlan();
  TTechSection section(*dm);
  TTechEditor editor(*dm, section);
  auto& d = dm->Doc();
  // Timed by hand: the plan is put back between runs, outside the time.
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    editor.InsertPicksAt(0, EditInserted, true);
    benchmark::DoNotOptimize(d.PegPlan.data());
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    d.PegPlan.erase(d.PegPlan.begin(), d.PegPlan.begin() + EditInserted);
    d.PegPlanPicks = d.WeftRepeat = d.RegulatorRepeat = EditPicks;
  }
}

void BM_MemmoveSequences(benchmark::State& state) {
  std::vector<std::uint8_t> plan(std::size_t(MaxSequenceEntries) * EditShafts, 1);
  std::vector<std::uint8_t> weft(MaxSequenceEntries, 2), regulator(MaxSequenceEntries, 0);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::memmove(plan.data() + std::size_t(EditInserted) * EditShafts, plan.data(), std::size_t(EditPicks) * EditShafts);
    std::memset(plan.data(), 1, std::size_t(EditInserted) * EditShafts);
    for (auto* s : {&weft, &regulator}) {
      std::memmove(s->data() + EditInserted, s->data(), EditPicks);
      std::memset(s->data(), 0, EditInserted);
    }
    benchmark::DoNotOptimize(plan.data());
    benchmark::DoNotOptimize(weft.data());
    benchmark::DoNotOptimize(regulator.data());
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

}  // namespace

BENCHMARK(BM_InsertPicksAtPickZero)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemmoveSequences)->UseManualTime()->Unit(benchmark::kMicrosecond);
