/*
 * Creates a dobby fabric with three colourways, chooses two crossings in the blanket dialog and
 * follows them through the print preview into a PDF. The fixture supplies the database, the sheet
 * template and the commands, and the test replaces the dialog runner so that the choice is made
 * from code while the command runs. The checks go in three stages: the preview's pages, the text
 * extracted from the PDF, and the document's state once the preview is closed.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "../../support/MainWindowFixture.h"
#include "assistants/ui/ChoixImpFBlanket.h"
#include "assistants/ui/TowelWizardCommands.h"
#include "reports/PrintService.h"
#include "reports/ui/ReportCommands.h"
#include "../../support/CommandOutput.h"

namespace {

std::string BlanketPrintArtifact(const std::string& name) {
  const std::filesystem::path dir = std::filesystem::path(WEAVE_SCREENSHOT_DIR).parent_path() / "artifacts" / "assistants";
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

// A new dobby fabric of three colourways whose yarns carry their colourway's
// letter in their count, printed with the shipped technical sheet.
struct BlanketPrintWindow : WindowFixture {
  TReportCommands* reports = nullptr;
  std::function<int(QDialog&)> runner = TowelWizardDialogRunner();
  void Prepare() override {
    ForceDirectories(dir + "db/");
    ASSERT_TRUE(dm.OpenDatabase(dir + "db/"));
    const std::string templates = dir + "templates/";
    ForceDirectories(templates);
    std::filesystem::copy_file(std::string(WEAVE_RESOURCES_DIR) + "/reports/Fiche technique.vrt", templates + "Fiche technique.vrt");
    dm.Settings.PrinterFolder = templates;
    dm.Settings.TempFolder = dir;
  }
  void Attach() override {
    reports = &AttachReportCommands(*form, dm);
    AttachTowelWizardCommands(*form, dm);
  }
  // The preview is closed and its pending events run before the base fixture is torn down. The
  // shared runner, copied when the fixture was built, must come back because the one the test
  // installs captures local variables by reference.
  void TearDown() override {
    if (reports)
      if (auto* p = reports->FrontEnd.Preview()) p->close();
    QApplication::processEvents();
    TowelWizardDialogRunner() = runner;
    WindowFixture::TearDown();
  }
  void MakeColourways() {
    auto& d = dm.Doc();
    d.ColourwayCount = 3;
    for (int c = 0; c < 3; ++c) {
      const std::string letter(1, char('A' + c));
      d.ColourwayWarpNames[c] = "Chaine " + letter;
      d.ColourwayWeftNames[c] = "Trame " + letter;
      // The max with 1 labels a yarn even when the colour count is 0. For c = 1 the counts read Nm
      // 3B in the warp and Nm 2B in the weft, so a sheet's text tells which colourways it was
      // printed with.
      for (int s = 0; s < std::max(d.WarpColourCount, 1); ++s) d.WarpYarnParams[c][s].CountText = "Nm 3" + letter;
      for (int s = 0; s < std::max(d.WeftColourCount, 1); ++s) d.WeftYarnParams[c][s].CountText = "Nm 2" + letter;
    }
    // This crossing gets a name of its own, which titles its sheet; the crossing of warp A and
    // weft B has none and is titled with the weft's name, Trame B.
    d.BlanketCellNames[2][1] = "Nuit";  // weft C, warp B
    d.CurrentColourway = d.WarpColourway = d.WeftColourway = 0;
  }
};

TEST_F(BlanketPrintWindow, PrintsOneSheetPerChosenCrossingFromItsPreview) {
  form->Actions().RunUpdates();
  EXPECT_FALSE(Act("ActPrintBlanket")->isEnabled()) << "no fabric yet";
  commands->Files().NewDobby();
  MakeColourways();
  // Cleared after the setup so that the last check of the flag measures the printing alone.
  dm.SetModified(false);
  form->Actions().RunUpdates();

  // The choice answered as a user would: the template, then warp B with
  // weft C and warp A with weft B.
  int shown = 0;
  TowelWizardDialogRunner() = [&](QDialog& d) {
    ++shown;
    auto* f = dynamic_cast<TChoixImpFormBlanket*>(&d);
    EXPECT_NE(f, nullptr);
    if (!f) return int(QDialog::Rejected);
    EXPECT_EQ(f->ListeTrame->count(), 3);
    f->FileListBox1->setCurrentRow(0);
    f->ListeChaine->setCurrentRow(1);
    f->ListeTrame->setCurrentRow(2);
    f->ActSelect->click();
    f->ListeChaine->setCurrentRow(0);
    f->ListeTrame->setCurrentRow(1);
    f->ActSelect->click();
    EXPECT_TRUE(f->OkBtn->isEnabled());
    f->OkBtn->click();
    return f->result();
  };
  Run("ActPrintBlanket");
  ASSERT_EQ(shown, 1);
  TCustPreviewForm* preview = reports->FrontEnd.Preview();
  ASSERT_NE(preview, nullptr) << (ui.Messages.empty() ? "" : ui.Messages.back());
  EXPECT_EQ(preview->Report().Pages.size(), 2u);
  EXPECT_EQ(dm.Doc().WarpColourway, 0) << "the fabric keeps its colourways";
  EXPECT_EQ(dm.Doc().WeftColourway, 0);

  // command -v prints nothing for a missing tool. The preview checks above have run by then;
  // without the tool the test fails on CI and is skipped elsewhere.
  if (CommandOutput("command -v pdftotext").empty()) {
    if (std::getenv("CI")) FAIL() << "poppler-utils is missing";
    GTEST_SKIP() << "poppler-utils is missing";
  }
  const std::string pdf = BlanketPrintArtifact("blanket.pdf");
  // A PDF left by an earlier run would satisfy the existence check below.
  std::filesystem::remove(pdf);
  TPrintService::Instance().PrintToFileName = pdf;
  preview->Print();
  ASSERT_TRUE(FileExists(pdf));
  const std::string info = CommandOutput("pdfinfo '" + pdf + "'");
  const auto pages = info.find("Pages:");
  ASSERT_NE(pages, std::string::npos) << info;
  // The offset of 6 steps over "Pages:", and atoi skips the blanks before the number.
  EXPECT_EQ(std::atoi(info.c_str() + pages + 6), 2) << "one sheet per crossing";
  const std::string first = CommandOutput("pdftotext -f 1 -l 1 -layout '" + pdf + "' -");
  const std::string second = CommandOutput("pdftotext -f 2 -l 2 -layout '" + pdf + "' -");
  EXPECT_NE(first.find("Article : Nouveau tissu 1 - Nuit"), std::string::npos) << first.substr(0, 600);
  EXPECT_NE(first.find("Nm 3B"), std::string::npos) << "warp B's yarns";
  EXPECT_NE(first.find("Nm 2C"), std::string::npos) << "weft C's yarns";
  // The fabric itself stays on colourway A, so A's count on this sheet would mean that the chosen
  // crossing was ignored.
  EXPECT_EQ(first.find("Nm 3A"), std::string::npos);
  EXPECT_NE(second.find("Article : Nouveau tissu 1 - Trame B"), std::string::npos) << second.substr(0, 600);
  EXPECT_NE(second.find("Nm 3A"), std::string::npos);
  EXPECT_NE(second.find("Nm 2B"), std::string::npos);
  EXPECT_EQ(second.find("Nm 2C"), std::string::npos);

  preview->close();
  QApplication::processEvents();
  EXPECT_FALSE(reports->Run.BlanketReportMode);
  EXPECT_EQ(dm.Doc().CurrentColourway, 0);
  EXPECT_EQ(dm.Doc().WarpColourway, 0);
  EXPECT_EQ(dm.Doc().WeftColourway, 0);
  EXPECT_FALSE(dm.Modified()) << "printing changes nothing the fabric saves";
}

}  // namespace
