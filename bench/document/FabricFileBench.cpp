// Opening and saving a 50000-pick jacquard fabric with 8 colourways against
// the floor of the same work: zlib inflating and deflating the card's bytes,
// which are most of what the file holds. The pairs timed in turns print the
// ratio: load against inflate, and save less the atomic write of its bytes
// (one fsync) against deflate.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <random>

#include "../support/Beside.h"
#include "document/DM.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"

namespace {

// Saves and loads one large generated fabric and sets each beside zlib packing or unpacking the
// same weave bytes. The benchmarks share one fixture, made on the first call of Bench(): it fills
// the document, flattens the weave matrix into card, then saves and reloads the file, so a load
// finds a file on disk whichever benchmark runs first. The paired benchmarks time both sides
// within the same run and are the ones to read for a ratio; the plain ones time one side each and
// report throughput over the card's bytes.
constexpr std::int32_t Picks = 50000, Ends = 480;

// A design of 16 x 100 motif cells, each woven in one of four weaves, the
// way a jacquard card repeats weaves over the figure.
void FillCard(TFabricDocument& d) {
  // The fixed seed and the plain modulo, with no library distribution between them, give the same
  // motif on every run, so timings of different builds pack the same data.
  std::mt19937 rng(5);
  std::vector<int> motif(16 * 100);
  for (auto& m : motif) m = int(rng() % 4);
  d.WeaveMatrix.assign(Picks, std::vector<std::uint8_t>(Ends));
  for (std::int32_t p = 0; p < Picks; ++p)
    for (std::int32_t e = 0; e < Ends; ++e) {
      // A motif cell covers 30 ends by 500 picks. The last point, p = 49999 and e = 479, gives 99
      // * 16 + 15 = 1599, the last entry of motif; more than 480 ends would spill into the next
      // motif row and finally past the vector.
      const int weave = motif[std::size_t((p / 500) % 100 * 16 + e / 30)];
      // Weave 0 alternates at each end and pick, weave 1 runs two up and two down, weave 2 raises
      // one end in eight and weave 3 one in five. For weave 3, end 1 on pick 2 gives 1 + 4 = 5, so
      // it is raised. A raised point is stored as 0, a lowered one as 1.
      const bool raised = weave == 0 ? (e + p) % 2 == 0 : weave == 1 ? (e + p) % 4 < 2 : weave == 2 ? (e * 3 + p) % 8 == 0 : (e + 2 * p) % 5 == 0;
      d.WeaveMatrix[std::size_t(p)][std::size_t(e)] = raised ? 0 : 1;
    }
}

struct TBench {
  TScriptedUserInterface ui;
  TDM dm{std::make_unique<TFabricDocument>(1)};
  std::string folder = PrivateTempFolder() + "fabric-bench/";
  // Members are initialised in the order they are declared, so folder has to stay above file.
  std::string file = folder + "big.zqf";
  TBytes card;  // the card's bytes as the file packs them
  TBench() {
    SetUserInterface(&ui);
    ui.DefaultAnswer = TAnswer::Yes;
    ForceDirectories(folder);
    dm.NewJacquardFabric();
    auto& d = dm.Doc();
    FillCard(d);
    d.PegPlanPicks = Picks;
    d.DraftingRepeat = Ends;
    d.TotalEnds = Ends * 10;
    d.ColourwayCount = 8;
    d.WarpRepeat = 6;
    d.WeftRepeat = Picks;
    for (std::int32_t i = 0; i < d.WarpRepeat; ++i) d.WarpSequence[std::size_t(i)] = std::uint8_t(i % 4);
    // Seven picks of each value 0 to 7 in turn, so the order comes round every 56 picks, while
    // WeftRepeat is declared as the full 50000.
    for (std::int32_t i = 0; i < d.WeftRepeat; ++i) d.WeftSequence[std::size_t(i)] = std::uint8_t(i / 7 % 8);
    for (int c = 0; c < 8; ++c) {
      d.ColourwayWarpNames[std::size_t(c)] = d.ColourwayWeftNames[std::size_t(c)] = "Colourway " + std::to_string(c + 1);
      // Adding the slot number keeps the slots of a colourway apart: colourway 0 has 0x102030 in
      // slot 0 and 0x102033 in slot 3, and colourway 1 starts at 0x204060.
      for (int k = 0; k < MaxColourSlots; ++k)
        d.ColourwayWarpColours[std::size_t(c)][std::size_t(k)] = d.ColourwayWeftColours[std::size_t(c)][std::size_t(k)] =
            TColor(0x102030u * std::uint32_t(c + 1) + std::uint32_t(k));
    }
    dm.RepeatAllSequences();
    dm.SetWarpColourCount(dm.CountWarpColoursUsed());
    dm.SetWeftColourCount(dm.CountWeftColoursUsed());
    card.reserve(std::size_t(Picks) * Ends);
    // One byte per end, pick after pick: 50000 * 480 = 24,000,000 bytes, reserved above so that
    // the appends don't reallocate.
    for (const auto& row : d.WeaveMatrix) card.insert(card.end(), row.begin(), row.end());
    if (!dm.SaveFabricFile(file)) std::abort();
    // One open first, as a user opens fabric after fabric: the loads timed
    // meet the memory an open fabric leaves, not fresh pages.
    if (!dm.LoadFabricFile(file)) std::abort();
  }
  ~TBench() { SetUserInterface(nullptr); }
};

// Built inside the first benchmark that asks, before its timed loop starts. The object is not
// deleted, so ~TBench does not run at exit.
TBench& Bench() {
  static TBench* bench = new TBench;
  return *bench;
}

void BM_SaveFabricFile(benchmark::State& state) {
  auto& b = Bench();
  for (auto _ : state)
    if (!b.dm.SaveFabricFile(b.file)) state.SkipWithError("save failed");
  // Throughput counts the card's bytes, not the size of the file, so that it compares directly
  // with the zlib benchmarks.
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(b.card.size()));
}

