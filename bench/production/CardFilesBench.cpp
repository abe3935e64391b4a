// Writing a card to disk as the export does, from the builder's 1-bit picture
// to the file synced on disk, beside fwrite and fsync of the same bytes into
// the same folder, in turns: a JC5 card of 5376 hooks in three zones (6
// selectors, 30 functions, 5340 design hooks, so that the zones' padding
// shifts the bits) by 10000 picks, laid out on its zones, and a Bonas EP
// card of 5376 hooks. "ratio" is ours over the reference. Beside them, the
// ".zc5" (the JC5 stream packed as one gzip member) against zlib packing the
// same bytes alone.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

#include "../support/Beside.h"
#include "imaging/DibImage.h"
#include "production/CardFiles.h"

namespace {

constexpr int Hooks = 5376, Picks = 10000;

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

// The folder the files go to, removed at the end.
struct TFolder {
  std::string Path;
  TFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "card-files-bench-XXXXXX").string();
    if (::mkdtemp(tmpl.data())) Path = tmpl + "/";
  }
  ~TFolder() {
    std::error_code ec;
    if (!Path.empty()) std::filesystem::remove_all(Path, ec);
  }
};

const std::string& Folder() {
  static const TFolder folder;
  return folder.Path;
}

// The builder's 1-bit picture of width columns, random bits.
const TDibImage& Picture(int columns) {
  static std::map<int, TDibImage> pictures;
  auto [at, made] = pictures.try_emplace(columns);
  if (made) {
    at->second.CreateDib(columns, Picks, 1, BI_RGB, 2);
    std::uint32_t seed = 3;
    for (int y = 0; y < Picks; ++y) {
      std::uint8_t* row = at->second.GetScanLine(y);
      for (int k = 0; k < (columns + 7) / 8; ++k) {
        seed = seed * 1664525u + 1013904223u;
        row[k] = std::uint8_t(seed >> 24);
      }
    }
  }
  return at->second;
}

bool FwriteAndSync(const std::string& path, const std::vector<TNamedFile>& files) {
  bool ok = true;
  for (const auto& f : files) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    ok = std::fwrite(f.Bytes.data(), 1, f.Bytes.size(), out) == f.Bytes.size() && ok;
    ok = std::fflush(out) == 0 && ::fsync(::fileno(out)) == 0 && ok;
    ok = std::fclose(out) == 0 && ok;
  }
  return ok;
}

template <class Export>
void RunBesideFwrite(benchmark::State& state, Export&& make) {
  const std::vector<TNamedFile> files = make();  // the same bytes, for the reference
  std::size_t bytes = 0;
  for (const auto& f : files) bytes += f.Bytes.size();
  bool ok = true;
  bench::RunBeside(
      state, "fwrite_fsync", [&] { SaveCardFiles(make()); },
      [&] { ok = FwriteAndSync(Folder() + "reference.bin", files) && ok; });
  if (!ok) state.SkipWithError("the reference could not write");
  state.counters["MB"] = double(bytes) / 1e6;
}

void BM_JC5ExportBesideFwrite(benchmark::State& state) {
  const std::vector<TJC5Zone> zones = {{2, 6, JC5ZoneLabel(2, 6)}, {5, 30, JC5ZoneLabel(5, 30)}, {3, 5340, JC5ZoneLabel(3, 5340)}};
  // The builder's columns: each zone from a whole byte.
  std::vector<std::int32_t> columns;
  std::int32_t x = 0;
  for (const auto& z : zones) {
    for (int k = 0; k < z.Hooks; ++k) columns.push_back(x + k);
    x += (z.Hooks + 7) / 8 * 8;
  }
  const TDibImage& picture = Picture(x);
  const std::string file = Folder() + "BENCH.jc5";
  RunBesideFwrite(state, [&] {
    TJC5Card card;
    card.Name = JC5CardName(file);
    card.Zones = zones;
    return WriteJC5FilesLaidOnZones(card, TCardRows(picture), columns, file, true);
  });
}
BENCHMARK(BM_JC5ExportBesideFwrite)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);

void BM_BonasExportBesideFwrite(benchmark::State& state) {
  const TDibImage& picture = Picture(Hooks);
  const std::string file = Folder() + "BENCH.EP";
  RunBesideFwrite(state, [&] { return WriteBonasFiles(TCardRows(picture), file, true); });
}
BENCHMARK(BM_BonasExportBesideFwrite)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);

}  // namespace
