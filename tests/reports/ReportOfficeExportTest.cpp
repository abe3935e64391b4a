/*
 * Checks the office files written from a prepared report by reading them back. Each format must
 * give the same text as ExpectedOfficeText, with one sheet or picture a page, and a write that is
 * refused must leave the disk as it was.
 */
#include "reports/ReportOfficeExport.h"

#include <gtest/gtest.h>

#include "OfficeReader.h"
#include "ReportsFixture.h"
#include "platform/Files.h"

namespace {

// Two pages: two lines of texts, markup signs among them, and a page of none.
TPreparedReport OfficeReport() {
  std::vector<TDisplayPage> pages(3);
  pages[0].Items.push_back(DisplayText(200, 200, 800, 60, "Fiche", TDisplayFont{}));
  // Five units lower than the first text and still on its line: the spreadsheets put the two side
  // by side in one row. The rectangle below adds no text.
  pages[0].Items.push_back(DisplayText(1200, 205, 600, 60, "A&B <1>", TDisplayFont{}));
  pages[0].Items.push_back(DisplayRect(100, 100, 1900, 2770, 5, std::nullopt));
  pages[0].Items.push_back(DisplayText(200, 400, 800, 60, "Chaîne", TDisplayFont{}));
  pages[1].Items.push_back(DisplayText(300, 300, 800, 60, "Coloris 2", TDisplayFont{}));
  return TPreparedReport("Fiche de Demo", std::move(pages));
}

TEST(ReportOfficeExport, SpreadsheetsHoldASheetAPageAndARowALine) {
  TReportsFixture f;
  const TPreparedReport report = OfficeReport();
  // Cells are parted by a bar and rows by a slash; the third page has no items and still gets its
  // sheet.
  const std::string want = "Page 1: Fiche|A&B <1>/Chaîne\nPage 2: Coloris 2\nPage 3: \n";
  ASSERT_EQ(ExpectedOfficeText(report), want);
  ASSERT_TRUE(WriteReportOds(report, f.Folder + "sheet.ods"));
  EXPECT_EQ(ReadOfficeFile(f.Folder, f.Folder + "sheet.ods"), want);
  ASSERT_TRUE(WriteReportXlsx(report, f.Folder + "sheet.xlsx"));
  EXPECT_EQ(ReadOfficeFile(f.Folder, f.Folder + "sheet.xlsx"), want);
  ASSERT_TRUE(WriteFileAtomic(f.Folder + "sheet.xml", ReportSpreadsheetXml(report)));
  EXPECT_EQ(ReadOfficeFile(f.Folder, f.Folder + "sheet.xml"), want);
  // A report without pages is refused and leaves no file.
  EXPECT_FALSE(WriteReportOds(TPreparedReport(), f.Folder + "empty.ods"));
  EXPECT_FALSE(FileExists(f.Folder + "empty.ods"));
}

TEST(ReportOfficeExport, TheTextHasAPictureAPageAndKeepsAnOlderFileOnFailure) {
  TReportsFixture f;
  const TPreparedReport report = OfficeReport();
  // The smallest PNG head is enough for the package; the front end paints real pages.
  const std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 0};
  ASSERT_TRUE(WriteReportOdt(report, {png, png, png}, f.Folder + "sheet.odt"));
  EXPECT_EQ(ReadOfficeFile(f.Folder, f.Folder + "sheet.odt"), ExpectedOfficeText(report));
  const auto before = ReadFileBytes(f.Folder + "sheet.odt");
  // A page without its picture writes nothing.
  EXPECT_FALSE(WriteReportOdt(report, {png, png}, f.Folder + "sheet.odt"));
  // The number of pictures is right here, but the second is empty.
  EXPECT_FALSE(WriteReportOdt(report, {png, {}, png}, f.Folder + "sheet.odt"));
  EXPECT_EQ(ReadFileBytes(f.Folder + "sheet.odt"), before);
}

}  // namespace
