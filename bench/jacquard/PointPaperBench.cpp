// A redraw of the point paper and its two patterns at 1920 x 1080 for a
// 500 x 500 design in memory and a 4800 x 8000 design mapped on disk, at 1
// and 8 pixels a cell. Only the visible cells are drawn, so the time must not
// follow the design's size; the reference draws the same visible pixels with
// one QPainter::drawImage, of opaque colours and of the design's indexes.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <memory>
#include <vector>

#include "dobby/DrawDown.h"
#include "document/DM.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/ui/JacquardF.h"
#include "frame/ui/WhisperSplitter.h"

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

// The application of main; the benchmarks only check it is there.
void PointPaperBenchApp() { Q_ASSERT(QApplication::instance()); }

// The window as a user sees it: shown, the side panels folded, so that the
// point paper fills the screen.
std::unique_ptr<TJacquardFrom> PointPaperBenchForm(TDM& dm, int zoom) {
  auto form = std::make_unique<TJacquardFrom>(dm, nullptr);
  form->resize(1920, 1080);
  form->show();
  QApplication::processEvents();
  form->LeftSplitter()->Collapse();
  form->RightSplitter()->Collapse();
  QApplication::processEvents();
  form->SetDesignZoom(zoom);
  QApplication::processEvents();
  return form;
}

void BM_PointPaperRedraw(benchmark::State& state) {
  PointPaperBenchApp();
  const int side = int(state.range(0)), zoom = int(state.range(1));
  auto dm = side == 500 ? PointPaperBenchDesign(500, 500) : PointPaperBenchDesign(4800, 8000);
  auto form = PointPaperBenchForm(*dm, zoom);
  QImage target(1920, 1080, QImage::Format_ARGB32_Premultiplied);
  TDrawDown* views[] = {form->ZMEC(), form->ZEchLatWarp(), form->ZEchLatWeft()};
  std::int64_t cells = 0;
  for (TDrawDown* v : views) cells += std::int64_t(v->Column()) * v->Row();
  for (auto _ : state) {
    form->RepaintDesignViews();
    // As on the screen: the pictures paint opaque, no window background under them.
    for (TDrawDown* v : views) v->Image()->render(&target, QPoint(), QRegion(), QWidget::DrawChildren);
    benchmark::DoNotOptimize(target.bits());
  }
  state.counters["cells"] = double(cells);
  state.counters["point_paper_px"] = double(form->ZMEC()->Image()->width()) * form->ZMEC()->Image()->height();
}

// The cells alone, without painting them on the screen.
void BM_PointPaperCells(benchmark::State& state) {
  PointPaperBenchApp();
  const int side = int(state.range(0)), zoom = int(state.range(1));
  auto dm = side == 500 ? PointPaperBenchDesign(500, 500) : PointPaperBenchDesign(4800, 8000);
  auto form = PointPaperBenchForm(*dm, zoom);
  for (auto _ : state) {
    form->RepaintDesignViews();
    benchmark::DoNotOptimize(form->ZMEC()->Bitmap().bits());
  }
}

// Reference: the same visible cells of the three views, each drawn
// magnified as one image.
void BM_PointPaperDrawImage(benchmark::State& state) {
  PointPaperBenchApp();
  const int side = int(state.range(0)), zoom = int(state.range(1));
  auto dm = side == 500 ? PointPaperBenchDesign(500, 500) : PointPaperBenchDesign(4800, 8000);
  auto form = PointPaperBenchForm(*dm, zoom);
  std::vector<QImage> cells;
  for (TDrawDown* v : {form->ZMEC(), form->ZEchLatWarp(), form->ZEchLatWeft()}) {
    QImage c(std::max(1, v->Column()), std::max(1, v->Row()), QImage::Format_RGB32);
    c.fill(Qt::green);
    cells.push_back(c);
  }
  QImage target(1920, 1080, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter p(&target);
    for (const QImage& c : cells) p.drawImage(QRect(0, 0, c.width() * zoom, c.height() * zoom), c);
    benchmark::DoNotOptimize(target.bits());
  }
}

// The same with the cells as the design holds them, 8-bit indexes through
// the design's colours: drawImage then converts them as the redraw must.
void BM_PointPaperDrawImageIndexed(benchmark::State& state) {
  PointPaperBenchApp();
  const int side = int(state.range(0)), zoom = int(state.range(1));
  auto dm = side == 500 ? PointPaperBenchDesign(500, 500) : PointPaperBenchDesign(4800, 8000);
  auto form = PointPaperBenchForm(*dm, zoom);
  QList<QRgb> table;
  for (const TPalEntry& e : dm->Doc().DesignImage->Palette()) table.push_back(qRgb(e.Red, e.Green, e.Blue));
  std::vector<QImage> cells;
  for (TDrawDown* v : {form->ZMEC(), form->ZEchLatWarp(), form->ZEchLatWeft()}) {
    QImage c(std::max(1, v->Column()), std::max(1, v->Row()), QImage::Format_Indexed8);
    c.setColorTable(table);
    for (int y = 0; y < c.height(); ++y)
      for (int x = 0; x < c.width(); ++x) c.scanLine(y)[x] = uchar((x / 7 + y / 5) % 8);
    cells.push_back(c);
  }
  QImage target(1920, 1080, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter p(&target);
    for (const QImage& c : cells) p.drawImage(QRect(0, 0, c.width() * zoom, c.height() * zoom), c);
    benchmark::DoNotOptimize(target.bits());
  }
}

}  // namespace

BENCHMARK(BM_PointPaperRedraw)->Args({500, 1})->Args({500, 8})->Args({8000, 1})->Args({8000, 8})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointPaperCells)->Args({8000, 1})->Args({8000, 8})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointPaperDrawImage)->Args({500, 1})->Args({500, 8})->Args({8000, 1})->Args({8000, 8})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointPaperDrawImageIndexed)->Args({500, 1})->Args({500, 8})->Args({8000, 1})->Args({8000, 8})->Unit(benchmark::kMillisecond);
// The application lives in main, so that it goes before Qt's own statics.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
