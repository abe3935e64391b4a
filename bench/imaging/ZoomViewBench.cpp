// Repainting a 1920 x 1080 image box over a 20000 x 20000 picture (8-bit
// palette, 400 MB) at scales from 0.01 to 8: only the visible part is
// resampled. BM_ImageBoxRepaint changes the whole picture every frame, which
// below a quarter makes the reduced level in view again. Beside it,
// QPainter::drawImage of the same source region into a 1920 x 1080 image,
// nearest-pixel and smooth, over the same pixels.
// BM_ImageBoxRepaintBesideDrawImage times them in turns, after a change of a
// few cells, with a read of every source byte that a filter taking every
// covered pixel of the picture itself reads (at 0.05 the whole 400 MB), in
// row bands by as many threads as the box's resampler has; below a quarter
// the box reads a reduced level of the picture instead.
#include <benchmark/benchmark.h>
#include <emmintrin.h>

#include <QImage>
#include <QPainter>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "../support/Beside.h"

#include <atomic>

#include "platform/BandRunner.h"

#include "imaging/ZDataBitMap.h"
#include "imaging/ZResample.h"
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

// Every byte of the source rows and columns the view covers, read once, in
// row bands on the given number of threads.
std::uint64_t ReadSource(double s, int threads) {
  TZDataBitMap& m = Picture();
  const int w = static_cast<int>(std::min<double>(Side, ViewW / s)), h = static_cast<int>(std::min<double>(Side, ViewH / s));
  const int x0 = (Side - w) / 2 / 16 * 16, y0 = (Side - h) / 2;
  std::atomic<std::uint64_t> total{0};
  RunBands(h, threads, [&](int first, int end) {
    __m128i acc = _mm_setzero_si128();
    for (int y = y0 + first; y < y0 + end; ++y) {
      const std::uint8_t* row = m.Rows()[static_cast<std::size_t>(y)] + x0;
      for (int x = 0; x + 16 <= w; x += 16)
        acc = _mm_add_epi64(acc, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)), _mm_setzero_si128()));
    }
    total += static_cast<std::uint64_t>(_mm_cvtsi128_si64(acc));
  });
  return total;
}

void BM_ImageBoxRepaintBesideDrawImage(benchmark::State& state) {
  const double s = ScaleOf(state);
  ResampleWorkers = static_cast<int>(state.range(1));
  // WEAVE_BENCH_WIDE_VECTORS=0 times the paths of processors without 64-byte permutes.
  if (const char* wide = std::getenv("WEAVE_BENCH_WIDE_VECTORS")) ResampleWideVectors = std::atoi(wide) != 0;
  // The floor reads on as many threads as the resampler may use.
  const int floorThreads = ResampleWorkers > 0 ? ResampleWorkers : EffectiveWorkerCount(0);
  TBox box(s);
  box.Paint();
  const double w = std::min<double>(Side, ViewW / s), h = std::min<double>(Side, ViewH / s);
  const QRectF source((Side - w) / 2, (Side - h) / 2, w, h), target(0, 0, w * s, h * s);
  QImage out(ViewW, ViewH, QImage::Format_RGB32);
  out.fill(0);
  const QImage& picture = PictureImage();
  auto draw = [&](bool smooth) {
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    p.drawImage(target, picture, source);
    p.end();
    benchmark::DoNotOptimize(out.constBits());
  };
  std::vector<double> ours, smooth, nearest, floor, toSmooth, toNearest, toFloor;
  // A stroke's worth of cells changed, at the centre: the frame is resampled
  // whole, the reduced levels only where the cells lie.
  const TRect spot{Side / 2 - 32, Side / 2 - 32, Side / 2 + 31, Side / 2 + 31};
  for (auto _ : state) {
    const double a = bench::TimeMs([&] {
      box.Window.UpdateRect(true, &spot);
      box.Paint();
      benchmark::DoNotOptimize(box.Window.Image().BackBuffer().Rows()[0]);
    });
    const double b = bench::TimeMs([&] { draw(true); });
    const double c = bench::TimeMs([&] { draw(false); });
    const double d = bench::TimeMs([&] { benchmark::DoNotOptimize(ReadSource(s, floorThreads)); });
    state.SetIterationTime(a / 1000);
    ours.push_back(a);
    smooth.push_back(b);
    nearest.push_back(c);
    floor.push_back(d);
    toSmooth.push_back(a / b);
    toNearest.push_back(a / c);
    toFloor.push_back(a / d);
  }
  state.counters["ours_ms"] = bench::Median(ours);
  state.counters["drawImage_smooth_ms"] = bench::Median(smooth);
  state.counters["drawImage_nearest_ms"] = bench::Median(nearest);
  state.counters["read_source_ms"] = bench::Median(floor);
  state.counters["ratio_smooth"] = bench::Median(toSmooth);
  state.counters["ratio_nearest"] = bench::Median(toNearest);
  state.counters["ratio_read"] = bench::Median(toFloor);
  state.counters["read_threads"] = floorThreads;
  state.counters["levels_MB"] = static_cast<double>(box.Window.Image().Levels().Bytes()) / 1e6;
  ResampleWorkers = 0;
}

// The first paint of a new picture, which makes the part in view of the
// reduced level it needs (at 0.05 a read of the whole picture), beside
// drawImage of the same pixels.
void BM_ImageBoxFirstPaintBesideDrawImage(benchmark::State& state) {
  const double s = ScaleOf(state);
  const double w = std::min<double>(Side, ViewW / s), h = std::min<double>(Side, ViewH / s);
  const QRectF source((Side - w) / 2, (Side - h) / 2, w, h), target(0, 0, w * s, h * s);
  QImage out(ViewW, ViewH, QImage::Format_RGB32);
  out.fill(0);
  const QImage& picture = PictureImage();
  TBox box(s);
  bench::RunBeside(
      state, "drawImage_nearest",
      [&] {
        box.Window.SetBitmap(&Picture());
        box.Paint();
        benchmark::DoNotOptimize(box.Window.Image().BackBuffer().Rows()[0]);
      },
      [&] {
        QPainter p(&out);
        p.drawImage(target, picture, source);
        p.end();
        benchmark::DoNotOptimize(out.constBits());
      });
  state.counters["levels_MB"] = static_cast<double>(box.Window.Image().Levels().Bytes()) / 1e6;
}

// Scales in hundredths: 0.05, 1 and 8.
#define ZOOMS ->Arg(5)->Arg(100)->Arg(800)->Unit(benchmark::kMillisecond)->MinTime(0.2)
BENCHMARK(BM_ImageBoxRepaint) ZOOMS;
BENCHMARK(BM_ImageBoxRepaintCached) ZOOMS;
BENCHMARK(BM_QtDrawImageNearest) ZOOMS;
BENCHMARK(BM_QtDrawImageSmooth) ZOOMS;
// Second argument: the resampler's workers, 0 as the program runs (by the work), or 1;
// at 0.05 also 2, 4 and 8, to see how far more processors carry the read, and at 8 how they carry the taps.
BENCHMARK(BM_ImageBoxRepaintBesideDrawImage)->ArgsProduct({{1, 5, 13, 25, 30, 50, 70, 100, 800}, {0, 1}})->Args({5, 2})->Args({5, 4})->Args({5, 8})->Args({800, 2})->Args({800, 4})->Args({800, 8})->ArgNames({"scale", "workers"})->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);
BENCHMARK(BM_ImageBoxFirstPaintBesideDrawImage)->Arg(5)->Arg(25)->ArgName("scale")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
