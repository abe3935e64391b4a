// Opening an 8000 x 6000 palette PNG as the point paper against the floor of
// the same work: libpng decoding the file into rows, nothing else.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <random>
#include <vector>

#include "document/DM.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"

namespace {

// Imports a generated palette PNG as the design and, for comparison, decodes the same file with
// bare libpng calls. SketchFile() writes the picture on its first call and hands back the same
// path afterwards; both benchmarks call it before their loops, so making the file is not timed.
// The import goes through a TDM with a scripted user interface, which has to be registered before
// the work and removed after it.
constexpr int SketchWidth = 8000, SketchHeight = 6000, SketchColours = 48;

// A sketch of flat colour areas with a little noise, written once with libpng.
const std::string& SketchFile() {
  static const std::string path = [] {
    ForceDirectories(PrivateTempFolder());
    const std::string file = PrivateTempFolder() + "sketch-bench.png";
    std::FILE* f = std::fopen(file.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, SketchWidth, SketchHeight, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette(SketchColours);
    for (int i = 0; i < SketchColours; ++i)
      palette[std::size_t(i)] = png_color{png_byte(i * 5), png_byte(255 - i * 5), png_byte(i * 37 % 256)};
    png_set_PLTE(png, info, palette.data(), SketchColours);
    png_write_info(png, info);
    std::mt19937 rng(3);
    std::vector<png_byte> row(SketchWidth);
    for (int y = 0; y < SketchHeight; ++y) {
      // The modulo gives 0 to 45 and the noise adds at most 1, so the index stays within the 48
      // palette entries. At x = 7999, y = 5999 the sum is 31 + 29 = 60, which wraps to 14.
      for (int x = 0; x < SketchWidth; ++x)
        row[std::size_t(x)] = png_byte((x / 250 + y / 200) % (SketchColours - 2) + (rng() % 16 == 0 ? 1 : 0));
      png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return file;
  }();
  return path;
}

void OpenPaletteSketchAsDesign(benchmark::State& state) {
  TScriptedUserInterface ui;
  SetUserInterface(&ui);
  ui.DefaultAnswer = TAnswer::No;
  TDM dm(std::make_unique<TFabricDocument>(1));
  dm.NewJacquardFabric();
  const std::string& file = SketchFile();
  for (auto _ : state) {
    if (!dm.OpenPictureFileAsDesign(file)) {
      state.SkipWithError("import failed");
      break;
    }
    benchmark::DoNotOptimize(dm.Doc().DesignImage.get());
  }
  // ui lives on this stack frame, so the pointer is cleared before it dies; a failed import leaves
  // the loop by break and still comes through here.
  SetUserInterface(nullptr);
}
BENCHMARK(OpenPaletteSketchAsDesign)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void LibpngDecodesTheSketch(benchmark::State& state) {
  const std::string& file = SketchFile();
  for (auto _ : state) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, so this has to be set before the first read
    // call.
    if (setjmp(png_jmpbuf(png))) {
      state.SkipWithError("libpng failed");
      break;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    png_read_update_info(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    // Made anew in each pass, so the allocation counts towards the floor. No transform is asked
    // for, so a row holds one index byte per pixel: 8000 * 6000 = 48,000,000 bytes.
    std::vector<png_byte> pixels(rowBytes * SketchHeight);
    std::vector<png_bytep> rows(SketchHeight);
    for (int y = 0; y < SketchHeight; ++y) rows[std::size_t(y)] = pixels.data() + std::size_t(y) * rowBytes;
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    benchmark::DoNotOptimize(pixels[0]);
  }
}
BENCHMARK(LibpngDecodesTheSketch)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
