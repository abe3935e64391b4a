// Repainting a 1920 x 1080 image box over a 20000 x 20000 picture (8-bit
// palette, 400 MB) at scales 0.05, 1 and 8: only the visible part is
// resampled. Beside it, QPainter::drawImage of the same source region into
// a 1920 x 1080 image, nearest-pixel and smooth, over the same pixels.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cstdint>
#include <memory>

#include "imaging/ZDataBitMap.h"
#include "imaging/zview/ZImageWindow.h"

namespace {

constexpr int Side = 20000, ViewW = 1920, ViewH = 1080;

TZDataBitMap& Picture() {
  static TZDataBitMap* map = [] {
    auto* m = new TZDataBitMap;
    TPalArray grey(256);
    for (int i = 0; i < 256; ++i) grey[i] = {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i / 2), 0};
    m->AllocateDataInMemory(Side, Side, 1, dt8bit, true, grey);
    for (int y = 0; y < Side; ++y) {
      std::uint8_t* row = m->Rows()[static_cast<std::size_t>(y)];
      for (int x = 0; x < Side; ++x) row[x] = static_cast<std::uint8_t>((x ^ y) + x / 64);
    }
    return m;
  }();
  return *map;
}

// The same pixels as a Qt image, shared, not copied.
const QImage& PictureImage() {
  static QImage image = [] {
    TZDataBitMap& m = Picture();
    QImage i(m.Rows()[0], Side, Side, static_cast<qsizetype>(m.Stride()), QImage::Format_Indexed8);
    QList<QRgb> table;
    for (const TPalEntry& e : m.Palette()) table.push_back(qRgb(e.Red, e.Green, e.Blue));
    i.setColorTable(table);
    return i;
  }();
  return image;
}

// A window of plain numbers: nothing is shown, the view paints into its buffer.
class TBenchPlatform : public IZWindowPlatform {
public:
  bool HasHandle() override { return true; }
  void Invalidate(const TRect*) override {}
  void UpdateNow() override {}
  void ProcessEvents() override {}
  int Cursor() override { return 0; }
  void SetCursor(int) override {}
  void ScrollStateChanged() override {}
  std::unique_ptr<TZCanvas> MakeCanvas(TZBitmap&) override { return nullptr; }
  void JoinClipboardChain() override {}
  void LeaveClipboardChain() override {}
  void PutBufferOnClipboard(const TZBitmap&) override {}
  bool AskSaveFileName(std::string&) override { return false; }
};

struct TBox {
  TZImageWindow Window;
  TBenchPlatform Platform;
  explicit TBox(double scale) {
    Window.SetPlatform(&Platform);
    Window.SetClientSize(ViewW, ViewH);
    Window.SetBitmap(&Picture());
    Window.Image().SetUseZoom(false);
    Window.Image().SetScaleXY(false, scale, scale);
    Window.CenterOn(0, Side / 2.0, Side / 2.0);
  }
  ~TBox() { Window.SetPlatform(nullptr); }
  void Paint() {
    Window.PaintControls({0, 0, ViewW - 1, ViewH - 1}, [](TZControl&, const TRect&) {});
  }
};

double ScaleOf(const benchmark::State& state) { return state.range(0) / 100.0; }

void BM_ImageBoxRepaint(benchmark::State& state) {
  TBox box(ScaleOf(state));
  for (auto _ : state) {
    box.Window.UpdateRect(true, nullptr);  // pixels changed: resample again
    box.Paint();
    benchmark::DoNotOptimize(box.Window.Image().BackBuffer().Rows()[0]);
  }
}

void BM_ImageBoxRepaintCached(benchmark::State& state) {
  TBox box(ScaleOf(state));
  box.Paint();
  for (auto _ : state) {
    box.Paint();
    benchmark::DoNotOptimize(box.Window.Image().BackBuffer().Rows()[0]);
  }
}

// The source region the box shows, drawn by Qt into the same target size.
void QtDraw(benchmark::State& state, bool smooth) {
  double s = ScaleOf(state);
  double w = std::min<double>(Side, ViewW / s), h = std::min<double>(Side, ViewH / s);
  QRectF source((Side - w) / 2, (Side - h) / 2, w, h);
  QRectF target(0, 0, w * s, h * s);
  QImage out(ViewW, ViewH, QImage::Format_RGB32);
  const QImage& picture = PictureImage();
  for (auto _ : state) {
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    p.drawImage(target, picture, source);
    p.end();
    benchmark::DoNotOptimize(out.constBits());
  }
}

void BM_QtDrawImageNearest(benchmark::State& state) { QtDraw(state, false); }
void BM_QtDrawImageSmooth(benchmark::State& state) { QtDraw(state, true); }

// Scales in hundredths: 0.05, 1 and 8.
#define ZOOMS ->Arg(5)->Arg(100)->Arg(800)->Unit(benchmark::kMillisecond)->MinTime(0.2)
BENCHMARK(BM_ImageBoxRepaint) ZOOMS;
BENCHMARK(BM_ImageBoxRepaintCached) ZOOMS;
BENCHMARK(BM_QtDrawImageNearest) ZOOMS;
BENCHMARK(BM_QtDrawImageSmooth) ZOOMS;

}  // namespace

BENCHMARK_MAIN();
