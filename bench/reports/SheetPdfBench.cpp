// 100 colourways of 8 warp and 4 weft yarns: preparing the technical sheet
// (template, bands, fields, two passes) beside replaying the finished pages
// into the PDF writer (prints the ratio; the aim is at most 2), and the whole
// PDF export (prepare, replay, save) beside Qt alone drawing the same
// finished items with plain QPainter calls into QPdfWriter and writing the
// bytes: the reference is not ours.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "document/DM.h"
#include "document/DatabaseTables.h"
#include "../support/Beside.h"
#include "platform/UserInterface.h"
#include "reports/ReportRun.h"
#include "reports/TechnicalSheet.h"
#include "reports/ui/ReportPainter.h"

namespace {

// Supplies a report run with a front end that shows nothing and declines every request, so that
// preparing needs no user. The fixture below fills the sheet tables, creates the run and keeps one
// prepared report. The benchmarks then time preparing anew, replaying the kept pages into a PDF,
// and the whole export in turns with PlainQtPdf, which draws the kept pages itself. Finally main
// repeats the first two and prints their ratio. Qt and the report services must be set up before
// Bench is first called, since its constructor already prepares a report.
struct TNoFrontEnd : IReportFrontEnd {
  bool PreviewOpen() const override { return false; }
  std::optional<TSheetChoice> ChooseSheet(TReportRun&) override { return std::nullopt; }
  void ShowPreview(TReportRun&, TPreparedReport) override {}
  bool Print(const TPreparedReport&, const std::string&) override { return false; }
  std::optional<std::string> AskXmlFileName() override { return std::nullopt; }
};

struct TSheetBench {
  TScopedScriptedUI Ui;
  std::string Folder;
  TDM Dm{std::make_unique<TFabricDocument>(3)};
  TNoFrontEnd FrontEnd;
  std::unique_ptr<TReportRun> Run;
  std::string Template = std::string(WEAVE_RESOURCES_DIR) + "/reports/Fiche technique.vrt";
  // Made once in the constructor. The replay and the plain Qt drawing read it, so their times hold
  // no preparing.
  TPreparedReport Prepared;
  TSheetBench() {
    char tmpl[] = "/tmp/sheet-bench-XXXXXX";
    Folder = ::mkdtemp(tmpl);
    Dm.OpenDatabase(Folder);
    Dm.Settings.SettingsFolder = Folder + "/";
    auto& d = Dm.Doc();
    d.FabricFileName = "/fabrics/Bench.zqf";
    d.TotalEnds = 4800;
    d.RawWidth = d.FinishedWidth = d.ReedSpace = 160;
    d.WarpRepeat = 64;
    // Eight ends a yarn: end 17 takes colour 2, and 64 ends use colours 0 to 7, matching the warp
    // colour count below.
    for (int e = 0; e < 64; ++e) d.WarpSequence[std::size_t(e)] = std::uint8_t(e / 8);
    d.WeftRepeat = 16;
    for (int p = 0; p < 16; ++p) d.WeftSequence[std::size_t(p)] = std::uint8_t(p / 4);
    d.DensityRepeat = 1;
    d.WeftDensities[0] = 30;
    d.FinishedLength = 100;
    d.WarpColourCount = 8;
    d.WeftColourCount = 4;
    d.ColourwayCount = 100;
    for (int c = 0; c < 100; ++c) {
      d.ColourwayWarpNames[c] = d.ColourwayWeftNames[c] = "Colourway " + std::to_string(c);
      // Fills eight weft yarns as well, though the weft sequence uses only colours 0 to 3.
      for (int k = 0; k < 8; ++k) {
        for (auto* y : {&d.WarpYarnParams[c][k], &d.WeftYarnParams[c][k]}) {
          y->Nm = 20 + k;
          y->Count = float(y->Nm);
          y->Plies = 1;
          y->CountText = "Nm " + std::to_string(20 + k);
          y->MaterialCount = 1;
          y->Materials[0] = {"Coton", 100};
        }
        d.WarpYarnFiles[c][k] = "/yarns/Warp " + std::to_string(k) + ".fil";
        d.WeftYarnFiles[c][k] = "/yarns/Weft " + std::to_string(k) + ".fil";
      }
    }
    Dm.RepeatAllSequences();
    // The order counts: tables first, then the run, then Prepare, which goes through Run and would
    // meet a null pointer before it exists.
    FillTechnicalSheetTables(Dm);
    Run = std::make_unique<TReportRun>(Dm, FrontEnd);
    Prepared = Prepare();
  }
  TPreparedReport Prepare() {
    // Loaded afresh on each call, so reading the template is part of every prepare time.
    auto report = TReportTemplate::Load(Template);
    return Run->Prepare(report);
  }
  ~TSheetBench() {
    // The run was built on the document and the front end, so it goes first, then the database,
    // then the folder.
    Run.reset();
    Dm.CloseDatabase();
    std::error_code ec;
    std::filesystem::remove_all(Folder, ec);
  }
};

TSheetBench& Bench() {
  static TSheetBench b;
  return b;
}

void BM_PrepareTechnicalSheet(benchmark::State& state) {
  auto& b = Bench();
  for (auto _ : state) benchmark::DoNotOptimize(b.Prepare());
  state.counters["pages"] = double(b.Prepared.Pages.size());
}
BENCHMARK(BM_PrepareTechnicalSheet)->Unit(benchmark::kMillisecond);

void BM_ReplayIntoPdfWriter(benchmark::State& state) {
  auto& b = Bench();
  const std::string file = b.Folder + "/sheet.pdf";
  for (auto _ : state) benchmark::DoNotOptimize(WriteReportPdf(b.Prepared, file));
}
BENCHMARK(BM_ReplayIntoPdfWriter)->Unit(benchmark::kMillisecond);

// The finished items drawn by Qt alone, one call or so an item, at the
// writer's resolution, and the bytes written to the file.
bool PlainQtPdf(const TPreparedReport& report, const std::string& fileName) {
  // Lives outside the block below, so that the writer is gone and the PDF complete before the
  // bytes are read.
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    constexpr int dpi = 600;
    writer.setResolution(dpi);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    // Items are measured in tenths of a millimetre, 254 to the inch, so one unit is about 2.36
    // dots; a width of 2100, or 210 mm, becomes about 4961.
    const double s = dpi / 254.0;
    for (std::size_t p = 0; p < report.Pages.size(); ++p) {
      const TDisplayPage& page = report.Pages[p];
      // Set before the page is begun, as a new size takes effect from the next page on.
      writer.setPageSize(QPageSize(QSizeF(page.Width / 10.0, page.Height / 10.0), QPageSize::Millimeter));
      // The first page starts with the painter, later ones with newPage; a failure of either gives
      // up before any file is opened.
      if (p == 0 ? !painter.begin(&writer) : !writer.newPage()) return false;
      for (const TDisplayItem& i : page.Items) {
        const QRectF r(i.X * s, i.Y * s, i.W * s, i.H * s);
        const QColor pen(QRgb(i.Pen)), fill(QRgb(i.Fill));
        switch (i.Kind) {
          case TDisplayKind::Line:
            // At least half a dot: a width of 0 would otherwise become Qt's cosmetic pen. A width
            // of 1 gives 2.36 dots.
            painter.setPen(QPen(pen, std::max(i.PenWidth * s, 0.5)));
            painter.drawLine(r.topLeft(), r.bottomRight());
            break;
          case TDisplayKind::Rect:
          case TDisplayKind::Ellipse:
            // Unlike for a line, width 0 here means no outline at all.
            painter.setPen(i.PenWidth > 0 ? QPen(pen, i.PenWidth * s) : QPen(Qt::NoPen));
            painter.setBrush(i.Filled ? QBrush(fill) : QBrush(Qt::NoBrush));
            if (i.Kind == TDisplayKind::Rect) painter.drawRect(r);
            else painter.drawEllipse(r);
            break;
          case TDisplayKind::Text: {
            QFont font(QString::fromStdString(i.Font.Name));
            // Sizes are kept in tenths of a point: 95 is 9.5 points.
            font.setPointSizeF(i.Font.Size / 10.0);
            font.setBold(i.Font.Bold);
            font.setItalic(i.Font.Italic);
            painter.setFont(font);
            painter.setPen(QColor(QRgb(i.Font.Color)));
            // Any alignment other than centre or right falls back to left.
            const int align = i.Align == TTextAlign::Centre ? Qt::AlignHCenter : i.Align == TTextAlign::Right ? Qt::AlignRight : Qt::AlignLeft;
            painter.drawText(r, align | Qt::AlignTop, QString::fromStdString(i.Text));
            break;
          }
          case TDisplayKind::Image:
          case TDisplayKind::Cells:
            // An item without an image, or with an empty one, draws nothing. QImage wraps the
            // bytes without copying them, so the report must keep them alive during the call; each
            // pixel takes four.
            if (i.Image && i.Image->Width > 0 && i.Image->Height > 0)
              painter.drawImage(r, QImage(i.Image->Rgba.data(), i.Image->Width, i.Image->Height, QImage::Format_RGBA8888));
            break;
        }
      }
    }
    // The painter must let go of the writer before the block's end destroys it.
    painter.end();
  }
  std::FILE* out = std::fopen(fileName.c_str(), "wb");
  if (!out) return false;
  const bool ok = std::fwrite(buffer.data().constData(), 1, std::size_t(buffer.data().size()), out) == std::size_t(buffer.data().size());
  // fclose stands first, so the file is closed even after a short write, and an error while
  // flushing also returns false.
  return std::fclose(out) == 0 && ok;
}

