// A mode-12 export of a 12000 x 12000 picture in its two costly steps: the
// zones streamed into a strip file (12 bands of 12000 x 1000, as the band
// renderer hands them over) beside one raw write() of the same bytes, and
// the PNG of the 4000 x 4000 picture (MappingQuality 3) saved by the export
// beside libpng encoding the same pixels alone. Ours should stay within
// 1.5 times and 1.2 times of the references.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "document/BitmapStripFile.h"
#include "imaging/DibImage.h"
#include "imaging/PictureCodecs.h"
#include "imaging/PictureIO.h"
#include "platform/Folders.h"

namespace {

constexpr int ExportSide = 12000, ExportBand = 1000, ExportReduced = 4000;

const TDibImage& ExportBandPicture() {
  static TDibImage band;
  static bool made = [] {
    CreateDib32(band, ExportSide, -ExportBand);  // top-down, as the renderer's band
    std::uint32_t seed = 7;
    for (int y = 0; y < ExportBand; ++y) {
      auto* p = reinterpret_cast<std::uint32_t*>(band.GetScanLine(y));
      for (int x = 0; x < ExportSide; ++x) p[x] = (seed = seed * 1664525u + 1013904223u) | 0xFF000000u;
    }
    return true;
  }();
  (void)made;
  return band;
}

const TDibImage& ExportReducedPicture() {
  static TDibImage d;
  static bool made = [] {
    CreateDib32(d, ExportReduced, ExportReduced);
    for (int y = 0; y < ExportReduced; ++y) {
      std::uint8_t* p = d.GetScanLine(y);
      for (int x = 0; x < ExportReduced; ++x, p += 4)
        p[0] = std::uint8_t(x / 5 + (y & 3)), p[1] = std::uint8_t(y / 7), p[2] = std::uint8_t((x ^ y) >> 4), p[3] = 255;
    }
    return true;
  }();
  (void)made;
  return d;
}

std::string ExportBenchFile(const char* suffix) { return CreatePrivateTempFile("bench-", suffix); }

void ExportStripPass(const std::string& path, const TDibImage& band) {
  TBitmapStripFile f;
  f.Create(path, ExportSide, ExportSide, 32);
  for (int z = 0; z < ExportSide / ExportBand; ++z) f.AppendBitmap32(band);
  f.Close();
}

void ExportRawPass(const std::string& path, const TDibImage& band) {
  const std::size_t bytes = std::size_t(ExportSide) * ExportBand * 4;
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
  std::uint8_t head[54] = {};
  if (::write(fd, head, sizeof head) < 0) return;
  for (int z = 0; z < ExportSide / ExportBand; ++z)
    for (std::size_t at = 0; at < bytes;) {
      const ssize_t n = ::write(fd, band.GetScanLine(0) + at, bytes - at);
      if (n <= 0) break;
      at += std::size_t(n);
    }
  ::close(fd);
}

// Each side writes its file once before the timing, so that both find the
// page cache in the same state.
void BM_StripFileZones(benchmark::State& state) {
  const TDibImage& band = ExportBandPicture();
  const std::string path = ExportBenchFile(".bmp");
  ExportStripPass(path, band);
  for (auto _ : state) ExportStripPass(path, band);
  std::remove(path.c_str());
  state.SetBytesProcessed(state.iterations() * std::int64_t(ExportSide) * ExportSide * 4);
}
BENCHMARK(BM_StripFileZones)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_RawWriteSameBytes(benchmark::State& state) {
  const TDibImage& band = ExportBandPicture();
  const std::string path = ExportBenchFile(".raw");
  ExportRawPass(path, band);
  for (auto _ : state) ExportRawPass(path, band);
  std::remove(path.c_str());
  state.SetBytesProcessed(state.iterations() * std::int64_t(ExportSide) * ExportSide * 4);
}
BENCHMARK(BM_RawWriteSameBytes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_ExportPngStep(benchmark::State& state) {
  const TDibImage& d = ExportReducedPicture();
  const std::string path = ExportBenchFile(".png");
  const TPixels32 p{d.GetWidth(), d.GetHeight(), d.GetScanLine(0), d.RowStep(), true};
  for (auto _ : state)
    if (SavePicture32(path, p, 200, 200) != TPictureStatus::Ok) state.SkipWithError("save failed");
  std::remove(path.c_str());
}
BENCHMARK(BM_ExportPngStep)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The encoder of the export without the file: what the atomic write adds is the rest.
void BM_ExportPngEncodeOnly(benchmark::State& state) {
  const TDibImage& d = ExportReducedPicture();
  const TPixels32 p{d.GetWidth(), d.GetHeight(), d.GetScanLine(0), d.RowStep(), true};
  for (auto _ : state) benchmark::DoNotOptimize(picture::WritePng(p, 200, 200).data());
}
BENCHMARK(BM_ExportPngEncodeOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void ExportPngToMemory(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
void ExportPngFlush(png_structp) {}

void BM_LibpngAlone(benchmark::State& state) {
  const TDibImage& d = ExportReducedPicture();
  for (auto _ : state) {
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
      png_destroy_write_struct(&png, &info);
      state.SkipWithError("libpng failed");
      break;
    }
    png_set_write_fn(png, &out, ExportPngToMemory, ExportPngFlush);
    png_set_IHDR(png, info, ExportReduced, ExportReduced, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);
    for (int y = 0; y < ExportReduced; ++y) png_write_row(png, d.GetScanLine(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_LibpngAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
