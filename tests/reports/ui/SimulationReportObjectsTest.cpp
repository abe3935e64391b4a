#include "reports/SimulationReportObjects.h"

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

#include "ReportUiFixture.h"
#include "platform/Files.h"
#include "reports/ui/CustPreviewF.h"
#include "reports/ui/ReportPainter.h"

namespace {

struct TSimObjectsCase : TReportUiCase {
  TSimObjectsCase() {
    for (int c = 0; c < 4; ++c)
      for (int s = 0; s < 2; ++s) D().ColourwayWarpColours[c][s] = 0x0000FF;  // red
    const std::string path = Folder + "Simulations.vrt";
    EXPECT_TRUE(WriteFileAtomic(
        path, "<?xml version=\"1.0\"?><report version=\"1\"><page>"
              "<band kind=\"MasterData\" dataset=\"Article\" height=\"400\" newpage=\"1\">"
              "<simulation2d x=\"0\" y=\"0\" w=\"300\" h=\"200\" Contrast=\"0\"/>"
              "<simulation3d x=\"320\" y=\"0\" w=\"300\" h=\"200\" BackSide=\"1\"/>"
              "</band></page></report>"));
    FrontEnd.Chooser = [path](TReportRun&) { return std::optional<TSheetChoice>(TSheetChoice{path, {true, false, false, false}}); };
    InstallSimulationReportFill(Run, Dm);
  }
  std::vector<std::uint8_t> Weave() {
    std::vector<std::uint8_t> w;
    for (int p = 0; p < 64; ++p)
      for (int e = 0; e < 64; ++e) w.push_back(D().WeavePoint(e, p));
    return w;
  }
};

}  // namespace

TEST(SimulationReportObjects, TechnicalSheetShowsTheDrawdownAndLeavesTheWeaveAlone) {
  REQUIRE_POPPLER();
  TSimObjectsCase f;
  // The fills recompose the weave from the lifting plan, as any render does;
  // what the back side must not do is leave it inverted.
  f.Dm.ComposeWeaveMatrix();
  const auto weaveBefore = f.Weave();
  f.Run.RunFabricReport(ReportPreview);
  ASSERT_NE(f.FrontEnd.Preview(), nullptr) << (f.Ui.Messages.empty() ? "" : f.Ui.Messages[0]);
  const TPreparedReport report = f.FrontEnd.Preview()->Report();
  const std::string pdf = f.Folder + "simulations.pdf";
  ASSERT_TRUE(WriteReportPdf(report, pdf));
  f.FrontEnd.Preview()->close();
  EXPECT_EQ(f.Weave(), weaveBefore);
  RunTool("pdftoppm -png -r 96 -f 1 -l 1 -singlefile " + ShellQuoted(pdf) + " " + ShellQuoted(f.Folder + "page1"));
  const QImage page(QString::fromStdString(f.Folder + "page1.png"));
  ASSERT_FALSE(page.isNull());
  std::error_code ec;
  std::filesystem::create_directories(WEAVE_ARTIFACT_DIR, ec);
  page.save(QString::fromStdString(std::string(WEAVE_ARTIFACT_DIR) + "/simulation-objects-page1.png"));
  // The drawdown's warp is red, in the first object's box (page margin 10 mm).
  int red = 0;
  for (int y = 40; y < 40 + 200; ++y)
    for (int x = 40; x < 40 + 300; ++x) {
      const QColor c = page.pixelColor(x, y);
      if (c.red() > 200 && c.green() < 60 && c.blue() < 60) ++red;
    }
  EXPECT_GT(red, 300 * 200 / 2);
}
