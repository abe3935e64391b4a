/*
 * Drives the fabric catalogue and the design converter inside a main window, from action to
 * written file. The fixture fills a folder with fabrics, and the tests open a form through its
 * action and wait for the thumbnail thread before they read the entries. They then check entries,
 * trigger the preview or the conversion and inspect the outcome from outside, with PDF tools, file
 * texts and decoded pictures. Answers set beforehand replace the dialogs, so an answer must be in
 * place before its action is triggered.
 */
#include "catalogue/ui/CatalogF.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QContextMenuEvent>
#include <QPrinter>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabBar>
#include <cstdio>

#include "../../support/MainWindowFixture.h"
#include "../../support/SmallTisFile.h"
#include "catalogue/CatalogFiles.h"
#include "catalogue/ui/CatalogFormCommands.h"
#include "catalogue/ui/ColorweaveConverterF.h"
#include "catalogue/ui/SheetExport.h"
#include "catalogue/ui/XPThumbsView.h"
#include "reports/ui/CustPreviewF.h"
#include "reports/ui/ReportPainter.h"
#include "../../support/CommandOutput.h"
#include "../../support/WaitForEvents.h"

namespace {

bool CatalogPopplerMissing() { return CommandOutput("command -v pdftotext pdfinfo").empty(); }

std::string CatalogArtifact(const std::string& name) {
  QDir().mkpath(WEAVE_ARTIFACT_DIR);
  const std::string path = std::string(WEAVE_ARTIFACT_DIR) + "/" + name;
  // The file of an earlier run is deleted, so a file found afterwards was written by this one.
  std::remove(path.c_str());
  return path;
}

int CatalogPdfPages(const std::string& pdf) {
  const std::string info = CommandOutput("pdfinfo '" + pdf + "'");
  const auto at = info.find("Pages:");
  // The 6 skips "Pages:" and atoi passes over the blanks behind it; -1 tells a missing line from a
  // document of 0 pages.
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

void CatalogWaitForThumbs(TXPThumbsView* view) {
  EXPECT_TRUE(WaitForEvents([view] { return !view->IsThumbThreadRunning(); })) << "the thumbnails are still being made";
}

void CatalogShot(QWidget& w, const char* name) {
  QDir().mkpath(WEAVE_SCREENSHOT_DIR);
  w.grab().save(QString(WEAVE_SCREENSHOT_DIR) + "/" + name);
}

struct CatalogInMainWindow : WindowFixture {
  CatalogInMainWindow() : WindowFixture(TMainWindowOptions{"catalog"}) {}
  void Prepare() override {
    // Eleven fabrics plus one file that only bears the extension make the twelve entries the tests
    // count on. The two-digit numbers make name order and number order agree. The preview switch
    // is set for these saves alone and is put back after them.
    dm.SaveWithoutSimulationPreview = true;
    for (int i = 0; i < 11; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "tissu%02d.zqf", i + 1);
      ASSERT_TRUE(dm.SaveFabricFile(Fabric(name)));
    }
    dm.SaveWithoutSimulationPreview = false;
    ASSERT_TRUE(WriteFileAtomic(Fabric("other.zqf"), std::string_view("not a fabric file at all, not at all")));
  }
  void Attach() override { AttachCatalogFormCommands(*form, dm); }
  void TearDown() override {
    // The forms go before the fixture's own window, and processing events lets the closing finish
    // while the fixture still stands.
    if (CatalogForm) CatalogForm->close();
    if (ColorweaveConverter) ColorweaveConverter->close();
    QApplication::processEvents();
    WindowFixture::TearDown();
  }
  TCatalogForm* OpenCatalog() {
    Run("ActCatalogue");
    // A missing form is only recorded here and null is returned, hence the ASSERT_TRUE in the
    // callers.
    EXPECT_TRUE(CatalogForm);
    if (CatalogForm) CatalogWaitForThumbs(CatalogForm->thumbs);
    return CatalogForm;
  }
};

}  // namespace

