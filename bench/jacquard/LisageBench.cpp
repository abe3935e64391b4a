// The lisage grid's rebuild for 32 colours x 4 warps x 4 lats of 24 x 24
// weaves: the thumbnails drawn straight at the cell's size against the
// first way of making them, every point drawn 8 x 8 pixels and the picture
// resampled with the Lanczos kernel on the program's threads (or on one).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <algorithm>
#include <memory>
#include <thread>

#include "document/DM.h"
#include "imaging/DibImage.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/JacquardDesign.h"
#include "jacquard/LisageGrid.h"
#include "jacquard/WeaveThumbnail.h"
#include "jacquard/ui/JacquardF.h"
#include "jacquard/ui/LisageGridView.h"
#include "simulation/ThreadedResample.h"

namespace {

constexpr int LbColours = 32, LbLayers = 4, LbSide = 24;

struct TLisageBench {
  TLisageBench() : dm(std::make_unique<TFabricDocument>(1)), design(dm) {
    auto& d = dm.Doc();
    d.JacquardMode = true;
    d.JacquardWarpLayers = LbLayers;
    d.JacquardWeftLayers = LbLayers;
    TPalArray palette(LbColours);
    for (int i = 0; i < LbColours; ++i) palette[std::size_t(i)] = TPalEntry{std::uint8_t(i * 8), 0, 0, 0};
    d.DesignImage = std::make_shared<TZDataBitMap>();
    d.DesignImage->AllocateInMemory(64, 64, pf8bit, false, palette);
    d.DesignColourCount = LbColours;
    for (int c = 0; c < LbColours; ++c)
      for (int w = 0; w < LbLayers; ++w)
        for (int l = 0; l < LbLayers; ++l) {
          auto weave = std::make_shared<TDibImage>();
          weave->CreateDib(LbSide, LbSide, 8, BI_RGB, 256);
          weave->SetGreyPalette();
          for (int y = 0; y < LbSide; ++y)
            for (int x = 0; x < LbSide; ++x) weave->SetByte(x, y, (x + y + c + w + l) % 5 == 0 ? 0 : 255);
          d.JacquardCellWeaves[std::size_t(c)][std::size_t(w)][std::size_t(l)] = weave;
        }
  }
  TDM dm;
  TJacquardDesign design;
};

// The form's whole rebuild: layout, spans, row heights and the 512 thumbnails.
void BM_BuildLisageGrid(benchmark::State& state) {
  TLisageBench bench;
  TJacquardFrom form(bench.dm, &bench.design);
  form.resize(1600, 1000);
  form.show();
  QApplication::processEvents();
  for (auto _ : state) {
    form.BuildLisageGrid();
    benchmark::DoNotOptimize(form.CellThumbnail(31, 3, 3).constBits());
  }
  state.counters["column_px"] = form.Grid1()->WarpColumnWidth();
}

// The thumbnails alone, at the grid's size, as the rebuild makes them.
void BM_LisageThumbnailsDirect(benchmark::State& state) {
  TLisageBench bench;
  const int width = int(state.range(0));
  for (auto _ : state)
    for (int c = 0; c < LbColours; ++c)
      for (int w = 0; w < LbLayers; ++w)
        for (int l = 0; l < LbLayers; ++l) {
          const auto& weave = bench.dm.Doc().JacquardCellWeaves[std::size_t(c)][std::size_t(w)][std::size_t(l)];
          TWeaveThumbnail t = RenderWeaveThumbnail(weave.get(), TLisageGridLayout::ThumbnailHeight, width);
          benchmark::DoNotOptimize(t.Pixels.data());
        }
}

// The same thumbnails through the full 8-pixel picture and the resampler.
void BM_LisageThumbnailsResampled(benchmark::State& state) {
  TLisageBench bench;
  const int width = int(state.range(0));
  // 0: the machine's threads, as the program's ThreadCount gives them.
  const int threads = state.range(1) > 0 ? int(state.range(1)) : int(std::max(1u, std::thread::hardware_concurrency()));
  for (auto _ : state)
    for (int c = 0; c < LbColours; ++c)
      for (int w = 0; w < LbLayers; ++w)
        for (int l = 0; l < LbLayers; ++l) {
          const auto& weave = bench.dm.Doc().JacquardCellWeaves[std::size_t(c)][std::size_t(w)][std::size_t(l)];
          const TWeaveThumbnail full = RenderWeavePicture(*weave);
          int tw = 0, th = 0;
          WeaveThumbnailSize(weave->GetWidth(), weave->GetHeight(), TLisageGridLayout::ThumbnailHeight, width, tw, th);
          TDibImage src, dst;
          CreateDib32(src, full.Width, full.Height);
          CreateDib32(dst, tw, th);
          for (int y = 0; y < full.Height; ++y)
            std::copy_n(full.Pixels.data() + std::size_t(y) * std::size_t(full.Width), full.Width,
                        reinterpret_cast<std::uint32_t*>(src.GetScanLine(y)));
          ResampleBitmap32Threaded(src, dst, TDibRect{0, 0, full.Width, full.Height}, TDibRect{0, 0, tw, th}, true,
                                   threads);
          benchmark::DoNotOptimize(dst.GetScanLine(0));
        }
}

}  // namespace

BENCHMARK(BM_BuildLisageGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LisageThumbnailsDirect)->Arg(60)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LisageThumbnailsResampled)->Args({60, 0})->Args({200, 0})->Args({60, 1})->Args({200, 1})
    ->Unit(benchmark::kMillisecond);
