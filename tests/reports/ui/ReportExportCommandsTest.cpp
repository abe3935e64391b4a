// The report exports from the main window: the document files of a prepared
// report read back by independent readers, the e-mail sent to a loopback
// SMTP server, the data exports and the preview's export.
#include "reports/ui/ReportExportCommands.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QSvgRenderer>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "../LoopbackSmtp.h"
#include "../OfficeReader.h"
#include "../ReportRunFixture.h"
#include "document/DatabaseTables.h"
#include "reports/DataExport.h"
#include "platform/Files.h"
#include "shell/ui/MainForm.h"
#include "ReportWindowFixture.h"
#include "reports/ui/ReportCommands.h"
#include "reports/ui/ReportDocumentWriter.h"
#include "reports/ui/ReportExportDialogs.h"

// The report window with the secrets kept off the desktop's store.
struct TExportWindow : TReportWindow {
  TExportWindow() : TReportWindow("reportexport") {}
  // The base runs first, and reports is used only after it. The flag is set before any test body
  // triggers an export.
  void Attach() override {
    TReportWindow::Attach();
    reports->Run.DesktopSecrets = false;
  }
};

namespace {

// Two A4 pages with a text and a frame each.
TPreparedReport TwoPageReport() {
  // Coordinates are tenths of a millimetre. The frame starts at 100 and is 1900 by 2770, which
  // leaves 10 mm on every side of a 2100 by 2970 page.
  std::vector<TDisplayPage> pages(2);
  for (int p = 0; p < 2; ++p) {
    pages[std::size_t(p)].Items.push_back(DisplayRect(100, 100, 1900, 2770, 5, std::nullopt));
    pages[std::size_t(p)].Items.push_back(DisplayText(200, 200, 800, 60, "Page " + std::to_string(p + 1), TDisplayFont{}));
    // Ten units lower than the first text on purpose or not, it still has to land on the same line
    // in the CSV and text files.
    pages[std::size_t(p)].Items.push_back(DisplayText(1200, 210, 600, 60, "Coloris", TDisplayFont{}));
  }
  return TPreparedReport("Fiche de Demo", std::move(pages));
}

// Returns the standard output of the command; error output is included only if the command
// redirects it. The exit status is dropped, and a command that cannot be started gives an empty
// string.
std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
    ::pclose(p);
  }
  return out;
}