void BM_LoadFabricFile(benchmark::State& state) {
  auto& b = Bench();
  for (auto _ : state)
    if (!b.dm.LoadFabricFile(b.file)) state.SkipWithError("load failed");
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(b.card.size()));
}

// The floor: the writer packs the card at level 1, the reader inflates it.
void BM_ZlibDeflateCard(benchmark::State& state) {
  auto& b = Bench();
  TBytes out(compressBound(uLong(b.card.size())));
  for (auto _ : state) {
    // compress2 reads n as the room in out and overwrites it with the packed length, so it is set
    // afresh on each pass.
    uLongf n = uLongf(out.size());
    compress2(out.data(), &n, b.card.data(), uLong(b.card.size()), 1);
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(b.card.size()));
}

void BM_ZlibInflateCard(benchmark::State& state) {
  auto& b = Bench();
  TBytes packed(compressBound(uLong(b.card.size())));
  uLongf n = uLongf(packed.size());
  compress2(packed.data(), &n, b.card.data(), uLong(b.card.size()), 1);
  TBytes out(b.card.size());
  for (auto _ : state) {
    uLongf m = uLongf(out.size());
    uncompress(out.data(), &m, packed.data(), n);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(b.card.size()));
}

TBytes Packed(const TBytes& card) {
  TBytes packed(compressBound(uLong(card.size())));
  uLongf n = uLongf(packed.size());
  compress2(packed.data(), &n, card.data(), uLong(card.size()), 1);
  // Cut to the packed length, since callers hand packed.size() to uncompress as the length of the
  // input.
  packed.resize(n);
  return packed;
}

void BM_LoadBesideInflate(benchmark::State& state) {
  auto& b = Bench();
  const TBytes packed = Packed(b.card);
  TBytes out(b.card.size());
  bench::RunBeside(
      state, "inflate",
      [&] {
        if (!b.dm.LoadFabricFile(b.file)) state.SkipWithError("load failed");
      },
      [&] {
        uLongf m = uLongf(out.size());
        uncompress(out.data(), &m, packed.data(), uLong(packed.size()));
        benchmark::DoNotOptimize(out.data());
      });
}

// The save includes a disk write that deflate does not, so the same bytes are written again on
// their own and that time is taken off. A save of 120 ms with a write of 20 ms against a deflate
// of 80 ms gives (120 - 20) / 80 = 1.25.
void BM_SaveBesideDeflate(benchmark::State& state) {
  auto& b = Bench();
  TBytes out(compressBound(uLong(b.card.size())));
  const std::string copy = b.folder + "copy.bin";
  std::vector<double> ours, deflated, written, ratio;
  for (auto _ : state) {
    const double save = bench::TimeMs([&] {
      if (!b.dm.SaveFabricFile(b.file)) state.SkipWithError("save failed");
    });
    const double deflate = bench::TimeMs([&] {
      uLongf n = uLongf(out.size());
      compress2(out.data(), &n, b.card.data(), uLong(b.card.size()), 1);
      benchmark::DoNotOptimize(n);
    });
    // Read back outside the three timers, after the save, so the write below gets exactly the
    // bytes just saved.
    const auto bytes = ReadFileBytes(b.file);
    const double write = bench::TimeMs([&] { WriteFileAtomic(copy, *bytes); });
    // The benchmark wants seconds and TimeMs gives milliseconds. Only the save becomes the
    // reported time, which takes effect through UseManualTime below.
    state.SetIterationTime(save / 1000);
    ours.push_back(save);
    deflated.push_back(deflate);
    written.push_back(write);
    ratio.push_back((save - write) / deflate);
  }
  state.counters["ours_ms"] = bench::Median(ours);
  state.counters["deflate_ms"] = bench::Median(deflated);
  state.counters["write_fsync_ms"] = bench::Median(written);
  // The median of the ratios of single passes, which can differ from the ratio of the two medians
  // printed beside it.
  state.counters["ratio"] = bench::Median(ratio);
}

BENCHMARK(BM_LoadBesideInflate)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK(BM_SaveBesideDeflate)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK(BM_SaveFabricFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ZlibDeflateCard)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadFabricFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ZlibInflateCard)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
