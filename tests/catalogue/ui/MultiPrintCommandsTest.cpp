/*
 * Prints a multi-fabric job list from the window to a finished PDF and reads the PDF back. Two
 * fabrics are saved with different colourway names, three of their colourways become jobs, and the
 * sheet goes through the preview to the print-to-file service. The text and the title are then
 * extracted with the poppler command-line tools, so the test depends on them. Closing the preview
 * ends the run and empties the record table.
 */
#include "catalogue/ui/MultiPrintCommands.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QListWidget>
#include <cstdlib>

#include "../../support/CommandOutput.h"
#include "../../support/MainWindowFixture.h"
#include "catalogue/ui/CatalogueCommands.h"
#include "catalogue/ui/MultiFabricF.h"
#include "reports/PrintService.h"
#include "reports/ui/ReportCommands.h"

namespace {

// The shell's own lookup is used and its output thrown away; an exit status of 0 means the tool
// was found on the path.
bool MultiPrintHasTool(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

struct MultiPrintInMainWindow : WindowFixture {
  MultiPrintInMainWindow() : WindowFixture(TMainWindowOptions{"multiprintui"}) {}
  void Prepare() override {
    ForceDirectories(dir + "db/");
    ASSERT_TRUE(dm.OpenDatabase(dir + "db/"));
  }
  // The window comes from the catalogue commands and its preview from the report commands, so the
  // test needs both attached to the same main window.
  void Attach() override {
    AttachReportCommands(*form, dm);
    AttachCatalogueCommands(*form, dm);
    AttachMultiPrintCommands(*form, dm);
  }
  void TearDown() override {
    if (MultiFabricForm) MultiFabricForm->close();
    QApplication::processEvents();
    WindowFixture::TearDown();
    dm.CloseDatabase();
  }
  // Looks the front end up through the main window, so it can be called only once Attach has run.
  TQtReportFrontEnd& FrontEnd() { return FindReportCommands(form.get())->FrontEnd; }
};

TEST_F(MultiPrintInMainWindow, MultiFabricListPrintsItsSheetThroughThePreviewIntoAPdf) {
  for (const char* tool : {"pdftotext", "pdfinfo"})
    if (!MultiPrintHasTool(tool)) {
      // On a build server a missing tool is a failure, so the test cannot quietly drop out there.
      // Elsewhere it is only skipped.
      if (std::getenv("CI")) FAIL() << tool << " is missing (poppler-utils)";
      GTEST_SKIP() << tool << " is missing (poppler-utils)";
    }
  // Two fabrics: "chemise" of three colourways, "robe" of two with 240 ends.
  auto& d = dm.Doc();
  // The same document is saved twice under two names. The names and counts for "chemise" must be
  // saved before they are overwritten for "robe".
  d.ColourwayCount = 3;
  for (int c = 0; c < 3; ++c) d.ColourwayWeftNames[c] = "Ciel " + std::to_string(c + 1);
  const std::string chemise = Fabric("chemise.zqf"), robe = Fabric("robe.zqf");
  ASSERT_TRUE(dm.SaveFabricFile(chemise));
  d.ColourwayCount = 2;
  d.TotalEnds = 240;
  for (int c = 0; c < 2; ++c) d.ColourwayWeftNames[c] = "Sable " + std::to_string(c + 1);
  ASSERT_TRUE(dm.SaveFabricFile(robe));

  Run("ActMultiFabric");
  ASSERT_TRUE(MultiFabricForm);
  TMultiFabricForm& f = *MultiFabricForm;
  ui.FileAnswers = {std::string(WEAVE_RESOURCES_DIR) + "/reports/multi/Multi-tissus.vrt"};
  f.ActOpenMatrix->trigger();
  // Ticks are set after ChooseFabric because that call fills the colourway list. Two ticks for
  // "chemise" and one for "robe" make the three jobs expected below.
  for (const auto& [fabric, ticked] : {std::pair{chemise, std::vector<int>{0, 2}}, {robe, std::vector<int>{1}}}) {
    f.ChooseFabric(fabric);
    for (int i : ticked) f.VarianteList->item(i)->setCheckState(Qt::Checked);
    f.ActAddMatrix->trigger();
  }
  ASSERT_EQ(f.Jobs.Count(), 3);
  ASSERT_TRUE(f.ActPrint->isEnabled()) << "the sheet is there to print the list";
  // Printing the list opens a preview first; nothing goes to a printer or a file yet.
  f.ActPrint->trigger();
  TCustPreviewForm* preview = FrontEnd().Preview();
  ASSERT_NE(preview, nullptr) << (ui.Messages.empty() ? "" : ui.Messages.back());
  EXPECT_EQ(preview->Report().Name, LangText("IDS_1396") + f.Jobs.LayoutFile);
  QApplication::processEvents();
  QDir().mkpath(WEAVE_SCREENSHOT_DIR);
  preview->grab().save(QString(WEAVE_SCREENSHOT_DIR) + "/multi-fabric-sheet-preview.png");

  // Printed from the preview through the print-to-file service.
  const std::string folder = std::string(WEAVE_ARTIFACT_DIR) + "/reports/";
  QDir().mkpath(QString::fromStdString(folder));
  const std::string pdf = folder + "multi-fabric-sheet.pdf";
  // A PDF left by an earlier run would satisfy the FileExists check even if this print wrote
  // nothing.
  std::remove(pdf.c_str());
  TPrintService::Instance().PrintToFileName = pdf;
  preview->Print();
  EXPECT_TRUE(TPrintService::Instance().PrintToFileName.empty()) << "the next print goes to the printer";
  ASSERT_TRUE(FileExists(pdf));
  const std::string text = CommandOutput("pdftotext -layout '" + pdf + "' -");
  // Ticks 0 and 2 give "Ciel 1" and "Ciel 3", and tick 1 of the other fabric gives "Sable 2". The
  // 240 ends belong to "robe" alone, so they show that the sheet changes document from job to job.
  for (const char* expected : {"Fiches multi-tissus", "chemise - Ciel 1", "chemise - Ciel 3", "robe - Sable 2", "240"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text.substr(0, 1500);
  const std::string info = CommandOutput("pdfinfo '" + pdf + "'");
  EXPECT_NE(info.find("Multi-tissus.vrt"), std::string::npos) << info;

  // Closing the preview empties the records; the document holds the last job.
  preview->close();
  QApplication::processEvents();
  EXPECT_EQ(FrontEnd().Preview(), nullptr);
  EXPECT_TRUE(dm.Tables().MultiFabricTable.IsEmpty());
  EXPECT_EQ(dm.Doc().FabricFileName, "robe.zqf");
  // Colourways count from zero: this is the one ticked for "robe", the last job.
  EXPECT_EQ(dm.Doc().CurrentColourway, 1);
}
