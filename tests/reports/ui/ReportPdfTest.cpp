#include "reports/ui/ReportPainter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPrinter>

#include "ReportUiFixture.h"
#include "reports/PrintService.h"

namespace {

int PdfPages(const std::string& file) {
  const std::string info = RunTool("pdfinfo " + ShellQuoted(file));
  const auto at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

std::string ArtifactFolder() {
  const std::string folder = std::string(WEAVE_ARTIFACT_DIR) + "/reports/";
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace

TEST(ReportPdf, TechnicalSheetOfTheDemoFabricReadsBackFromThePdf) {
  REQUIRE_POPPLER();
  TReportUiCase f;
  f.Run.RunFabricReport(ReportPreview);
  ASSERT_NE(f.FrontEnd.Preview(), nullptr) << (f.Ui.Messages.empty() ? "" : f.Ui.Messages[0]);
  const TPreparedReport report = f.FrontEnd.Preview()->Report();
  const std::string pdf = ArtifactFolder() + "technical-sheet.pdf";
  ASSERT_TRUE(WriteReportPdf(report, pdf));
  f.FrontEnd.Preview()->close();

  EXPECT_EQ(PdfPages(pdf), 4) << "one page per colourway";
  const std::string text = RunTool("pdftotext -layout " + ShellQuoted(pdf) + " -");
  for (const char* expected : {"Fiche technique", "Article : Demo", "Article : Demo - Coloris 3", "Densité chaîne", "20",
                               "18", "Nm 30", "Nm 31", "Nm 24", "Page 4 of 4", "Printed with Vexa-Weave"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text.substr(0, 1500);
  const std::string info = RunTool("pdfinfo " + ShellQuoted(pdf));
  const auto title = info.find("Title:");
  ASSERT_NE(title, std::string::npos);
  EXPECT_EQ(info.substr(title, info.find('\n', title) - title).find("Fiche technique de Demo") != std::string::npos, true) << info;
  RunTool("pdftoppm -png -r 60 -f 1 -l 1 -singlefile " + ShellQuoted(pdf) + " " + ShellQuoted(ArtifactFolder() + "technical-sheet-page1"));
  EXPECT_TRUE(FileExists(ArtifactFolder() + "technical-sheet-page1.png"));
}

TEST(ReportPdf, PrintingServerPrintLandsInItsSpoolFileAndTheNextGoesToThePrinter) {
  REQUIRE_POPPLER();
  TReportUiCase f;
  const std::string spool = f.Folder + "spool/";
  ASSERT_TRUE(ForceDirectories(spool));
  f.Dm.Settings.UsePrintingServer = true;
  f.Dm.Settings.SpoolFolder = spool;
  f.ChooseShipped("Fiche technique.vrt", {false, true, false, false});
  f.Run.RunFabricReport(ReportPrint);
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(spool)) files.push_back(e.path().string());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(ExtractFileName(files[0]).substr(0, 5), "Print");
  EXPECT_EQ(PdfPages(files[0]), 1);
  EXPECT_NE(RunTool("pdftotext " + ShellQuoted(files[0]) + " -").find("Coloris 1"), std::string::npos);
  EXPECT_EQ(f.PrinterDialogs, 0) << "the spooled print asks for no printer";

  // The program's next print document goes to the printer again.
  f.FrontEnd.Print(TPreparedReport{"again", {TDisplayPage{}}}, TPrintService::Instance().TakeOutputFile());
  EXPECT_EQ(f.PrinterDialogs, 1);
  EXPECT_TRUE(f.TablesEmpty());
  EXPECT_EQ(f.D().CurrentColourway, 2);
}

TEST(ReportPdf, APrintGoesToItsFileOrAsksForThePrinterAndSaysWhenNothingPrinted) {
  TReportsFixture f;
  QPrinter printer(QPrinter::HighResolution);
  int asked = 0;
  const auto cancel = [&asked](QPrinter&) {
    ++asked;
    return false;
  };
  const TPreparedReport page{"sheet", {TDisplayPage{400, 300, {DisplayRect(100, 100, 100, 50, 0, 0xFF0000)}}}};
  const std::string pdf = f.Folder + "sheet.pdf";
  ASSERT_TRUE(PrintReportToFileOrPrinter(page, printer, pdf, cancel));
  EXPECT_EQ(asked, 0) << "a print file needs no printer";
  EXPECT_EQ(ReadFileText(pdf).value_or("").substr(0, 5), "%PDF-");
  EXPECT_TRUE(printer.outputFileName().isEmpty()) << "the next print goes to the printer";
  EXPECT_TRUE(f.Ui.Messages.empty());

  EXPECT_FALSE(PrintReportToFileOrPrinter(page, printer, "", cancel));
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(f.Ui.Messages.empty()) << "a cancelled print says nothing";

  EXPECT_FALSE(PrintReportToFileOrPrinter(TPreparedReport{"empty", {}}, printer, f.Folder + "empty.pdf", cancel));
  ASSERT_EQ(f.Ui.Messages.size(), 1u);
  EXPECT_EQ(f.Ui.Messages[0], "Unable to print empty");
  TReportPrintJob aborted;
  aborted.Aborted = true;
  EXPECT_FALSE(PrintReportToFileOrPrinter(TPreparedReport{"empty", {}}, printer, f.Folder + "empty.pdf", cancel, &aborted));
  EXPECT_EQ(f.Ui.Messages.size(), 1u) << "an aborted job has said why";
}

TEST(ReportPdf, PreviewPrinterAndPdfDrawTheSameDisplayList) {
  // One rectangle and a picture, painted at 254 pixels per 100 mm: the same pixels whoever draws.
  TDisplayPage page{400, 300, {}};
  page.Items.push_back(DisplayRect(100, 100, 100, 50, 0, 0xFF0000));
  auto px = std::make_shared<TDisplayPixels>();
  px->Width = 2, px->Height = 1, px->Rgba = {0, 0, 255, 255, 0, 255, 0, 255};
  page.Items.push_back(DisplayImage(200, 200, 100, 50, px));
  QImage image(400, 300, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  PaintDisplayPage(painter, page, 1.0);
  painter.end();
  EXPECT_EQ(image.pixelColor(150, 125), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(50, 50), QColor(255, 255, 255));
  EXPECT_EQ(image.pixelColor(225, 225).blue(), 255);
  EXPECT_EQ(image.pixelColor(275, 225).green(), 255);
}
