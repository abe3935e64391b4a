// A painting step in the 2D design window (a drag move over 20 ends, the
// status texts and hair lines it sets, and the redraw it asks for) against
// the window's DrawTissu alone, in a 1920 x 1080 fabric view at 25, 100 and
// 800 %. The step must stay within 1.5 times the redraw: painting itself
// may add nothing that grows with the view.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <memory>

#include "dobby/DesignF.h"
#include "document/DM.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "frame/ui/MainActions.h"
#include "shell/ui/MainForm.h"

#include "../support/BenchApp.h"

namespace {

QApplication& DesignApp() { return bench::BenchApp("dobby_bench"); }

// A fabric of 8 shafts in a broken twill, warp and weft in stripes of 16 colours.
void DesignBenchFabric(TDM& dm) {
  dm.ReplaceDocument(std::make_unique<TFabricDocument>(3));
  auto& d = dm.Doc();
  d.JacquardMode = false;
  d.ShaftCount = 8;
  d.PegPlanPicks = 8;
  d.DraftingRepeat = 8;
  ResizeMatrix(d.PegPlan, 8, 8, 1);
  for (int p = 0; p < 8; ++p) d.PegPlan[p][(p * 3) % 8] = d.PegPlan[p][(p * 3 + 1) % 8] = 0;
  for (int e = 0; e < MaxSequenceEntries; ++e) d.Drafting[e] = e % 8;
  d.WarpRepeat = d.WeftRepeat = 400;
  for (int i = 0; i < 400; ++i) {
    d.WarpSequence[i] = std::uint8_t((i / 25) % 16);
    d.WeftSequence[i] = std::uint8_t((i / 19) % 16);
  }
  dm.RepeatAllSequences();
}

struct TDesignBench {
  std::unique_ptr<TMainForm> main;
  std::unique_ptr<TDesignForm> form;

  explicit TDesignBench(int zoom) {
    DesignApp();
    const std::string dir = PrivateTempFolder() + "design-bench-" + NewGuidText() + "/";
    TSettingsFolders f{dir + "cfg/", dir + "data/", dir + "docs/"};
    ForceDirectories(f.SettingsFolder);
    ForceDirectories(f.AppDataProductFolder);
    main = std::make_unique<TMainForm>(f);
    main->DesignZoomPercent = zoom;
    main->Actions().Find("ActProtectDesign")->setChecked(false);
    DesignBenchFabric(DM());
    form = std::make_unique<TDesignForm>(DM(), main.get());
    form->resize(2000, 1200);
    form->show();
    QApplication::processEvents();
    // The fabric view itself at 1920 x 1080.
    const QSize box = form->PaintBox()->size();
    form->resize(form->width() + 1920 - box.width(), form->height() + 1080 - box.height());
    QApplication::processEvents();
  }
};

void BM_DesignDrawTissu(benchmark::State& state) {
  TDesignBench bench(int(state.range(0)));
  for (auto _ : state) bench.form->DrawTissu();
  state.counters["width"] = bench.form->PaintBox()->width();
  state.counters["height"] = bench.form->PaintBox()->height();
}

void BM_DesignPaintStep(benchmark::State& state) {
  TDesignBench bench(int(state.range(0)));
  TDesignForm& form = *bench.form;
  const int y = form.PaintBox()->height() / 2;
  // 20 ends at the zoom: the anchor at 100 ends, the pointer at 120.
  const int step = int(state.range(0));
  const QPoint anchor(100 * step / 100, y), to(120 * step / 100, y);
  form.PaintBox1MouseDown(anchor, Qt::LeftButton, {});
  int colour = 0;
  for (auto _ : state) {
    DM().CurrentWarpColour = colour = (colour + 1) % 16;
    form.PaintBox1MouseMove(to, Qt::LeftButton, {});
  }
  form.PaintBox1MouseUp(to, Qt::LeftButton, {});
}

}  // namespace

BENCHMARK(BM_DesignDrawTissu)->Arg(25)->Arg(100)->Arg(800)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DesignPaintStep)->Arg(25)->Arg(100)->Arg(800)->Unit(benchmark::kMillisecond);