TEST(ReportDocumentWriter, EveryFormatReadsBackWithEveryPage) {
  TReportsFixture f;
  const TPreparedReport report = TwoPageReport();
  const QSize a4(1240, 1754);  // 210 x 297 mm at 150 dpi
  // The pictures, one file a page, read by Qt's own readers.
  for (const auto& [format, ext] : std::vector<std::pair<TReportDocumentFormat, std::string>>{
           {TReportDocumentFormat::Png, ".png"}, {TReportDocumentFormat::Bmp, ".bmp"},
           {TReportDocumentFormat::Jpeg, ".jpg"}, {TReportDocumentFormat::Gif, ".gif"}}) {
    const auto files = WriteReportDocument(report, format, f.Folder + "sheet" + ext);
    ASSERT_EQ(files.size(), 2u) << ext;
    // The page number goes before the extension, so the second page of sheet.png is sheet_2.png.
    EXPECT_EQ(files[1], f.Folder + "sheet_2" + ext);
    for (const auto& file : files) {
      QImage image(QString::fromStdString(file));
      ASSERT_FALSE(image.isNull()) << file;
      EXPECT_EQ(image.size(), a4) << file;
      // The frame is drawn, the margin stays white.
      EXPECT_EQ(QColor(image.pixel(5, 5)).lightness(), 255) << file;
      // The frame's left edge: 10 mm in, 59 pixels.
      int darkest = 255;
      // At 150 dpi 10 mm are 59.06 pixels. The ten columns around that leave room for the line's
      // width and for blurred edges, and row 600 lies well below the two texts.
      for (int x = 55; x < 65; ++x) darkest = std::min(darkest, QColor(image.pixel(x, 600)).lightness());
      EXPECT_LT(darkest, 128) << file;
    }
  }
  // TIFF is also one file a page; the second one is inspected with a separate tool.
  ASSERT_EQ(WriteReportDocument(report, TReportDocumentFormat::Tiff, f.Folder + "sheet.tif").size(), 2u);
  const std::string tiff = Shell("tiffinfo '" + f.Folder + "sheet_2.tif' 2>&1");
  EXPECT_NE(tiff.find("Image Width: 1240 Image Length: 1754"), std::string::npos) << tiff;

  ASSERT_EQ(WriteReportDocument(report, TReportDocumentFormat::Pdf, f.Folder + "sheet.pdf").size(), 1u);
  const std::string pdf = Shell("pdfinfo '" + f.Folder + "sheet.pdf' 2>&1");
  const std::size_t pages = pdf.find("Pages:");
  ASSERT_NE(pages, std::string::npos) << pdf;
  // The offset of 6 steps over "Pages:", and atoi skips the blanks before the number.
  EXPECT_EQ(std::atoi(pdf.c_str() + pages + 6), 2) << pdf;

  ASSERT_EQ(WriteReportDocument(report, TReportDocumentFormat::Html, f.Folder + "sheet.htm").size(), 1u);
  const std::string html = *ReadFileText(f.Folder + "sheet.htm");
  const std::string mark = "data:image/png;base64,";
  const std::size_t at = html.find(mark);
  ASSERT_NE(at, std::string::npos);
  // Searching from one character further on finds the second page's picture.
  EXPECT_NE(html.find(mark, at + 1), std::string::npos) << "a picture a page";
  // The data runs from the end of the mark to the next quote, so the length is the distance
  // between the two positions less the mark itself.
  const std::string base64 = html.substr(at + mark.size(), html.find('"', at) - at - mark.size());
  EXPECT_EQ(QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(base64)), "PNG").size(), a4);
  // The alternative text of a picture carries the texts of its page.
  EXPECT_NE(html.find("alt=\"Page 1 Coloris\""), std::string::npos);

  ASSERT_EQ(WriteReportDocument(report, TReportDocumentFormat::Rtf, f.Folder + "sheet.rtf").size(), 1u);
  const std::string rtf = *ReadFileText(f.Folder + "sheet.rtf");
  EXPECT_EQ(rtf.substr(0, 6), "{\\rtf1");
  // RTF measures paper in twips, 1440 to the inch. 210 mm are 11905.5 and 297 mm are 16837.8, both
  // cut to whole numbers.
  EXPECT_NE(rtf.find("\\paperw11905\\paperh16837"), std::string::npos);
  EXPECT_NE(rtf.find("\\page"), std::string::npos);
  EXPECT_NE(rtf.find("\\pngblip\\picw1240\\pich1754"), std::string::npos);
  EXPECT_NE(rtf.find("89504e47"), std::string::npos) << "the PNG signature in hex";

  ASSERT_EQ(WriteReportDocument(report, TReportDocumentFormat::Svg, f.Folder + "sheet.svg").size(), 1u);
  QSvgRenderer svg(QString::fromStdString(f.Folder + "sheet.svg"));
  ASSERT_TRUE(svg.isValid());
  // One drawing holds both pages, the second below the first, so the height is 2 * 2970 in tenths
  // of a millimetre.
  EXPECT_EQ(svg.viewBox(), QRect(0, 0, 2100, 2 * 2970));

  ASSERT_EQ(WriteReportDocument(report, TReportDocumentFormat::Csv, f.Folder + "sheet.csv").size(), 1u);
  // Texts of one line become cells parted by semicolons, and an empty row separates the pages.
  EXPECT_EQ(*ReadFileText(f.Folder + "sheet.csv"), "Page 1;Coloris\r\n\r\nPage 2;Coloris\r\n");
  ASSERT_EQ(WriteReportDocument(report, TReportDocumentFormat::Text, f.Folder + "sheet.txt").size(), 1u);
  // One character stands for 20 units: x 200 gives column 10 and x 1200 gives column 60. "Page 1"
  // ends at 16, which leaves 44 blanks before "Coloris". A form feed separates the pages.
  EXPECT_EQ(*ReadFileText(f.Folder + "sheet.txt"),
            std::string(10, ' ') + "Page 1" + std::string(44, ' ') + "Coloris\r\n\f" + std::string(10, ' ') + "Page 2" +
                std::string(44, ' ') + "Coloris\r\n");
  ASSERT_EQ(WriteReportDocument(report, TReportDocumentFormat::Prepared, f.Folder + "sheet.vrp").size(), 1u);
  // The prepared format has to give back the same display items, not just a similar picture.
  EXPECT_EQ(TPreparedReport::Load(f.Folder + "sheet.vrp")->Pages, report.Pages);

  // A report without pages yields an empty list of files.
  EXPECT_TRUE(WriteReportDocument(TPreparedReport(), TReportDocumentFormat::Pdf, f.Folder + "empty.pdf").empty());
}