TEST_F(CatalogInMainWindow, ThePreviewLaysTheCheckedFabricsOutAndThePdfHasOnePagePerPreviewPage) {
  if (CatalogPopplerMissing()) {
    // On a CI machine a missing tool is a failure, so that the PDF checks cannot drop out
    // unnoticed; elsewhere the test is skipped.
    if (std::getenv("CI")) FAIL() << "poppler-utils is missing";
    GTEST_SKIP() << "poppler-utils is missing";
  }
  TCatalogForm* c = OpenCatalog();
  ASSERT_TRUE(c);
  Run("ActCatalogue");
  EXPECT_EQ(CatalogForm, c) << "one catalogue at a time";
  EXPECT_EQ(c->windowTitle(), "Catalogue des tissus");
  EXPECT_EQ(c->thumbs->Entries().size(), 12u);
  {
    auto lock = c->thumbs->LockEntries();
    for (const auto& e : c->thumbs->Entries())
      if (e->Name != "other.zqf") { EXPECT_EQ(c->thumbs->List().Comment(e->CommentIndex), "Dobby - Version 32 | Non Exported"); }
  }
  // Printing and exporting open up only once a preview has been made.
  EXPECT_FALSE(c->ActPrint->isEnabled());
  EXPECT_FALSE(c->ActExport->isEnabled());

  c->ActCheckAll->trigger();
  EXPECT_EQ(c->thumbs->GetFileList(4).size(), 12u);
  // Three columns of three rows on a portrait page: twelve files take two pages.
  c->spinCol->setValue(3);
  c->ActPreview->trigger();
  EXPECT_EQ(c->idxPrinter.SheetRows, 3);
  ASSERT_EQ(c->Sheet.PageCount(), 2);
  ASSERT_EQ(c->viewPreview->Report().Pages.size(), 2u);
  ASSERT_EQ(c->tabPages->count(), 2);
  EXPECT_EQ(c->tabPages->tabText(1), "Page 2");
  EXPECT_EQ(c->tabPages->currentIndex(), 0);
  EXPECT_TRUE(c->ActPrint->isEnabled());
  EXPECT_TRUE(c->ActExport->isEnabled());
  c->tabPages->setCurrentIndex(1);
  EXPECT_EQ(c->viewPreview->CurrentPage(), 1);
  c->tabPages->setCurrentIndex(0);
  c->PreZoomClick(2);
  EXPECT_EQ(c->viewPreview->ZoomMode(), TPreviewZoomMode::PageWidth);
  c->PreZoomClick(4);
  EXPECT_DOUBLE_EQ(c->viewPreview->Zoom(), 2.0);
  c->PreZoomClick(0);
  EXPECT_EQ(c->viewPreview->ZoomMode(), TPreviewZoomMode::WholePage);
  // A right click on the page opens the zoom menu.
  auto* area = c->viewPreview->findChild<QScrollArea*>("PreviewPages");
  ASSERT_TRUE(area);
  QWidget* page = area->widget();
  // The event goes straight to the page widget inside the scroll area, with the position given
  // both within the widget and on the screen.
  QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(20, 20), page->mapToGlobal(QPoint(20, 20)));
  QApplication::sendEvent(page, &menu);
  EXPECT_TRUE(c->PopupPreview->isVisible());
  c->PopupPreview->hide();

  form->resize(1280, 800);
  QApplication::processEvents();
  c->thumbs->repaint();
  CatalogShot(*form, "fabric-catalog.png");

  // Export as a PDF: one document page per preview page, in order.
  const std::string pdf = CatalogArtifact("fabric-catalog.pdf");
  // This is the answer to the file dialog; its extension decides the format written.
  ui.FileAnswers = {pdf};
  c->ActExport->trigger();
  ASSERT_EQ(ui.FileDialogs.back().Filter, SheetExportFilter());
  EXPECT_EQ(CatalogPdfPages(pdf), 2);
  const std::string text = CommandOutput("pdftotext '" + pdf + "' -");
  // In name order: "other", then the fabrics; nine cells a page.
  const auto p1 = text.find("tissu01"), p8 = text.find("tissu08"), p9 = text.find("tissu09"),
             feed = text.find('\f');
  ASSERT_NE(p1, std::string::npos) << text;
  EXPECT_LT(p1, p8);
  EXPECT_LT(p8, feed);
  EXPECT_GT(p9, feed) << "the tenth cell opens the second page";
  EXPECT_NE(text.find("Catalogue des tissus"), std::string::npos);
  EXPECT_NE(text.find("Page 2"), std::string::npos);
  EXPECT_NE(text.find(dm.Settings.CatalogSheetText), std::string::npos);
  EXPECT_NE(text.find("Vexa-Weave - https://www.vexa-weave.org"), std::string::npos) << "the footer names the maker's site";
  EXPECT_NE(text.find("other"), std::string::npos) << "a file of another kind keeps a blank cell";

  // RTF and HTML: one document, each page a picture of the page's size, the
  // HTML with the page's texts beside it.
  const std::string rtfFile = CatalogArtifact("fabric-catalog.rtf"), htmlFile = CatalogArtifact("fabric-catalog.htm");
  ui.FileAnswers = {rtfFile};
  c->ActExport->trigger();
  const std::string rtf = ReadFileText(rtfFile).value_or("");
  EXPECT_EQ(rtf.substr(0, 6), "{\\rtf1");
  std::size_t pictures = 0;
  // The first search also pins the size in pixels; the later ones start one character on, so a
  // picture is not counted twice.
  for (auto at = rtf.find("\\pngblip\\picw1240\\pich1754"); at != std::string::npos; at = rtf.find("\\pngblip", at + 1)) ++pictures;
  EXPECT_EQ(pictures, 2u);
  EXPECT_NE(rtf.find("\\page"), std::string::npos);
  ui.FileAnswers = {htmlFile};
  c->ActExport->trigger();
  const std::string html = ReadFileText(htmlFile).value_or("");
  const std::string mark = "data:image/png;base64,";
  const std::size_t first = html.find(mark);
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(html.find(mark, first + 1), std::string::npos) << "a picture a page";
  // The encoded picture runs from behind the mark to the closing quote. find counts from the start
  // of the whole text, so both first and the mark's length come off.
  const std::string base64 = html.substr(first + mark.size(), html.find('"', first) - first - mark.size());
  EXPECT_EQ(QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(base64)), "PNG").size(), QSize(1240, 1754));
  EXPECT_NE(html.find("tissu01"), std::string::npos);

  // A picture format: a file per page.
  const std::string png = CatalogArtifact("fabric-catalog.png");
  // Page 1 takes the chosen name and page 2 a name derived from it with index 1; CatalogArtifact
  // has cleared only the first.
  std::remove(SheetPageFileName(png, 1).c_str());
  ui.FileAnswers = {png};
  c->ActExport->trigger();
  QImage page1(QString::fromStdString(png)), page2(QString::fromStdString(SheetPageFileName(png, 1)));
  EXPECT_EQ(page1.size(), QSize(1240, 1754));
  EXPECT_EQ(page2.size(), QSize(1240, 1754));

  // Printing goes through the print dialog to the printer it set up.
  const std::string printed = CatalogArtifact("fabric-catalog-printed.pdf");
  // Stands in for the print dialog: it directs the printer into a PDF file, so the pages can be
  // counted, and true means that the user accepted.
  c->SetUpPrinter = [&](QPrinter& printer) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(printed));
    return true;
  };
  c->ActPrintExecute();
  EXPECT_EQ(CatalogPdfPages(printed), 2);
  c->SetUpPrinter = [](QPrinter&) { return false; };
  c->ActPrintExecute();
}

