// Picture conversion through our profiles against Little CMS doing the same
// job on the same buffer, split the same way; and loading a two-table
// profile against a plain read of its file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "../support/Beside.h"
#include "../support/Threads.h"
#include "LittleCmsSrgb.h"
#include "colour/CMProfile.h"
#include "colour/StandardProfile.h"
#include "platform/BandRunner.h"
#include "platform/Files.h"

namespace {

const TCMProfile& Profile(bool table) {
  static const TCMProfile grid = [] {
    TCMProfile p;
    p.LoadFromBytes(MakeStandardProfileBytes(true), StandardProfileFileName, 0);
    return p;
  }();
  static const std::shared_ptr<TCMProfile> full = [] {
    const auto path = FindStandardProfile();
    if (path) {
      // The table is read on first use: here, so that no timed pass reads it.
      auto p = TCMProfile::CreateFromFile(*path);
      p->LabToRGBTableData();
      return p;
    }
    auto p = std::make_shared<TCMProfile>();
    p->LoadFromBytes(MakeStandardProfileBytes(), StandardProfileFileName, 0);
    return p;
  }();
  return table ? *full : grid;
}

std::vector<std::uint32_t> LabPicture(std::size_t pixels) {
  std::vector<std::uint32_t> v(pixels);
  std::uint32_t x = 12345;
  for (auto& p : v) {
    x = x * 1664525u + 1013904223u;
    p = x;
  }
  return v;
}

int Threads(int arg) { return bench::ThreadsOf(arg); }

// Args: picture in Mpx, threads (0 = all the affinity allows).
// Ours converts in place: every pass starts again from the Lab picture, as
// Little CMS's does, or from the second pass on it would read its own output.
void BM_OursLabToRGB(benchmark::State& state, bool table) {
  const std::size_t pixels = static_cast<std::size_t>(state.range(0)) << 20;
  const int threads = Threads(static_cast<int>(state.range(1)));
  const TCMProfile& profile = Profile(table);
  const std::vector<std::uint32_t> lab = LabPicture(pixels);
  std::vector<std::uint32_t> picture = lab;
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(lab.begin(), lab.end(), picture.begin());
    state.ResumeTiming();
    TCMProfile::ConvertPixelsLabToRGB(picture, &profile, threads);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * pixels));
  state.counters["threads"] = threads;
}

// The same buffer, cut into the same slices, through cmsDoTransform.
void BM_LcmsLabToRGB(benchmark::State& state, bool optimised) {
  const std::size_t pixels = static_cast<std::size_t>(state.range(0)) << 20;
  const int threads = Threads(static_cast<int>(state.range(1)));
  const TLittleCmsSrgb lcms(optimised);
  const std::vector<std::uint32_t> picture = LabPicture(pixels);
  std::vector<std::uint32_t> out(pixels, 1);  // pages touched before the timing, as ours are
  const auto slices = PictureSlices(static_cast<std::int64_t>(pixels), threads);
  for (auto _ : state) {
    RunBands(threads, threads, [&](int first, int end) {
      for (int i = first; i < end; ++i) {
        const TPixelSlice& s = slices[static_cast<std::size_t>(i)];
        if (s.Last >= s.First)
          lcms.ToRgb(picture.data() + s.First, out.data() + s.First, static_cast<std::size_t>(s.Last - s.First + 1));
      }
    });
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * pixels));
  state.counters["threads"] = threads;
}

