// The colour sheets and the close-colour finder from the window side: the
// library sheet of the checked colours and the gradient sheet as PDFs read
// back with poppler, and the finder run on fixture libraries.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QSpinBox>
#include <QListWidget>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "PickerUiFixture.h"
#include "colour/Colorimetry.h"
#include "platform/Folders.h"
#include "platform/Translation.h"
#include "colourtools/ColourSheets.h"
#include "colourtools/ui/CPickerF.h"
#include "colourtools/ui/CloseColoursFinderF.h"
#include "colourtools/ui/ColourSheetPrint.h"
#include "colourtools/ui/PickerLibraryPage.h"
#include "reports/ReportTemplate.h"
#include "reports/ui/CustPreviewF.h"
#include "reports/ui/ReportExportDialogs.h"
#include "reports/ui/ReportPainter.h"
#include "../../reports/LoopbackSmtp.h"
#include "../../support/CommandOutput.h"

namespace {

// Puts the PDFs beside the screenshot folder, outside the temporary folder that TearDown deletes,
// so they can be looked at after the run.
std::string SheetsUiArtifact(const std::string& name) {
  const std::filesystem::path dir = std::filesystem::path(WEAVE_SCREENSHOT_DIR).parent_path() / "artifacts" / "colour-sheets";
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

// Writes one colour in QTX text form with 31 equal reflectances from 400 to 400 + 30 x 10 = 700
// nm. A flat curve is a neutral grey, and percent sets its lightness.
std::string SheetsUiGrey(const std::string& name, int percent) {
  std::string r;
  for (int i = 0; i < 31; ++i) r += std::string(i ? "," : "") + std::to_string(percent);
  return "[STANDARD_DATA 1]\nSTD_NAME=" + name + "\nSTD_REFLPOINTS=31\nSTD_REFLINTERVAL=10\nSTD_REFLLOW=400\nSTD_R=" + r + "\n";
}

struct ColourSheetsUiTest : TPickerUiFixture {
  // The process number keeps test processes running at the same time out of each other's files.
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("sheets-ui-" + std::to_string(::getpid()));
  std::optional<std::string> documents;
  void SetUp() override {
    TPickerUiFixture::SetUp();
    // Clears what an interrupted run with the same process number may have left.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // Fixes the illuminant and the observer, as Lab values computed from reflectances depend on
    // both.
    SelectIlluminantObserver(IlluminantD65, 2);
    InstallQtReportServices();
    // The user's own sheet templates would bring up the template choice.
    if (const char* d = std::getenv("XDG_DOCUMENTS_DIR")) documents = d;
    ::setenv("XDG_DOCUMENTS_DIR", (dir / "documents").c_str(), 1);
  }
  void TearDown() override {
    // Puts the variable back as it was. One that was not set is removed again, because an empty
    // value would not be the same thing.
    if (documents) ::setenv("XDG_DOCUMENTS_DIR", documents->c_str(), 1);
    else ::unsetenv("XDG_DOCUMENTS_DIR");
    // These hooks outlive a test and may hold references to its local variables, so they are
    // cleared before another test can call them.
    ColourSheetShown = nullptr;
    CloseColoursFinderShown = nullptr;
    DM().ColourLibraries.clear();
    std::filesystem::remove_all(dir);
    TPickerUiFixture::TearDown();
  }
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = (dir / name).string();
    // The temporary stream closes at the end of this statement, so the file is complete when its
    // path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};

TEST_F(ColourSheetsUiTest, TheLibrarySheetOfThreeCheckedColoursPrintsThemInListOrder) {
  if (CommandOutput("command -v pdftotext pdfinfo").empty()) {
    // A missing tool is a failure on the build server, where the test has to run, and a skip on a
    // developer's machine.
    if (std::getenv("CI")) FAIL() << "poppler-utils is missing";
    GTEST_SKIP() << "poppler-utils is missing";
  }
  for (int i = 0; i < 10; ++i) {
    auto c = std::make_unique<TColorLib>();
    c->Name = "Coloris" + std::to_string(i);
    c->L = 20 + 5 * i;
    c->A = 10;
    c->B = -10;
    DM().ColourLibraries.push_back(std::move(c));
  }
  TCPickerForm picker;
  TPickerLibraryPage& page = *picker.LibraryPage();
  page.Fill();
  std::vector<bool> checked(10, false);
  // Ticked out of order on purpose: the sheet must follow the list, 1, 4, 8.
  checked[8] = checked[1] = checked[4] = true;
  page.SetChecked(checked);
  std::optional<TPreparedReport> sheet;
  // With this hook set, the print command hands over the prepared report. In the e-mail test,
  // where it is not set, a preview window opens.
  ColourSheetShown = [&](const TPreparedReport& r) { sheet = r; };
  page.Button("Imprimer")->click();
  ASSERT_TRUE(sheet);
  const std::string pdf = SheetsUiArtifact("library-sheet.pdf");
  ASSERT_TRUE(WriteReportPdf(*sheet, pdf));
  const std::string text = CommandOutput("pdftotext -layout '" + pdf + "' -");
  const auto p1 = text.find("Coloris1"), p4 = text.find("Coloris4"), p8 = text.find("Coloris8");
  ASSERT_NE(p1, std::string::npos) << text;
  EXPECT_LT(p1, p4);
  EXPECT_LT(p4, p8);
  // A colour that was not ticked must be absent, otherwise a sheet of the whole library would pass
  // too.
  EXPECT_EQ(text.find("Coloris0"), std::string::npos);
  EXPECT_NE(text.find("Gamme de coloris"), std::string::npos);
  const std::string info = CommandOutput("pdfinfo '" + pdf + "'");
  // \xC2\xAE is the registered sign in UTF-8.
  EXPECT_NE(info.find("Author:          Vexa\xC2\xAE"), std::string::npos) << info;
  EXPECT_NE(info.find("Subject:         Vexa\xC2\xAE PDF export"), std::string::npos) << info;
}

// The sheet's preview sends it by e-mail as the fabric reports are sent: the
// document file, the mail dialog, then the SMTP server of [Internet].
TEST_F(ColourSheetsUiTest, TheSheetsPreviewSendsItByEmail) {
  // A full copy, put back at the end after the picker has been destroyed, because the test points
  // two folders of the shared settings at its own directory.
  const TDMSettings saved = DM().Settings;
  DM().Settings.SettingsFolder = (dir / "cfg").string() + "/";
  DM().Settings.AppDataProductFolder = (dir / "data").string() + "/";
  std::filesystem::create_directories(dir / "cfg");
  std::filesystem::create_directories(dir / "data");
  TLoopbackSmtp server;
  // Goes into the settings folder chosen above and names the local test server, so the message
  // does not leave the machine. It has to exist before the mail command reads it.
  Write("cfg/Vexa.ini", "[Internet]\nServer=" + server.Server() + "\nE-Mail=atelier@example.invalid\n");
  for (int i = 0; i < 3; ++i) {
    auto c = std::make_unique<TColorLib>();
    c->Name = "Coloris" + std::to_string(i);
    c->L = 40 + 10 * i;
    DM().ColourLibraries.push_back(std::move(c));
  }
  auto picker = std::make_unique<TCPickerForm>();
  TPickerLibraryPage& page = *picker->LibraryPage();
  page.Fill();
  page.Button("Imprimer")->click();
  QApplication::processEvents();
  // The preview is a child of the picker, so it is searched for there and has to be closed before
  // the picker goes.
  TCustPreviewForm* preview = picker->findChild<TCustPreviewForm*>();
  ASSERT_NE(preview, nullptr);
  ASSERT_TRUE(preview->Action("ActMail")->isVisible());
  ASSERT_TRUE(preview->Action("ActMail")->isEnabled());
  // The mail dialog, once it is up, gets its recipient and is accepted.
  std::function<void()> answer = [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* mail = dynamic_cast<TMailExportForm*>(w); mail && mail->isVisible()) {
        mail->ToEdit->setText("client@example.invalid");
        mail->accept();
        return;
      }
    QTimer::singleShot(0, answer);
  };
  // Queued before the command is triggered, since the mail dialog keeps that call from returning
  // until it is answered.
  QTimer::singleShot(0, answer);
  ui_.FileAnswers = {(dir / "Gamme.pdf").string()};
  preview->Action("ActMail")->trigger();
  const std::string data = server.Data();
  EXPECT_NE(data.find("filename=\"Gamme.pdf\""), std::string::npos) << (ui_.Messages.empty() ? data : ui_.Messages.back());
  EXPECT_NE(data.find("client@example.invalid"), std::string::npos) << "the recipient the dialog took";
  // The five bytes of %PDF- fill six base64 characters and four bits of the seventh. The version
  // digit that follows adds two zero bits, which makes the seventh character 0.
  EXPECT_NE(data.find("JVBERi0"), std::string::npos) << "the attachment starts with %PDF-";
  preview->close();
  picker.reset();
  DM().Settings = saved;
}

TEST_F(ColourSheetsUiTest, TheGradientSheetHasFortyNineRows) {
  if (CommandOutput("command -v pdftotext").empty()) {
    if (std::getenv("CI")) FAIL() << "poppler-utils is missing";
    GTEST_SKIP() << "poppler-utils is missing";
  }
  std::vector<TColourSheetRow> rows;
  // L* stays at 50 while a* and b* each run from -6 to 6 in steps of 2. Seven values each give 7 x
  // 7 = 49 rows.
  for (const auto& e : BuildGradient(50, 0, 0, {false, true, true}, 2))
    rows.push_back({e.Text, "", GradientCodeCoul(e.L, e.A, e.B), "", {128, 128, 128}});
  TReportTemplate report = TReportTemplate::Parse(GradientSheetTemplateText());
  const std::string pdf = SheetsUiArtifact("gradient-sheet.pdf");
  ASSERT_TRUE(WriteReportPdf(PrepareColourSheet(report, GradientSheetDataSet, rows, true, {}), pdf));
  const std::string text = CommandOutput("pdftotext '" + pdf + "' -");
  EXPECT_NE(text.find("Tableau de dégradés"), std::string::npos) << text;
  int lines = 0;
  // Counts rows by the L* part that starts each code, moving on by one character after a match.
  for (std::size_t at = text.find("50 | "); at != std::string::npos; at = text.find("50 | ", at + 1)) ++lines;
  EXPECT_EQ(lines, 49) << text;
  // The header shows the record printed first on the page.
  EXPECT_NE(text.find("L : 50.00 a : -6.00 b : -6.00"), std::string::npos);
}

TEST_F(ColourSheetsUiTest, TheFinderSearchesFillsTheResultsAndOkHandsBackTheChosenColours) {
  std::string range;
  TColorLibList base;
  // Eight greys from 20 to 76 percent in steps of 8. The wanted grey of 44 percent is the fourth,
  // so an exact match exists.
  for (int k = 0; k < 8; ++k) {
    const std::string name = "grey" + std::to_string(20 + 8 * k);
    range += SheetsUiGrey(name, 20 + 8 * k);
  }
  TQTXColorLib qtx;
  qtx.LoadFromText(range, "range.qtx");
  for (const auto& c : qtx.ToColorLibList()) {
    auto e = std::make_unique<TColorLib>(*c);
    e->Name[0] = 'G';  // the base list spells the names otherwise
    base.push_back(std::move(e));
  }
  const std::string basePath = (dir / "base.clr").string();
  ASSERT_TRUE(SaveColorLibFile(base, basePath));
  const std::string config = (dir / "config").string();
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  std::ofstream(CloseFinderSettingsFile(ConfigFolder()))
      << "[Base Color Lib]\nName=" << basePath << "\n[QTX Color Lib]\nName=" << Write("range.qtx", range) << "\n";
  // Answers the file question for the wanted colour, which comes up during RunCloseColoursFinder,
  // so it is queued beforehand.
  ui_.FileAnswers.push_back(Write("wanted.qtx", SheetsUiGrey("wanted", 44)));

  TColorLibList caller;
  auto kept = std::make_unique<TColorLib>();
  kept->Name = "Before";
  caller.push_back(std::move(kept));
  int results = 0, fewer = 0, chosen = 0;
  std::string first, wantedCaption;
  bool wanted = false;
  // The hook gets the form in place of a user and works it until accept. Values are stored in
  // locals and checked after the call, when the form is no longer needed.
  CloseColoursFinderShown = [&](TCloseQTXColorsFinderForm& form) {
    wanted = form.HasWanted();
    results = form.ResultList()->count();
    if (results > 0) first = form.ResultList()->item(0)->text().toStdString();
    form.MaxColours()->setValue(3);
    fewer = form.ResultList()->count();
    // Guards the calls on item 2, which would be a null pointer if the shorter list had fewer than
    // three entries.
    if (fewer == 3) {
      form.ResultList()->item(2)->setCheckState(Qt::Checked);
      form.ResultList()->setCurrentRow(0);
      form.Tool("ActAddColToChoice")->click();
      form.Tool("ActAddColToChoice")->click();  // twice: still one entry each
    }
    chosen = form.ChosenList()->count();
    wantedCaption = form.WantedLabel()->text().toStdString();
    form.ChosenList()->setCurrentRow(1);
    // Selecting a row from code does not emit itemClicked, so the signal is sent by hand to bring
    // up what a click shows.
    form.ChosenList()->itemClicked(form.ChosenList()->item(1));
    std::filesystem::create_directories(WEAVE_SCREENSHOT_DIR);
    form.grab().save(QString(WEAVE_SCREENSHOT_DIR) + "/close-colour-finder.png");
    form.accept();
  };
  ASSERT_TRUE(RunCloseColoursFinder(caller, 1));
  EXPECT_TRUE(wanted);
  EXPECT_EQ(results, 8);
  // The capital G shows that the name comes from the base list and not from the QTX file, where it
  // is grey44.
  EXPECT_EQ(first, "Grey44");
  EXPECT_EQ(fewer, 3);
  // The caller's own colour plus two added ones: the current row 0 and the ticked row 2.
  EXPECT_EQ(chosen, 3);
  EXPECT_NE(wantedCaption.find("DataColor Lab ("), std::string::npos);
  ASSERT_EQ(caller.size(), 3u);
  EXPECT_EQ(caller[0]->Name, "Before");
  EXPECT_EQ(caller[1]->Name, "Grey44");

  // Cancel leaves the caller's list as it was.
  ui_.FileAnswers.push_back(std::nullopt);
  CloseColoursFinderShown = [](TCloseQTXColorsFinderForm& form) {
    // Changes the chosen list before rejecting, so the unchanged size shows that the edits stayed
    // inside the form.
    if (form.ChosenList()->count() > 0) form.ChosenList()->item(0)->setCheckState(Qt::Checked);
    form.Tool("RemColFromChoice")->click();
    form.reject();
  };
  EXPECT_FALSE(RunCloseColoursFinder(caller, 1));
  EXPECT_EQ(caller.size(), 3u);
  ::unsetenv("XDG_CONFIG_HOME");
}

// The finder's captions and messages follow the active language.
TEST_F(ColourSheetsUiTest, TheFinderShowsItsTextsInTheActiveLanguage) {
  struct Case {
    int language;
    const char* illuminant;
    const char* search;
    const char* title;
  };
  const Case cases[] = {
      {1, "Illuminant courant : ", "Recherche des coloris proches", "Recherche dans les coloris existants"},
      {2, "Current illuminant : ", "Find close colours", "Search among existing colours"},
      {3, "Aktuelle Lichtart : ", "Ähnliche Farben suchen", "Suche in vorhandenen Farben"},
      {5, "Iluminante actual : ", "Buscar colores cercanos", "Búsqueda en los colores existentes"},
      {7, "Geçerli aydınlatıcı : ", "Yakın renkleri bul", "Mevcut renklerde arama"},
      {8, "当前光源 : ", "查找相近颜色", "在现有颜色中搜索"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    // Set before the form is built, because its texts are checked straight after construction.
    TTranslationStore::Instance().SetLanguage(c.language);
    TCloseQTXColorsFinderForm form(TCloseFinderPaths{});
    // Compares the beginning only, since the current illuminant follows the caption.
    EXPECT_TRUE(form.ParamLabel()->text().startsWith(QString::fromUtf8(c.illuminant))) << form.ParamLabel()->text().toStdString();
    EXPECT_EQ(form.Tool("FindCloseColors")->text(), QString::fromUtf8(c.search));
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8(c.title));
    // The caller's language holds even when the active one differs.
    TTranslationStore::Instance().SetLanguage(1);
    TCloseQTXColorsFinderForm asked(TCloseFinderPaths{}, c.language);
    EXPECT_EQ(asked.windowTitle(), QString::fromUtf8(c.title));
    EXPECT_TRUE(asked.ParamLabel()->text().startsWith(QString::fromUtf8(c.illuminant)));
  }
  // The store is shared by the whole process, so it is left at language 1 for the tests that
  // follow.
  TTranslationStore::Instance().SetLanguage(1);
}

}  // namespace
