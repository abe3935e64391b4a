// A redraw of the point paper and its two patterns at 1920 x 1080 for a
// 500 x 500 design in memory and a 4800 x 8000 design mapped on disk, at 1
// and 8 pixels a cell. Only the visible cells are drawn, so the time must not
// follow the design's size; the reference draws the same visible pixels with
// one QPainter::drawImage.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <memory>

#include "dobby/DrawDown.h"
#include "document/DM.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/ui/JacquardF.h"

namespace {

std::unique_ptr<TDM> PointPaperBenchDesign(int w, int h) {
  auto dm = std::make_unique<TDM>(std::make_unique<TFabricDocument>(1));
  auto& d = dm->Doc();
  d.JacquardMode = true;
  TPalArray pal(8);
  for (int i = 0; i < 8; ++i) pal[std::size_t(i)] = TPalEntry{std::uint8_t(i * 30), std::uint8_t(200 - i * 20), 90, 0};
  auto m = std::make_shared<TZDataBitMap>();
  m->Allocate(w * h > 1000000 ? mmDisk : mmMemory, std::string(), w, h, pf8bit, false, pal);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) m->SetByte(x, y, std::uint8_t((x / 7 + y / 5) % 8));
  d.DesignImage = m;
  d.DesignColourCount = 8;
  auto strip = [](int sw, int sh) {
    auto s = std::make_shared<TZDataBitMap>();
    s->AllocateInMemory(sw, sh, pf8bit, false, TPalArray(256));
    s->FillBytes(255);
    return s;
  };
  d.DesignPickStrip = strip(12, h);
  d.DesignEndStrip = strip(w, 10);
  d.LatTable.assign(std::size_t(h), std::vector<std::int32_t>(10, 0));
  return dm;
}

QApplication& PointPaperBenchApp() {
  static int argc = 1;
  static char name[] = "jacquard_ui_bench";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  return app;
}

void BM_PointPaperRedraw(benchmark::State& state) {
  PointPaperBenchApp();
  const int side = int(state.range(0)), zoom = int(state.range(1));
  auto dm = side == 500 ? PointPaperBenchDesign(500, 500) : PointPaperBenchDesign(4800, 8000);
  TJacquardFrom form(*dm, nullptr);
  form.resize(1920, 1080);
  form.SetDesignZoom(zoom);
  QImage target(1920, 1080, QImage::Format_ARGB32_Premultiplied);
  QWidget* view = form.ZMEC();
  for (auto _ : state) {
    form.RepaintDesignViews();
    view->render(&target);
    benchmark::DoNotOptimize(target.bits());
  }
}

// Reference: the same visible cells as one image drawn magnified.
void BM_PointPaperDrawImage(benchmark::State& state) {
  PointPaperBenchApp();
  const int zoom = int(state.range(1));
  QImage cells(1920 / zoom, 1080 / zoom, QImage::Format_RGB32);
  cells.fill(Qt::green);
  QImage target(1920, 1080, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter p(&target);
    p.drawImage(QRect(0, 0, cells.width() * zoom, cells.height() * zoom), cells);
    benchmark::DoNotOptimize(target.bits());
  }
}

}  // namespace

BENCHMARK(BM_PointPaperRedraw)->Args({500, 1})->Args({500, 8})->Args({8000, 1})->Args({8000, 8})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointPaperDrawImage)->Args({500, 1})->Args({500, 8})->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
