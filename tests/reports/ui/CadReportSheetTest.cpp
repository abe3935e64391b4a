// The shipped technical sheet with the program's own objects filled, as PDF
// and PNG under the build's artefacts for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>

#include "ReportUiFixture.h"
#include "reports/ReportFiller.h"
#include "reports/ui/ReportPainter.h"

TEST(CadReportSheet, TechnicalSheetPrintsEveryObjectItPlacesIntoThePdf) {
  REQUIRE_POPPLER();
  TReportUiCase f;
  auto& d = f.D();
  d.ShaftCount = 4;
  d.PegPlanPicks = 4;
  d.PegPlan.assign(4, std::vector<std::uint8_t>(4, 1));
  for (int p = 0; p < 4; ++p) d.PegPlan[std::size_t(p)][std::size_t(p)] = 0;
  d.DraftingRepeat = 8;
  for (int e = 0; e < 8; ++e) d.Drafting[std::size_t(e)] = e < 4 ? e : 7 - e;
  f.Dm.RepeatAllSequences();
  TReportFiller filler(f.Dm);
  f.Run.BeforePrint = [&filler](TReportObject& o, TReportContext& c) { filler.BeforePrint(o, c); };
  f.ChooseShipped("Fiche technique.vrt", {false, false, true, false});
  f.Run.RunFabricReport(ReportPreview);
  ASSERT_NE(f.FrontEnd.Preview(), nullptr) << (f.Ui.Messages.empty() ? "" : f.Ui.Messages[0]);
  const TPreparedReport report = f.FrontEnd.Preview()->Report();
  f.FrontEnd.Preview()->close();
  ASSERT_EQ(report.Pages.size(), 1u);
  // Grids of cells: far more rectangles than the text sheet alone has.
  const auto& items = report.Pages[0].Items;
  const auto rects = std::count_if(items.begin(), items.end(), [](auto& i) { return i.Kind == TDisplayKind::Rect; });
  EXPECT_GT(rects, 200);
  const std::string folder = std::string(WEAVE_ARTIFACT_DIR) + "/reports/";
  std::filesystem::create_directories(folder);
  const std::string pdf = folder + "technical-sheet-objects.pdf";
  ASSERT_TRUE(WriteReportPdf(report, pdf));
  const std::string text = RunTool("pdftotext -layout " + ShellQuoted(pdf) + " -");
  for (const char* expected : {"Rentrage", "Warp0", "Warp1", "Weft", "Coloris 3"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text.substr(0, 3000);
  RunTool("pdftoppm -png -r 100 -singlefile " + ShellQuoted(pdf) + " " + ShellQuoted(folder + "technical-sheet-objects"));
  EXPECT_TRUE(FileExists(folder + "technical-sheet-objects.png"));
}
