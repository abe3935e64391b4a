// The shipped technical sheet with the program's own objects filled, as PDF
// and PNG under the build's artefacts for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "ReportUiFixture.h"
#include "platform/UserInterface.h"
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
  // The program's own fill, simulation pictures included, so the kept sheet shows all it prints.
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
  EXPECT_TRUE(std::any_of(items.begin(), items.end(), [](auto& i) { return i.Kind == TDisplayKind::Image; }))
      << "the 2D simulation";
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

TEST(CadReportSheet, SheetWithEveryObjectKindPrintsEachOneIntoThePdfAndPng) {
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
  const std::string sheet = f.Folder + "every-object.vrt";
  {
    std::ofstream out(sheet);
    out << R"(<?xml version="1.0" encoding="UTF-8"?>
<report version="1" name="Every object">
  <page name="Page1" paperwidth="210" paperheight="297" left="10" right="10" top="10" bottom="10">
    <band kind="MasterData" name="MasterData1" dataset="Article" height="960" newpage="1">
      <memo x="0" y="0" w="718" h="18" size="10" bold="1">Coloris [Article."VarNumber"]</memo>
      <drawdown name="O1" x="0" y="20" w="170" h="100" zoom="40"/>
      <weave name="O2" x="180" y="20" w="170" h="100" zoom="4"/>
      <pegplan name="O3" x="360" y="20" w="170" h="100" zoom="4" showyarncolor="1" showdensities="1"/>
      <pegplantext name="O4" x="540" y="20" w="178" h="100" size="7"/>
      <drafting name="O5" x="0" y="130" w="355" h="60" zoom="4" newstyle="1" onlyrepeat="0"/>
      <drafting name="O6" x="363" y="130" w="355" h="60" zoom="4" printbeamlegend="1"/>
      <pattern name="O7" x="0" y="200" w="355" h="90" pattern="warp"/>
      <pattern name="O8" x="363" y="200" w="355" h="90" pattern="weft" patternunit="mm"/>
      <palette name="O9" x="0" y="296" w="355" h="16" yarntype="warp"/>
      <colourtile name="O10" x="363" y="296" w="30" h="30" shape="brush"/>
      <ruler name="O11" x="400" y="296" w="300" h="19" frame="1"/>
      <!-- The beam table's seven rows at their natural size. -->
      <datagrid name="O12" x="0" y="332" w="355" h="56" gridtype="yarnperbeam"/>
      <datagrid name="O13" x="363" y="332" w="355" h="56" gridtype="heddlespershaft"/>
      <sequencetext name="O14" x="0" y="396" w="355" h="18" size="8" yarntype="drafting"/>
      <heddlestext name="O15" x="0" y="416" w="355" h="20" stretch="1"/>
      <densitytext name="O16" x="363" y="416" w="355" h="20" stretch="1"/>
      <care name="O17" x="0" y="446" w="113" h="23"/>
      <performancecode name="O18" x="130" y="446" w="53" h="57" code="breathable_waterproof"/>
      <generallayout name="O19" x="0" y="516" w="718" h="424"/>
    </band>
  </page>
</report>
)";
  }
  TReportFiller filler(f.Dm);
  f.Run.BeforePrint = [&filler](TReportObject& o, TReportContext& c) { filler.BeforePrint(o, c); };
  f.FrontEnd.Chooser = [sheet](TReportRun&) { return std::optional<TSheetChoice>(TSheetChoice{sheet, {true, false, false, false}}); };
  f.Run.RunFabricReport(ReportPreview);
  ASSERT_NE(f.FrontEnd.Preview(), nullptr) << (f.Ui.Messages.empty() ? "" : f.Ui.Messages[0]);
  const TPreparedReport report = f.FrontEnd.Preview()->Report();
  f.FrontEnd.Preview()->close();
  ASSERT_EQ(report.Pages.size(), 1u);
  const std::string folder = std::string(WEAVE_ARTIFACT_DIR) + "/reports/";
  std::filesystem::create_directories(folder);
  const std::string pdf = folder + "every-object-sheet.pdf";
  ASSERT_TRUE(WriteReportPdf(report, pdf));
  const std::string text = RunTool("pdftotext " + ShellQuoted(pdf) + " -");
  // Texts that only their objects write: the performance code's name, the
  // general layout's peg-plan header, the listings, the pattern totals.
  for (const std::string& expected : {std::string("breathable waterproof"), std::string("Coloris 0"), LangText("IDS_1178"),
                                      std::string("0.6 mm"), std::string("Lame 1")})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text.substr(0, 3000);
  RunTool("pdftoppm -png -r 100 -singlefile " + ShellQuoted(pdf) + " " + ShellQuoted(folder + "every-object-sheet"));
  EXPECT_TRUE(FileExists(folder + "every-object-sheet.png"));
}

TEST(CadReportSheet, GeneralLayoutSheetGivesEachChosenColourwayAPageWithItsLayout) {
  REQUIRE_POPPLER();
  TReportUiCase f;
  auto& d = f.D();
  d.ShaftCount = 4;
  d.PegPlanPicks = 4;
  d.PegPlan.assign(4, std::vector<std::uint8_t>(4, 1));
  for (int p = 0; p < 4; ++p) d.PegPlan[std::size_t(p)][std::size_t(p)] = 0;
  f.Dm.RepeatAllSequences();
  TReportFiller filler(f.Dm);
  f.Run.BeforePrint = [&filler](TReportObject& o, TReportContext& c) { filler.BeforePrint(o, c); };
  f.ChooseShipped("Disposition générale.vrt", {true, false, true, false});
  f.Run.RunFabricReport(ReportPreview);
  ASSERT_NE(f.FrontEnd.Preview(), nullptr) << (f.Ui.Messages.empty() ? "" : f.Ui.Messages[0]);
  const TPreparedReport report = f.FrontEnd.Preview()->Report();
  f.FrontEnd.Preview()->close();
  ASSERT_EQ(report.Pages.size(), 2u) << "one page per chosen colourway";
  const std::string folder = std::string(WEAVE_ARTIFACT_DIR) + "/reports/";
  std::filesystem::create_directories(folder);
  const std::string pdf = folder + "general-layout-sheet.pdf";
  ASSERT_TRUE(WriteReportPdf(report, pdf));
  const std::string text = RunTool("pdftotext " + ShellQuoted(pdf) + " -");
  for (const std::string& expected : {std::string("Coloris 0"), std::string("Coloris 2"), LangText("IDS_1118"),
                                      LangText("IDS_1164"), LangText("IDS_1178")})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text.substr(0, 2000);
  RunTool("pdftoppm -png -r 80 -f 1 -l 1 -singlefile " + ShellQuoted(pdf) + " " + ShellQuoted(folder + "general-layout-sheet"));
  EXPECT_TRUE(FileExists(folder + "general-layout-sheet.png"));
}
