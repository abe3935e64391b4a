// A redraw of the 2D design window whose fabric view is 1920 x 1080, at
// every zoom of the menu, 5 to 800 %, on one worker and on the settings' default count:
// the window makes its three pictures (fabric, warp and weft strips) and
// repaints the three views that show them, which is what a redraw
// invalidates; the rulers and scroll bars repaint only when they change. Beside it, in turns, QPainter::drawImage of a picture of the
// window's size into the same target: the floor of any repaint.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <memory>

#include "../support/Beside.h"
#include "dobby/DesignF.h"
#include "document/DM.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"
#include "shell/ui/MainForm.h"

#include "../support/BenchApp.h"
#include "../../tests/support/StripedTwill.h"

namespace {

struct TDesignWindow {
  TScopedScriptedUI ui;
  std::unique_ptr<TMainForm> main;
  std::unique_ptr<TDesignForm> form;
  TDesignWindow(int zoom, int threads) {
    bench::BenchApp("dobby_bench");
    std::string dir = PrivateTempFolder() + "design-bench-" + NewGuidText() + "/";
    TSettingsFolders folders{dir + "cfg/", dir + "data/", dir + "docs/"};
    ForceDirectories(folders.SettingsFolder);
    ForceDirectories(folders.AppDataProductFolder);
    main = std::make_unique<TMainForm>(folders);
    MakeStripedTwill(DM());
    DM().Settings.ThreadCount = threads > 0 ? threads : DefaultWorkerThreadCount();
    main->DesignZoomPercent = zoom;
    form = std::make_unique<TDesignForm>(DM(), main.get());
    form->resize(1980, 1140);
    form->show();
    QApplication::processEvents();
    // The fabric view to 1920 x 1080 whatever the rulers and bars take.
    const QSize box = form->PaintBox()->size();
    form->resize(form->width() + 1920 - box.width(), form->height() + 1080 - box.height());
    QApplication::processEvents();
    form->FormActivate();
  }
};

void BM_DesignRepaintBesideDrawImage(benchmark::State& state) {
  TDesignWindow w(int(state.range(0)), int(state.range(1)));
  QImage target(w.form->size(), QImage::Format_ARGB32_Premultiplied);
  QImage picture(w.form->size(), QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < picture.width(); ++x) row[x] = qRgb(x * 7, y * 3, x ^ y);
  }
  w.form->render(&target);  // every page touched once, outside the timing
  std::vector<double> draw, paint;
  bench::RunBeside(
      state, "drawImage",
      [&] {
        draw.push_back(bench::TimeMs([&] { w.form->DrawTissu(); }));
        paint.push_back(bench::TimeMs([&] {
          for (QWidget* view : {static_cast<QWidget*>(w.form->PaintBox()), static_cast<QWidget*>(w.form->WarpZone()),
                                static_cast<QWidget*>(w.form->WeftZone())})
            view->render(&target, view->pos());
        }));
        benchmark::DoNotOptimize(target.bits());
      },
      [&] {
        QPainter p(&target);
        p.drawImage(0, 0, picture);
        p.end();
        benchmark::DoNotOptimize(target.bits());
      });
  // The pictures made, and the window painted from them.
  state.counters["draw_ms"] = bench::Median(draw);
  state.counters["paint_ms"] = bench::Median(paint);
  state.counters["threads"] = DM().Settings.ThreadCount;
  state.counters["box_w"] = w.form->PaintBox()->width();
  state.counters["box_h"] = w.form->PaintBox()->height();
}

}  // namespace

BENCHMARK(BM_DesignRepaintBesideDrawImage)
    ->ArgsProduct({{5, 10, 15, 20, 25, 30, 50, 100, 200, 300, 400, 600, 800}, {1, 0}})->ArgNames({"zoom", "threads"})
    ->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(0.5);
