// A full repaint of the technical section on a jacquard card of 2000 ends
// and 1000 or 50000 picks, at every cell size of the zoom bar (1 to 30
// pixels), in a 1920 x 1080 window. The section draws only the visible
// cells, so its time must not follow the card's size. References, in turns
// with it: QPainter::drawImage of a window-sized picture (the floor for a
// repaint; "ratio" is ours over it); apart, a plain loop that turns the
// whole card into pixels, which does follow the card's size.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <memory>

#include "dobby/TechDobbyF.h"
#include "document/DM.h"

#include "../support/Beside.h"
#include "../support/BenchApp.h"

namespace {

constexpr int Ends = 2000;

std::unique_ptr<TDM> MakeCard(int picks) {
  auto dm = std::make_unique<TDM>(std::make_unique<TFabricDocument>(1));
  auto& d = dm->Doc();
  d.JacquardMode = true;
  d.ShaftCount = 0;
  d.TotalEnds = Ends;
  d.DraftingRepeat = Ends;
  d.PegPlanPicks = picks;
  ResizeMatrix(d.WeaveMatrix, picks, Ends, 1);
  for (int p = 0; p < picks; ++p)
    for (int e = 0; e < Ends; ++e) d.WeaveMatrix[p][e] = ((e * 7 + p * 3) % 11) < 5 ? 0 : 1;
  d.WeftRepeat = 4;
  for (int p = 0; p < 4; ++p) d.WeftSequence[p] = std::uint8_t(p % 2);
  d.WarpRepeat = 3;
  dm->RepeatAllSequences();
  return dm;
}

QApplication& App() { return bench::BenchApp("dobby_bench"); }

QImage WindowPicture() {
  QImage source(1920, 1080, QImage::Format_RGB32);
  for (int y = 0; y < source.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(source.scanLine(y));
    for (int x = 0; x < source.width(); ++x) row[x] = qRgb(x * 7, y * 3, x ^ y);
  }
  return source;
}

// Ours: lay out, draw the seven views and paint the window with its grid
// lines; in turns, the window-sized picture drawn into its own target.
void BM_TechSectionRepaint(benchmark::State& state) {
  App();
  const int picks = int(state.range(0)), cell = int(state.range(1));
  auto dm = MakeCard(picks);
  TTechDobbyForm form(*dm, cell, true);
  form.resize(1920, 1080);
  form.LayoutViews();
  QImage target(1920, 1080, QImage::Format_ARGB32_Premultiplied), other = target;
  const QImage source = WindowPicture();
  form.render(&target);  // first touch of every page outside the timing
  other.fill(0);
  bench::RunBeside(
      state, "drawImage",
      [&] {
        form.RedrawAll();
        form.render(&target);
        benchmark::DoNotOptimize(target.bits());
      },
      [&] {
        QPainter p(&other);
        p.drawImage(0, 0, source);
        p.end();
        benchmark::DoNotOptimize(other.bits());
      });
  state.counters["cells"] = double(form.Grid(TTechView::Armure).Cells.size());
}

// The two halves of a repaint apart: filling the views' cells, and painting
// the window (cells scaled up, grid lines) from them.
void BM_TechSectionRedrawOnly(benchmark::State& state) {
  App();
  auto dm = MakeCard(1000);
  TTechDobbyForm form(*dm, int(state.range(0)), true);
  form.resize(1920, 1080);
  form.LayoutViews();
  for (auto _ : state) form.RedrawAll();
}

void BM_TechSectionRenderOnly(benchmark::State& state) {
  App();
  auto dm = MakeCard(1000);
  TTechDobbyForm form(*dm, int(state.range(0)), true);
  form.resize(1920, 1080);
  form.LayoutViews();
  form.RedrawAll();
  QImage target(1920, 1080, QImage::Format_ARGB32_Premultiplied);
  form.render(&target);
  for (auto _ : state) {
    form.render(&target);
    benchmark::DoNotOptimize(target.bits());
  }
}

// Reference: one window-sized picture painted with QPainter::drawImage.
void BM_DrawImageWindow(benchmark::State& state) {
  QImage source(1920, 1080, QImage::Format_RGB32), target(1920, 1080, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < source.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(source.scanLine(y));
    for (int x = 0; x < source.width(); ++x) row[x] = qRgb(x * 7, y * 3, x ^ y);
  }
  target.fill(0);
  for (auto _ : state) {
    QPainter p(&target);
    p.drawImage(0, 0, source);
    p.end();
    benchmark::DoNotOptimize(target.bits());
  }
}

// Reference: the whole card into one pixel per cell, as a plain loop.
void BM_PlainWholeCardLoop(benchmark::State& state) {
  const int picks = int(state.range(0));
  auto dm = MakeCard(picks);
  const auto& d = dm->Doc();
  std::vector<std::uint32_t> pixels(std::size_t(picks) * Ends);
  for (auto _ : state) {
    std::size_t i = 0;
    for (int p = 0; p < picks; ++p) {
      const auto& row = d.WeaveMatrix[std::size_t(p)];
      const std::uint32_t weft = 0xFF000000u | d.WeftSequence[std::size_t(p % d.WeftRepeat)];
      for (int e = 0; e < Ends; ++e) pixels[i++] = row[std::size_t(e)] == 0 ? 0xFF000000u | d.WarpSequence[std::size_t(e)] : weft;
    }
    benchmark::DoNotOptimize(pixels.data());
  }
}

}  // namespace

// Every cell size of the zoom bar ("ZoomDrawDown", 1 to 30).
void EveryCellSize(benchmark::internal::Benchmark* b) {
  for (int picks : {1000, 50000})
    for (int cell = 1; cell <= 30; ++cell) b->Args({picks, cell});
  b->ArgNames({"picks", "cell"})->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);
}
BENCHMARK(BM_TechSectionRepaint)->Apply(EveryCellSize);
BENCHMARK(BM_TechSectionRedrawOnly)->Arg(1)->Arg(2)->Arg(4)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TechSectionRenderOnly)->Arg(1)->Arg(2)->Arg(4)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawImageWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainWholeCardLoop)->Arg(1000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