TEST(ReportExportDialogs, MailFormRefusesAddressesAndWizardChecksEveryField) {
  TReportsFixture f;
  TMailMessage proposal;
  proposal.From = "atelier@example.invalid";
  proposal.Subject = "Fiche technique de Demo";
  proposal.Attachments = {"/tmp/Fiche technique de Demo.pdf"};
  TMailExportForm mail(proposal);
  // A semicolon parts the addresses here and a comma further down; the form takes both.
  mail.ToEdit->setText("client@example.invalid; bad address");
  mail.show();
  QApplication::processEvents();
  std::error_code ec;
  // With an error code a folder that cannot be created does not throw. The picture is only for
  // looking at and decides nothing in the test.
  std::filesystem::create_directories(WEAVE_SCREENSHOT_DIR, ec);
  mail.grab().save(QString(WEAVE_SCREENSHOT_DIR) + "/report-mail.png");
  mail.accept();
  // Rejected is also the result before accept is called, so the message checked next is what shows
  // that the address was examined.
  EXPECT_EQ(mail.result(), QDialog::Rejected) << "not closed on a bad address";
  ASSERT_EQ(f.Ui.Messages.size(), 1u);
  EXPECT_NE(f.Ui.Messages[0].find("bad address"), std::string::npos);
  mail.ToEdit->setText("client@example.invalid, b@example.invalid");
  mail.accept();
  EXPECT_EQ(mail.result(), QDialog::Accepted);
  EXPECT_EQ(mail.Message().To, (std::vector<std::string>{"client@example.invalid", "b@example.invalid"}));
  EXPECT_EQ(mail.Message().Attachments, proposal.Attachments);

  // The wizard lists the fields of a real table, so a database has to be open first.
  ASSERT_TRUE(f.OpenDatabase());
  TDataSet& table = f.Dm.Tables().ExportTable;
  TExportWizardForm wizard(table);
  wizard.show();
  QApplication::processEvents();
  wizard.grab().save(QString(WEAVE_SCREENSHOT_DIR) + "/report-export-wizard.png");
  // The wizard starts with all fields checked.
  EXPECT_EQ(wizard.CheckedFields().size(), std::size_t(table.FieldCount()));
  wizard.CheckAll(false);
  // Rows of the list follow the field numbers, so checking row 1 has to return field 1, counted
  // from zero.
  wizard.FieldList->item(1)->setCheckState(Qt::Checked);
  EXPECT_EQ(wizard.CheckedFields(), std::vector<int>{1});
}

TEST_F(TExportWindow, ExportCommandsWaitForAFabric) {
  form->Actions().RunUpdates();
  for (const char* name : {"ActSendByEmailSmall", "ActExport", "ActExportationERP2", "ActExportXML"})
    EXPECT_FALSE(Act(name)->isEnabled()) << name;
  // A new fabric is enough to enable the exports; it need not be saved.
  commands->Files().NewDobby();
  form->Actions().RunUpdates();
  for (const char* name : {"ActSendByEmailSmall", "ActExport", "ActExportationERP2", "ActExportXML"})
    EXPECT_TRUE(Act(name)->isEnabled()) << name;
}