// The whole export in turns with Qt alone drawing the same items; "ratio" is ours over Qt's.
void BM_SheetPdfBesidePlainQt(benchmark::State& state) {
  auto& b = Bench();
  bool ok = true;
  bench::RunBeside(
      state, "plain_qt",
      [&] { ok = WriteReportPdf(b.Prepare(), b.Folder + "/sheet.pdf") && ok; },
      [&] { ok = PlainQtPdf(b.Prepared, b.Folder + "/plain.pdf") && ok; });
  if (!ok) state.SkipWithError("a PDF was not written");
}
BENCHMARK(BM_SheetPdfBesidePlainQt)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  InstallQtReportServices();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  auto& b = Bench();
  // The result is dropped, so the replay below still works on the pages kept by the constructor.
  const double prepare = bench::BestSeconds([&] { b.Prepare(); }, 5);
  const double replay = bench::BestSeconds([&] { WriteReportPdf(b.Prepared, b.Folder + "/sheet.pdf"); }, 5);
  // Prepare over replay, whereas the "ratio" of the benchmark above compares the whole export with
  // plain Qt.
  std::printf("prepare %.1f ms, replay into the PDF writer %.1f ms: ratio %.2f (target at most 2)\n", prepare * 1e3,
              replay * 1e3, replay > 0 ? prepare / replay : 0.0);
  benchmark::Shutdown();
  return 0;
}
