// Converting 200 ".db1" cards into fabric files against the floor of the
// same work: loading the model fabric and saving it 200 times. The counter
// "ratio" is the conversion's time over the floor's; it should stay at or
// below 1.2.
#include <benchmark/benchmark.h>

#include <chrono>

#include "document/DM.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"
#include "production/DB1BatchImport.h"

namespace {

// Builds a model fabric and a set of synthetic cards once, then times two spans in each iteration.
// The first converts all the cards in one call, the second loads and saves the model as often as
// there are cards. Both start from the same model file and settings but write to separate folders,
// and their summed times give the counters.
constexpr int Cards = 200;

struct TBatchBench {
  TScriptedUserInterface ui;
  TDM dm{std::make_unique<TFabricDocument>(1)};
  std::string folder = PrivateTempFolder() + "db1-bench/";
  std::vector<std::string> cards;
  TBatchBench() {
    // Installed before the document work below, with Yes as the default answer.
    SetUserInterface(&ui);
    ui.DefaultAnswer = TAnswer::Yes;
    ForceDirectories(folder + "yarns");
    ForceDirectories(folder + "out");
    ForceDirectories(folder + "floor");
    dm.Settings.DefaultYarnFolder = folder + "yarns";
    dm.NewDobbyFabric();
    auto& d = dm.Doc();
    d.ShaftCount = 16;
    d.PegPlanPicks = 400;
    ResizeMatrix(d.PegPlan, d.PegPlanPicks, d.ShaftCount, 1);
    for (int p = 0; p < d.PegPlanPicks; ++p)
      for (int s = 0; s < d.ShaftCount; ++s) d.PegPlan[std::size_t(p)][std::size_t(s)] = (p + s) % 3 ? 1 : 0;
    dm.SaveFabricFile(folder + "model.zqf");
    for (int c = 0; c < Cards; ++c) {
      std::vector<std::uint8_t> card;
      const int picks = 100 + c;
      // Five bytes a pick, eight zeros, then the pick count, high byte first. Card 199 has 299
      // picks, so 1495 + 8 + 2 = 1505 bytes, ending in 1 and 43. The casts keep the low byte, so p
      // starts again from 0 at pick 256.
      for (int p = 0; p < picks; ++p)
        for (std::uint8_t b : {std::uint8_t(p), std::uint8_t(c), std::uint8_t(p ^ c), std::uint8_t(0x80), std::uint8_t(1)})
          card.push_back(b);
      card.insert(card.end(), 8, 0);
      card.push_back(std::uint8_t(picks >> 8));
      card.push_back(std::uint8_t(picks));
      cards.push_back(folder + "card" + std::to_string(c) + ".db1");
      WriteFileAtomic(cards.back(), card);
    }
  }
  // The interface is a member, so its pointer is withdrawn before it is destroyed.
  ~TBatchBench() { SetUserInterface(nullptr); }
};

void BM_Db1BatchAgainstLoadAndSave(benchmark::State& state) {
  // Static, so that further calls of this function reuse the cards and the model.
  static TBatchBench b;
  using clock = std::chrono::steady_clock;
  double conversion = 0, floor = 0;
  for (auto _ : state) {
    auto t0 = clock::now();
    auto r = ConvertDB1Cards(b.dm, b.folder + "model.zqf", b.cards, b.folder + "out", 0);
    benchmark::DoNotOptimize(r);
    auto t1 = clock::now();
    // Made after t1, so building this document and copying the settings count in the floor.
    TDM plain{std::make_unique<TFabricDocument>(1)};
    plain.Settings = b.dm.Settings;
    for (int c = 0; c < Cards; ++c) {
      plain.LoadFabricFile(b.folder + "model.zqf");
      plain.SaveFabricFile(b.folder + "floor/card" + std::to_string(c) + ".zqf");
    }
    auto t2 = clock::now();
    conversion += std::chrono::duration<double>(t1 - t0).count();
    floor += std::chrono::duration<double>(t2 - t1).count();
  }
  // Seconds are means per iteration; the ratio needs no such division, as both sums cover the same
  // iterations.
  state.counters["conversion_s"] = conversion / double(state.iterations());
  state.counters["floor_s"] = floor / double(state.iterations());
  state.counters["ratio"] = floor > 0 ? conversion / floor : 0;
}
BENCHMARK(BM_Db1BatchAgainstLoadAndSave)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