void PictureArgs(benchmark::internal::Benchmark* b) {
  for (int mpx : {1, 16, 64})
    for (int threads : {1, 8, 0}) b->Args({mpx, threads});
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

void ExactArgs(benchmark::internal::Benchmark* b) {
  for (int threads : {1, 0}) b->Args({1, threads});
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK_CAPTURE(BM_OursLabToRGB, grid, false)->Apply(PictureArgs);
BENCHMARK_CAPTURE(BM_OursLabToRGB, table, true)->Apply(PictureArgs);
BENCHMARK_CAPTURE(BM_LcmsLabToRGB, optimised, true)->Apply(PictureArgs);
// Little CMS's exact float pipeline is slow: one size only.
BENCHMARK_CAPTURE(BM_LcmsLabToRGB, exact, false)->Apply(ExactArgs);

// The goals' pairs, timed in turns over a 16 Mpx picture at the same thread
// count: ours with the profile given, Little CMS's optimised transform cut
// into the same slices, and ours again on one thread, for the speed-up of
// the threads under the same load. Seven passes, an odd count.
void BM_LabToRgbBesideLcms(benchmark::State& state, bool table) {
  const std::size_t pixels = std::size_t(16) << 20;
  const int threads = Threads(static_cast<int>(state.range(0)));
  const TCMProfile& profile = Profile(table);
  const TLittleCmsSrgb lcms(true);
  const std::vector<std::uint32_t> lab = LabPicture(pixels);
  std::vector<std::uint32_t> picture = lab, out(pixels, 1);
  const auto slices = PictureSlices(static_cast<std::int64_t>(pixels), threads);
  auto theirs = [&] {
    RunBands(threads, threads, [&](int first, int end) {
      for (int i = first; i < end; ++i) {
        const TPixelSlice& s = slices[static_cast<std::size_t>(i)];
        if (s.Last >= s.First)
          lcms.ToRgb(lab.data() + s.First, out.data() + s.First, static_cast<std::size_t>(s.Last - s.First + 1));
      }
    });
  };
  bench::RunBesideWithOneThread(
      state, "lcms", threads, [&] { std::copy(lab.begin(), lab.end(), picture.begin()); },
      [&] {
        TCMProfile::ConvertPixelsLabToRGB(picture, &profile, threads);
        benchmark::DoNotOptimize(picture.data());
      },
      [&] {
        theirs();
        benchmark::DoNotOptimize(out.data());
      },
      [&] {
        TCMProfile::ConvertPixelsLabToRGB(picture, &profile, 1);
        benchmark::DoNotOptimize(picture.data());
      });
  // The odd count of passes makes the median of the inverses the inverse of the median.
  state.counters["lcms_over_ours"] = state.counters["ratio"] > 0 ? 1 / state.counters["ratio"] : 0;
}
BENCHMARK_CAPTURE(BM_LabToRgbBesideLcms, grid, false)
    ->Arg(1)->Arg(8)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK_CAPTURE(BM_LabToRgbBesideLcms, table, true)
    ->Arg(1)->Arg(8)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);

// --- Loading a profile whose two directions are full tables -------------------

std::string TwoTableProfile() {
  static const std::string path = [] {
    const std::string p = (std::filesystem::temp_directory_path() / "colour_bench_two_tables.cmp").string();
    TBytes bytes = MakeStandardProfileBytes();
    // Turn the RGB-to-Lab grid into a table: the flag after the control
    // points, then the table in place of the grid.
    const std::size_t gridBytes = 3 + 33 * 33 * 33 * 12;
    bytes.resize(bytes.size() - gridBytes);
    const std::size_t labTable = bytes.size() - TCMProfile::TableBytes;
    bytes[labTable - 1 - 3] = 1;  // RGB-to-Lab is a table (before the two control-point flags and the Lab flag)
    for (std::uint32_t e = 0; e < 16777216u; ++e) {
      const TSingleTriplet lab = StandardRGBToLab(e >> 16, (e >> 8) & 0xFF, e & 0xFF);
      bytes.push_back(ClampToByte(lab.X));
      bytes.push_back(ClampToByte(lab.Y));
      bytes.push_back(ClampToByte(lab.Z));
    }
    WriteFileAtomic(p, bytes);
    return p;
  }();
  return path;
}

long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void BM_LoadTwoTableProfile(benchmark::State& state) {
  const std::string path = TwoTableProfile();
  long growth = 0;
  for (auto _ : state) {
    const long before = ResidentKiB();
    auto p = TCMProfile::CreateFromFile(path);
    // Both tables are read on first use; the load counts their reading.
    p->LabToRGBTableData();
    p->RGBToLabTableData();
    growth = std::max(growth, ResidentKiB() - before);
    benchmark::DoNotOptimize(p);
  }
  state.counters["resident_MiB"] = growth / 1024.0;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(path)));
}

void BM_ReadProfileFile(benchmark::State& state) {
  const std::string path = TwoTableProfile();
  long growth = 0;
  for (auto _ : state) {
    const long before = ResidentKiB();
    auto bytes = ReadFileBytes(path);
    growth = std::max(growth, ResidentKiB() - before);
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["resident_MiB"] = growth / 1024.0;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(path)));
}

BENCHMARK(BM_LoadTwoTableProfile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadProfileFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