TEST_F(TExportWindow, EmailSendsTheSheetAsAPdfAndStandardExportWritesASpreadsheet) {
  commands->Files().NewDobby();
  form->Actions().RunUpdates();
  // Declared before the command is triggered and alive until the end of the test, so the mail has
  // somewhere to go.
  TLoopbackSmtp server;
  // The settings have to be on disk before the command runs. They name the loopback server and the
  // sender.
  ASSERT_TRUE(WriteFileAtomic(folders.SettingsFolder + "Vexa.ini",
                              "[Internet]\nServer=" + server.Server() + "\nE-Mail=atelier@example.invalid\n"));
  // Replaces the mail dialog. The proposal is copied and only the recipient changed, so the
  // subject and attachment under test are those the command proposed.
  reports->FrontEnd.MailDialog = [](const TMailMessage& proposal) {
    TMailMessage m = proposal;
    m.To = {"client@example.invalid"};
    return std::optional<TMailMessage>(m);
  };
  // The answer to the file dialog gives both the file on disk and the attachment its name.
  ui.FileAnswers = {dir + "Fiche.pdf"};
  Act("ActSendByEmailSmall")->trigger();
  const std::string data = server.Data();
  EXPECT_NE(data.find("filename=\"Fiche.pdf\""), std::string::npos) << (ui.Messages.empty() ? data : ui.Messages.back());
  EXPECT_NE(data.find("JVBERi0"), std::string::npos) << "the attachment starts with %PDF-";
  // The PDF stays on disk after sending and is read there for its title.
  const std::string info = Shell("pdfinfo '" + dir + "Fiche.pdf' 2>&1");
  EXPECT_NE(info.find("Title:           " + std::string(ReportDocumentTitle)), std::string::npos) << info;

  ui.FileAnswers = {dir + "Rows.xlsx"};
  Act("ActExport")->trigger();
  const std::string script = dir + "read.py";
  // The script prints the used rows and columns of the active sheet, so the spreadsheet is judged
  // by a reader other than the program's own.
  std::ofstream(script) << "import sys, openpyxl\nws = openpyxl.load_workbook(sys.argv[1]).active\nprint(ws.max_row, ws.max_column)\n";
  // The system's interpreter is preferred, and the one on the search path is the fallback.
  const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  const int columns = StandardExportColumnCount(dm.Doc().WarpColourCount, dm.Doc().WeftColourCount);
  // One heading row and one row for each colourway are expected, with the columns depending on the
  // colour counts of warp and weft. An error of the script appears in the comparison because its
  // error output is included.
  EXPECT_EQ(Shell(python + " '" + script + "' '" + dir + "Rows.xlsx' 2>&1"),
            std::to_string(1 + dm.Doc().ColourwayCount) + " " + std::to_string(columns) + "\n");
  auto& t = dm.Tables();
  // The exports fill these tables for their run and have to leave them empty.
  EXPECT_TRUE(t.ArticleTable.IsEmpty() && t.WarpTable.IsEmpty() && t.WeftTable.IsEmpty());
}

TEST_F(TExportWindow, CustomExportWritesTheWizardsFieldsAndThePreviewExportsItsPages) {
  commands->Files().NewDobby();
  form->Actions().RunUpdates();
  // Replaces the wizard dialog and picks two fields by name, so the test does not depend on their
  // numbers.
  reports->FrontEnd.ExportWizard = [](TDataSet& table) {
    return std::optional<std::vector<int>>({table.FieldNumber("Name"), table.FieldNumber("Thread_1_WarpName")});
  };
  ui.FileAnswers = {dir + "Custom.csv"};
  Act("ActExportationERP2")->trigger();
  auto csv = ReadFileText(dir + "Custom.csv");
  ASSERT_TRUE(csv);
  // Lines end in CR LF, so the part before the first CR is the heading row.
  EXPECT_EQ(csv->substr(0, csv->find('\r')), "Name;Thread_1_WarpName");
  EXPECT_TRUE(dm.Tables().ExportTable.IsEmpty());

  Act("ActPrintPreviewsmall")->trigger();
  QApplication::processEvents();
  auto* preview = reports->FrontEnd.Preview();
  ASSERT_NE(preview, nullptr);
  // The format follows from the extension, which has to be recognised in capitals too.
  ui.FileAnswers = {dir + "Shown.PDF"};
  preview->Action("ActExport")->trigger();
  ASSERT_FALSE(ui.FileDialogs.empty());
  EXPECT_EQ(ui.FileDialogs.back().Title, "Exporter l'impression");
  EXPECT_EQ(ReadFileText(dir + "Shown.PDF")->substr(0, 5), "%PDF-") << "the extension in capitals";
  // The sheet's first page as the preview exports it, for a person to look at.
  ui.FileAnswers = {dir + "Shown.bmp"};
  preview->Action("ActExport")->trigger();
  // The first page keeps the name given, so the picture is found without a page number.
  QImage page(QString::fromStdString(dir + "Shown.bmp"));
  ASSERT_FALSE(page.isNull());
  std::error_code ec;
  std::filesystem::create_directories(WEAVE_ARTIFACT_DIR, ec);
  page.save(QString(WEAVE_ARTIFACT_DIR) + "/report-export-page.png");
  // A backup name after the PDF exports nothing.
  ui.FileAnswers = {dir + "Shown.pdf.bak"};
  // Only the last extension counts: .bak names no format, although .pdf stands before it.
  preview->Action("ActExport")->trigger();
  EXPECT_FALSE(FileExists(dir + "Shown.pdf.bak"));
}

