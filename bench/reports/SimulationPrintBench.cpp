// A 20000 x 20000 simulation file (1.6 GB) printed in passes within the
// 100,000,000-byte budget onto a page at 600 dpi, beside reading the same
// file once with read() into a buffer of the same budget (the memory a pass
// may hold). The canvas takes the tiles as a printer driver would and keeps
// nothing. Target: at most 3 times the read, and no pass above the budget.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../support/Beside.h"
#include "document/BitmapStripFile.h"
#include "platform/UserInterface.h"
#include "reports/SimulationPrinting.h"

namespace {

constexpr int SimBenchSide = 20000;
// A4 less 5 mm a side at 600 dpi.
constexpr int SimBenchPageWidth = 4724, SimBenchPageHeight = 6780;

class TSimBenchCanvas : public TPrintCanvas {
public:
  void DrawImage32(const TDibImage& image, int, int) override {
    Pixels += std::uint64_t(image.GetWidth()) * std::uint64_t(image.GetHeight());
    // Touch each row, as the driver copies it.
    for (int y = 0; y < image.GetHeight(); ++y) Sum += image.GetScanLine(y)[0];
  }
  std::uint64_t Pixels = 0, Sum = 0;
};

struct TSimBenchFile {
  TScopedScriptedUI Ui;
  std::string Folder, File;
  TSimBenchFile() {
    char tmpl[] = "/tmp/simprint-bench-XXXXXX";
    Folder = ::mkdtemp(tmpl);
    File = Folder + "/simulation.bmp";
    TBitmapStripFile f;
    f.Create(File, SimBenchSide, SimBenchSide, 32);
    std::vector<std::uint8_t> row(std::size_t(SimBenchSide) * 4);
    for (int y = 0; y < SimBenchSide; ++y) {
      for (int x = 0; x < SimBenchSide; ++x) {
        // A twill-like stripe, so that the resampling has structure to average.
        const bool up = ((x / 6 + y / 6) & 3) < 2;
        row[std::size_t(x) * 4] = std::uint8_t(up ? 200 : 40);
        row[std::size_t(x) * 4 + 1] = std::uint8_t(up ? 90 : 30);
        row[std::size_t(x) * 4 + 2] = std::uint8_t(x);
        row[std::size_t(x) * 4 + 3] = 255;
      }
      f.Append(row);
    }
    f.Close();
  }
  ~TSimBenchFile() {
    std::error_code ec;
    std::filesystem::remove_all(Folder, ec);
  }
};

TSimBenchFile& SimBenchFile() {
  static TSimBenchFile f;
  return f;
}

TPassPrintOptions SimBenchOptions() {
  TPassPrintOptions o;
  const char* threads = std::getenv("WEAVE_BENCH_THREADS");
  o.Bands = threads ? std::max(1, std::atoi(threads)) : int(std::max(1u, std::thread::hardware_concurrency()));
  o.Budget = 100'000'000;
  return o;
}

TPassPrintResult SimBenchPrint() {
  TSimBenchCanvas canvas;
  const TPassPrintResult r = PrintSimulationFileCentred(SimBenchFile().File, canvas, SimBenchSide, SimBenchSide,
                                                        SimBenchPageWidth, SimBenchPageHeight, SimBenchOptions());
  benchmark::DoNotOptimize(canvas.Sum);
  return r;
}

std::uint64_t SimBenchRead() {
  const int fd = ::open(SimBenchFile().File.c_str(), O_RDONLY);
  if (fd < 0) return 0;
  std::vector<std::uint8_t> buffer(std::size_t(SimBenchOptions().Budget));
  std::uint64_t total = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n <= 0) break;
    total += std::uint64_t(n);
    benchmark::DoNotOptimize(buffer[0]);
  }
  ::close(fd);
  return total;
}

void BM_PrintSimulationFileInPasses(benchmark::State& state) {
  TPassPrintResult r;
  for (auto _ : state) r = SimBenchPrint();
  state.counters["passes"] = double(r.Plan.Passes);
  state.counters["largest_pass_MB"] = double(r.LargestPassBytes) / 1e6;
  state.SetBytesProcessed(std::int64_t(state.iterations()) * SimBenchSide * std::int64_t(SimBenchSide) * 4);
}
BENCHMARK(BM_PrintSimulationFileInPasses)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadTheSameFileOnce(benchmark::State& state) {
  std::uint64_t bytes = 0;
  for (auto _ : state) bytes = SimBenchRead();
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}
BENCHMARK(BM_ReadTheSameFileOnce)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  TPassPrintResult r;
  const double print = bench::BestSeconds([&] { r = SimBenchPrint(); }, 3);
  const double read = bench::BestSeconds([] { SimBenchRead(); }, 3);
  const std::uint64_t budget = SimBenchOptions().Budget;
  std::printf("print in %lld passes %.0f ms, read() %.0f ms: ratio %.2f (target at most 3)\n",
              static_cast<long long>(r.Plan.Passes), print * 1e3, read * 1e3, read > 0 ? print / read : 0.0);
  std::printf("largest pass %llu bytes, budget %llu bytes: %s\n", static_cast<unsigned long long>(r.LargestPassBytes),
              static_cast<unsigned long long>(budget), r.LargestPassBytes <= budget ? "within" : "OVER");
  benchmark::Shutdown();
  return r.Printed && r.LargestPassBytes <= budget ? 0 : 1;
}