TEST_F(CatalogInMainWindow, CheckingTheSelectionKeepsTheCheckedAndNoCheckedFileGivesNoPage) {
  TCatalogForm* c = OpenCatalog();
  ASSERT_TRUE(c);
  {
    auto lock = c->thumbs->LockEntries();
    // Entries stand in name order with other.zqf at 0, so 3 and 4 are tissu03 and tissu04. The
    // checked file is not part of the selection, which shows that checking adds to what is there.
    c->thumbs->Entries()[0]->Checked = true;
    c->thumbs->Entries()[3]->Selected = true;
    c->thumbs->Entries()[4]->Selected = true;
  }
  c->ActCheckSelection->trigger();
  std::vector<std::string> checked;
  for (const auto& f : c->thumbs->GetFileList(4)) checked.push_back(ExtractFileName(f));
  EXPECT_EQ(checked, (std::vector<std::string>{"other.zqf", "tissu03.zqf", "tissu04.zqf"}));
  // Landscape with a grid: the preview's page turns.
  c->chkLandscap->setChecked(true);
  c->chkGrid->setChecked(true);
  c->ActPreview->trigger();
  ASSERT_EQ(c->Sheet.PageCount(), 1);
  EXPECT_GT(c->viewPreview->Report().Pages[0].Width, c->viewPreview->Report().Pages[0].Height);
  c->ActncheckAll->trigger();
  EXPECT_TRUE(c->thumbs->GetFileList(4).empty());
  c->ActPreview->trigger();
  EXPECT_EQ(c->Sheet.PageCount(), 0);
  EXPECT_EQ(c->tabPages->count(), 0);
  EXPECT_TRUE(c->ActPrint->isEnabled());
  EXPECT_TRUE(c->ActExport->isEnabled());
  // A file name is ready, so the missing file shows that an export of no pages writes nothing, not
  // that no name was given.
  ui.FileAnswers = {dir + "never.pdf"};
  c->ActExport->trigger();
  EXPECT_FALSE(FileExists(dir + "never.pdf"));
  // Another folder.
  ForceDirectories(Fabric("Hiver"));
  ASSERT_TRUE(dm.SaveFabricFile(Fabric("Hiver/flanelle.zqf")));
  c->AskFolder = [this](const std::string& start) -> std::optional<std::string> {
    // The slash is added before comparing, so the start folder may come with or without one.
    EXPECT_EQ(IncludeTrailingSlash(start), Fabric(""));
    return Fabric("Hiver");
  };
  c->ActSelectFolder->trigger();
  CatalogWaitForThumbs(c->thumbs);
  ASSERT_EQ(c->thumbs->Entries().size(), 1u);
  EXPECT_EQ(c->thumbs->Entries()[0]->Name, "flanelle.zqf");
  c->close();
  // The global pointer is tested only after the pending events have run, which completes the
  // closing.
  QApplication::processEvents();
  EXPECT_EQ(CatalogForm, nullptr);
}

