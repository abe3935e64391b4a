// A peg plan object of 50000 picks on 16 shafts (picks all distinct, so
// every pick is a row): filled into its display items and painted into an
// image, beside QPainter filling the same number of cells into the same
// image directly. Prints the ratio; the aim is at most 2.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "../support/Beside.h"
#include "document/DM.h"
#include "platform/UserInterface.h"
#include "reports/NotationTexts.h"
#include "reports/ReportFiller.h"
#include "reports/ui/ReportPainter.h"

namespace {

// Holds the document, the peg plan object and the target image that both sides of the comparison
// share. Fill turns the object into a page of display items and Paint draws such a page; Ours
// chains the two, while Reference draws plain rectangles into the same image. The fixture is built
// at the first call of Bench, which main makes possible by creating the Qt application and
// installing the report services first. After the registered benchmarks, main times each part
// again and prints the best times.
struct TPegPlanBench {
  TScopedScriptedUI Ui;
  TDM Dm{std::make_unique<TFabricDocument>(3)};
  TCadPegPlanObject Object;
  QImage Image{2000, 2000, QImage::Format_RGB32};
  TPegPlanBench() {
    auto& d = Dm.Doc();
    d.ShaftCount = 16;
    d.PegPlanPicks = 50000;
    d.PegPlan.assign(50000, std::vector<std::uint8_t>(16, 1));
    // Shaft s gets 0 where bit s of the pick number is set: pick 5, binary 101, has 0 on shafts 0
    // and 2 and 1 on the others. Sixteen bits tell 65536 picks apart, so 50000 never repeat; more
    // than 65536 would.
    for (int p = 0; p < 50000; ++p)
      for (int s = 0; s < 16; ++s) d.PegPlan[std::size_t(p)][std::size_t(s)] = std::uint8_t(((p >> s) & 1) == 0);
    Dm.RepeatAllSequences();
    Object.Zoom = 1;
    Object.NewStyle = false;
    // 2 m wide, 2 m high: room for every pick.
    Object.Box = {0, 0, 20000 * ReportUnitsPerMm / 10, 20000 * ReportUnitsPerMm / 10};
  }
  // Comes to 900,000 cells.
  std::size_t Cells() const { return std::size_t(50000) * 18; }
  TDisplayPage Fill() {
    TCadPicture p = DrawPegPlanPicture(Dm, Object);
    TDisplayPage page;
    page.Width = p.W, page.Height = p.H;
    // Moved rather than copied, so the fill time holds no second copy of the list.
    page.Items = std::move(p.Items);
    return page;
  }
  void Paint(const TDisplayPage& page) {
    QPainter painter(&Image);
    PaintDisplayPage(painter, page, 0.1);
  }
  void Ours() { Paint(Fill()); }
  void Reference() {
    QPainter painter(&Image);
    // Width 0 is Qt's cosmetic pen, one pixel wide at any scale.
    painter.setPen(QPen(Qt::black, 0));
    const std::size_t n = Cells();
    for (std::size_t i = 0; i < n; ++i) {
      painter.setBrush((i & 1) ? Qt::black : Qt::white);
      // A thousand cells a row, two pixels apart: cell 1001 lands at (2, 2), and the 900 rows end
      // at height 1800 of the image's 2000.
      painter.drawRect(QRectF(double(i % 1000) * 2, double(i / 1000 % 1000) * 2, 2, 2));
    }
  }
};

TPegPlanBench& Bench() {
  static TPegPlanBench b;
  return b;
}

void BM_PegPlanObject(benchmark::State& state) {
  for (auto _ : state) Bench().Ours();
}
BENCHMARK(BM_PegPlanObject)->Unit(benchmark::kMillisecond);

void BM_QPainterCells(benchmark::State& state) {
  for (auto _ : state) Bench().Reference();
}
BENCHMARK(BM_QPainterCells)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Must come before the application object, which picks its platform from it; a value set by the
  // user is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  InstallQtReportServices();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  auto& b = Bench();
  const double ours = bench::BestSeconds([&] { b.Ours(); }, 3);
  const double reference = bench::BestSeconds([&] { b.Reference(); }, 3);
  // Filled once outside the timing, so that the paint figure holds painting alone.
  const TDisplayPage page = b.Fill();
  const double fill = bench::BestSeconds([&] { (void)b.Fill(); }, 3);
  const double paint = bench::BestSeconds([&] { b.Paint(page); }, 3);
  const double notation = bench::BestSeconds([&] { (void)BuildPegPlanNotation(b.Dm, 50000, false, true); }, 3);
  std::printf("notation %.1f ms\n", notation * 1e3);
  std::printf("peg plan object %.1f ms (filling %.1f ms, %zu items, painting %.1f ms), QPainter cells %.1f ms: ratio %.2f (target at most 2)\n",
              ours * 1e3, fill * 1e3, page.Items.size(), paint * 1e3, reference * 1e3, reference > 0 ? ours / reference : 0.0);
  benchmark::Shutdown();
  return 0;
}