// The preview's export writes the office formats, each opened by an
// independent reader with every page and the texts of its lines.
TEST_F(TExportWindow, ThePreviewExportsOfficeDocumentsThatOtherReadersOpen) {
  commands->Files().NewDobby();
  form->Actions().RunUpdates();
  Act("ActPrintPreviewsmall")->trigger();
  QApplication::processEvents();
  auto* preview = reports->FrontEnd.Preview();
  ASSERT_NE(preview, nullptr);
  // The expected text comes from the very report on show, so it follows the sheet when its layout
  // changes.
  const std::string want = ExpectedOfficeText(preview->Report());
  // Guards the comparisons below against an expectation that is empty or lacks its pages.
  ASSERT_NE(want.find("Page 1: "), std::string::npos);
  std::error_code ec;
  std::filesystem::create_directories(WEAVE_ARTIFACT_DIR, ec);
  // The last name checks an extension in capitals among the office formats.
  for (const char* name : {"Sheet.odt", "Sheet.ods", "Sheet.xlsx", "Sheet.XML"}) {
    const std::string file = dir + name;
    ui.FileAnswers = {file};
    preview->Action("ActExport")->trigger();
    ASSERT_TRUE(FileExists(file)) << name << (ui.Messages.empty() ? "" : " " + ui.Messages.back());
    // The whole text is compared, so a lost page or line fails as well as a wrong one.
    EXPECT_EQ(ReadOfficeFile(dir, file), want) << name;
    // Copies left by an earlier run are replaced, and a copy that fails does not fail the test.
    std::filesystem::copy_file(file, std::string(WEAVE_ARTIFACT_DIR) + "/report-export-" + name,
                               std::filesystem::copy_options::overwrite_existing, ec);
  }
  EXPECT_NE(ui.FileDialogs.back().Filter.find("Open office Text (*.odt)|*.odt"), std::string::npos);
}

// The technical sheet's care label shows the symbols of the colourway's care
// codes: their figures stand beside the registered sign, and change with them.
TEST_F(TExportWindow, TheSheetsCareLabelShowsTheColourwaysSymbols) {
  commands->Files().NewDobby();
  form->Actions().RunUpdates();
  // Gives all colourways the same care codes, opens the preview and returns the texts found in the
  // care label. An early return gives an empty set, which matches neither expectation because both
  // contain the registered sign.
  auto labelTexts = [&](std::array<std::uint8_t, 5> codes) {
    // All colourways are set, so it makes no difference which one the preview shows.
    for (int c = 0; c < dm.Doc().ColourwayCount; ++c) dm.Doc().ColourwayCareCodes[std::size_t(c)] = codes;
    Act("ActPrintPreviewsmall")->trigger();
    QApplication::processEvents();
    auto* preview = reports->FrontEnd.Preview();
    std::set<std::string> texts;
    if (!preview || preview->Report().Pages.empty()) return texts;
    const TDisplayPage& page = preview->Report().Pages[0];
    // The label is located by its registered sign, the first text on the page that consists of
    // that sign alone.
    const auto mark = std::find_if(page.Items.begin(), page.Items.end(),
                                   [](const TDisplayItem& i) { return i.Kind == TDisplayKind::Text && i.Text == "\u00ae"; });
    if (mark == page.Items.end()) return texts;
    // The label: its caption line and the cells below, within the object's
    // width (113 report units) left of the sign's right edge.
    const std::int32_t top = mark->Y, bottom = mark->Y + 4 * mark->H, right = mark->X + mark->W;
    // Converts report units to tenths of a millimetre. At 0.75 point a unit, 113 units are 84.75
    // points or about 29.9 mm, so the label reaches roughly 299 tenths to the left; 5 more allow
    // for rounding.
    const std::int32_t left = right - std::int32_t(113 * 10 / ReportUnitsPerMm) - 5;
    // A text counts by its top left corner alone. The set drops duplicates and makes the order of
    // drawing irrelevant.
    for (const auto& i : page.Items)
      if (i.Kind == TDisplayKind::Text && i.Y >= top && i.Y < bottom && i.X <= right && i.X >= left) texts.insert(i.Text);
    // The next call needs a new preview, since the print command does not open a second one while
    // this is up.
    preview->close();
    QApplication::processEvents();
    return texts;
  };
  // 30 degrees fine wash, dry-cleaning "A"; then hand wash and no dry-cleaning: no figures.
  EXPECT_EQ(labelTexts({7, 0, 1, 2, 0}), (std::set<std::string>{"30", "A", "\u00ae"}));
  // The sign is still found, so the label is there and only its figures are gone.
  EXPECT_EQ(labelTexts({10, 2, 3, 4, 2}), (std::set<std::string>{"\u00ae"}));
}

}  // namespace