TEST_F(CatalogInMainWindow, TheConverterShowsTheColorweavePreviewsAndSavesEachCheckedDesignAsAFabricFile) {
  // Two importable designs with a preview chunk appended, and one that is not a design.
  auto design = fixture::SmallTisFile();
  constexpr int pw = 96, ph = 60;
  // A header of 42 bytes and three bytes a pixel: 42 + 96 x 60 x 3 = 17322.
  std::vector<std::uint8_t> chunk(42 + pw * ph * 3, 0);
  std::memcpy(chunk.data(), "VIGN", 4);
  std::memcpy(chunk.data() + 10, "DATA", 4);
  // Both sizes are below 256, so writing the low byte is enough in a chunk filled with zeros.
  chunk[34] = pw;
  chunk[38] = ph;
  // Red, with blue growing across and green down.
  for (int y = 0; y < ph; ++y)
    for (int x = 0; x < pw; ++x) {
      std::uint8_t* px = &chunk[42 + std::size_t((y * pw + x) * 3)];
      // The bytes of a pixel go blue, green, red. The largest are 95 x 2 = 190 and 59 x 4 = 236,
      // so neither wraps past 255.
      px[0] = std::uint8_t(x * 2), px[1] = std::uint8_t(y * 4), px[2] = 200;
    }
  design.insert(design.end(), chunk.begin(), chunk.end());
  ASSERT_TRUE(WriteFileAtomic(Fabric("A.tis"), std::span(design.data(), design.size())));
  // The capital extension shows that the folder is filtered without regard to case.
  ASSERT_TRUE(WriteFileAtomic(Fabric("B.TIS"), std::span(design.data(), design.size())));
  ASSERT_TRUE(WriteFileAtomic(Fabric("C.tis"), std::string_view("nothing of a design")));

  Run("ActColorweaveConverter");
  TColorweaveConverter* v = ColorweaveConverter;
  ASSERT_TRUE(v);
  CatalogWaitForThumbs(v->thumbs);
  ASSERT_EQ(v->thumbs->Entries().size(), 3u);
  {
    auto lock = v->thumbs->LockEntries();
    const auto& a = *v->thumbs->Entries()[0];
    EXPECT_EQ(a.Name, "A.tis");
    EXPECT_EQ(a.ImageWidth, pw);
    EXPECT_EQ(a.ImageHeight, ph);
    EXPECT_TRUE(a.HasThumb);
  }
  form->resize(1100, 700);
  QApplication::processEvents();
  v->thumbs->repaint();
  CatalogShot(*form, "colorweave-converter.png");

  // Nothing checked: the closing note alone.
  ui.Messages.clear();
  v->ActConvertExecute();
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_NE(ui.Messages[0].find("laize finie"), std::string::npos);

  {
    auto lock = v->thumbs->LockEntries();
    v->thumbs->Entries()[0]->Checked = true;
    v->thumbs->Entries()[1]->Checked = true;
  }
  // Setting Checked directly bypasses the list's own count, so the checked entries are counted
  // again before the action is triggered.
  v->thumbs->CountCheckedItems();
  ui.Messages.clear();
  dm.SaveWithoutSimulationPreview = false;
  v->ActConvert->trigger();
  EXPECT_TRUE(FileExists(Fabric("A.zqf")));
  EXPECT_TRUE(FileExists(Fabric("B.zqf")));
  EXPECT_FALSE(dm.SaveWithoutSimulationPreview) << "the user's setting comes back";
  ASSERT_EQ(ui.Messages.size(), 1u);
  // The last converted design stays open as the current document.
  EXPECT_EQ(dm.Doc().ShaftCount, 8);
  TThumbPicture picture;
  std::string comment;
  ASSERT_TRUE(ReadCatalogFabricFile(Fabric("A.zqf"), picture, comment));
  EXPECT_EQ(comment, "Dobby - Version 32 | Non Exported");

  // A refused design ends the batch; the closing note comes all the same.
  std::remove(Fabric("A.zqf").c_str());
  {
    auto lock = v->thumbs->LockEntries();
    // A.tis and C.tis are checked: the good design is saved before the bad one is refused.
    for (const auto& e : v->thumbs->Entries()) e->Checked = e->Name != "B.TIS";
  }
  ui.Messages.clear();
  v->ActConvertExecute();
  EXPECT_TRUE(FileExists(Fabric("A.zqf")));
  EXPECT_FALSE(FileExists(Fabric("C.zqf")));
  ASSERT_GE(ui.Messages.size(), 2u);
  EXPECT_NE(ui.Messages.back().find("laize finie"), std::string::npos);
}
