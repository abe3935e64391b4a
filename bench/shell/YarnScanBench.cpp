// The yarn folder scan over 10 000 yarn files in 200 folders: without
// criteria against a plain recursive directory walk, with criteria against
// a walk that reads the same search fields of each file.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "YarnFileBytes.h"
#include "frame/YarnBrowser.h"

namespace fs = std::filesystem;

namespace {

// Twenty folders of nine sub-folders each (200 with their parents), fifty
// yarns in each; the previews are left as holes, the scan never reads them.
struct TYarnScanTree {
  // The process id keeps two runs at the same time from sharing a tree.
  fs::path Root = fs::temp_directory_path() / ("yarn-scan-bench-" + std::to_string(::getpid()));
  TYarnScanTree() {
    fixture::TYarn y;
    fixture::TOut o = y.Head();
    fixture::PutCompressedPicture(o, 4, 3, 7);
    // Offset of the search fields in the file; the reading walk below seeks to the same number, so
    // the two must change together.
    const std::size_t fields = 49993;  // version 14
    int n = 0;
    for (int top = 0; top < 20; ++top)
      for (int sub = 0; sub < 10; ++sub) {
        fs::path folder = Root / ("T" + std::to_string(top));
        // Sub-folder 0 stands for the top folder itself: 20 x 10 folders with 50 files each give
        // the 10000 that every benchmark checks. The running n keeps the file names distinct.
        if (sub > 0) folder /= "S" + std::to_string(sub);
        fs::create_directories(folder);
        for (int k = 0; k < 50; ++k, ++n) {
          std::ofstream f(folder / ("yarn" + std::to_string(n) + ".fil"), std::ios::binary);
          // Only the first 33 bytes and everything from the fields onward are written. The seek
          // leaves a gap that reads as zeros, while the file still gets its full length.
          f.write(reinterpret_cast<const char*>(o.b.data()), 33);
          f.seekp(std::streamoff(fields));
          f.write(reinterpret_cast<const char*>(o.b.data() + fields), std::streamsize(o.b.size() - fields));
        }
      }
  }
  ~TYarnScanTree() {
    std::error_code ec;
    fs::remove_all(Root, ec);
  }
};

// Built by the first caller and removed at exit. The benchmarks call it ahead of their loops, so
// building the tree is not timed.
const TYarnScanTree& YarnScanTree() {
  static TYarnScanTree tree;
  return tree;
}

// The extension includes its dot, hence length 4. Setting bit 0x20 turns an upper-case letter into
// lower case, so ".FIL" passes too.
bool YarnScanBenchIsYarn(const fs::path& p) {
  std::string ext = p.extension().string();
  return ext.size() == 4 && (ext[1] | 0x20) == 'f' && (ext[2] | 0x20) == 'i' && (ext[3] | 0x20) == 'l';
}

void BM_YarnTreePlainRecursiveWalk(benchmark::State& state) {
  const auto& tree = YarnScanTree();
  for (auto _ : state) {
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(tree.Root))
      if (e.is_regular_file() && YarnScanBenchIsYarn(e.path())) files.push_back(e.path().string());
    benchmark::DoNotOptimize(files.data());
    // A wrong count marks the run as failed, so a time over an incomplete tree is not reported as
    // a result.
    if (files.size() != 10000) state.SkipWithError("tree");
  }
}

void BM_YarnTreeScan(benchmark::State& state) {
  const auto& tree = YarnScanTree();
  for (auto _ : state) {
    TYarnScan scan = ScanYarnTree(tree.Root.string(), {});
    benchmark::DoNotOptimize(scan.Files.data());
    if (scan.Files.size() != 10000) state.SkipWithError("scan");
  }
}

// Head, version, then the two texts, the description and the count at their offset.
void BM_YarnTreeWalkReadingSearchFields(benchmark::State& state) {
  const auto& tree = YarnScanTree();
  for (auto _ : state) {
    std::size_t passing = 0;
    for (const auto& e : fs::recursive_directory_iterator(tree.Root)) {
      if (!e.is_regular_file() || !YarnScanBenchIsYarn(e.path())) continue;
      std::ifstream in(e.path(), std::ios::binary);
      char head[25];
      in.read(head, 25);
      in.seekg(49993);
      char block[512];
      in.read(block, sizeof block);
      std::size_t at = 0;
      std::string texts[3];
      // Each text is a 4-byte length followed by its bytes. Lengths 5, 0 and 3 move the position
      // to 9, 13 and 20, and the count is then read at 22. The positions need not be aligned,
      // hence memcpy. All of it has to fit into the 512 bytes read.
      for (auto& t : texts) {
        std::int32_t len;
        std::memcpy(&len, block + at, 4);
        t.assign(block + at + 4, std::size_t(len));
        at += 4 + std::size_t(len);
      }
      float count;
      std::memcpy(&count, block + at + 2, 4);
      // The same condition as the criterion given to the scan below, so both sides do equal work.
      if (count > 1) ++passing;
      benchmark::DoNotOptimize(texts);
    }
    if (passing != 10000) state.SkipWithError("fields");
  }
}

void BM_YarnTreeScanWithCriteria(benchmark::State& state) {
  const auto& tree = YarnScanTree();
  TYarnFilter filter;
  filter.CriteriaActive = true;
  // The fixture's count passes this test in every file, so the result stays at 10000 and the time
  // shows the cost of reading, not of a shorter list.
  filter.Criteria.Count = {true, ">", "1"};
  for (auto _ : state) {
    TYarnScan scan = ScanYarnTree(tree.Root.string(), filter);
    benchmark::DoNotOptimize(scan.Files.data());
    if (scan.Files.size() != 10000) state.SkipWithError("scan");
  }
}

BENCHMARK(BM_YarnTreePlainRecursiveWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YarnTreeScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YarnTreeWalkReadingSearchFields)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YarnTreeScanWithCriteria)->Unit(benchmark::kMillisecond);

}  // namespace
