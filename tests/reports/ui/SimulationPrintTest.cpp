/*
 * Prints simulation pictures into a PDF through TSimulationPrinter and reads back its pages,
 * captions, embedded picture sizes and the place of the red areas. TSimPrintCase sets up the
 * printer and gives the shared print service a file name, so the output lands in a PDF of the
 * test's folder. Where a position or size on paper matters the picture is plain red, and
 * SimPrintRedBox measures it on a rendered page. The print area and the file name are shared by
 * the process: they are set before a print and cleared afterwards.
 */
#include "reports/ui/SimulationPrint.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "../ReportsFixture.h"
#include "platform/Files.h"
#include "ReportUiFixture.h"
#include "document/BitmapStripFile.h"
#include "reports/PrintService.h"

namespace {

// A plain red strip file, or one split in four coloured quarters.
std::string SimPrintUiFile(const std::string& folder, int w, int h, const std::string& name = "sim.bmp") {
  const std::string path = folder + "/" + name;
  TBitmapStripFile f;
  f.Create(path, w, h, 32);
  // One row serves for the whole picture. The bytes of a pixel go blue, green, red, alpha, so 0,
  // 0, 255, 255 is opaque red.
  std::vector<std::uint8_t> row(std::size_t(w) * 4);
  for (int x = 0; x < w; ++x) {
    row[x * 4] = 0, row[x * 4 + 1] = 0, row[x * 4 + 2] = 255, row[x * 4 + 3] = 255;
  }
  for (int y = 0; y < h; ++y) f.Append(row);
  // Closed before the path is handed out, since the printing code opens the file by name and may
  // delete it.
  f.Close();
  return path;
}

struct TSimPrintCase : TReportsFixture {
  QPrinter Printer{QPrinter::HighResolution};
  // Folder belongs to the base class, which is constructed first, so it can be used here.
  std::string Pdf = Folder + "/out.pdf";
  TSimPrintCase(int dpi) {
    Dm.Settings.SettingsFolder = Folder + "/";
    Printer.setResolution(dpi);
    Printer.setPageSize(QPageSize(QPageSize::A4));
    // Without margins, positions in the PDF are counted from the sheet's corner and need no
    // offset.
    Printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    TPrintService::Instance().PrintToFileName = Pdf;
  }
  // A test that prints nothing may leave the name pending; clearing it keeps the next print in the
  // process from going to this file.
  ~TSimPrintCase() { TPrintService::Instance().PrintToFileName.clear(); }
  int Pages() {
    const std::string info = RunTool("pdfinfo " + ShellQuoted(Pdf));
    const auto at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
  }
  std::string PageText(int page) {
    return RunTool("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " " + ShellQuoted(Pdf) + " -");
  }
  // Renders one page into the test's folder and keeps a copy among the artifacts. Errors of the
  // copy go into ec and are ignored, so they can't fail a test; if no picture was rendered the
  // returned image is null.
  QImage PageImage(int page, int dpi, const std::string& name) {
    const std::string base = Folder + "/" + name;
    RunTool("pdftoppm -png -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " + std::to_string(page) +
            " -singlefile " + ShellQuoted(Pdf) + " " + ShellQuoted(base));
    std::error_code ec;
    std::filesystem::create_directories(WEAVE_ARTIFACT_DIR, ec);
    std::filesystem::copy_file(base + ".png", std::string(WEAVE_ARTIFACT_DIR) + "/simulation-" + name + ".png",
                               std::filesystem::copy_options::overwrite_existing, ec);
    return QImage(QString::fromStdString(base + ".png"));
  }
};

// Bounding box of the strongly red pixels.
QRect SimPrintRedBox(const QImage& image) {
  // A default QRect is empty and uniting it with another gives that other, so the box grows from
  // the first red pixel and stays empty when there is none.
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // The limits leave room for slightly altered colours but drop the pale pixels where an edge
      // blends into the paper.
      if (c.red() > 200 && c.green() < 60 && c.blue() < 60) box |= QRect(x, y, 1, 1);
    }
  return box;
}

}  // namespace

TEST(SimulationPrint, PageWithFooterPrintsThePictureAtThePrintAreaAndDeletesTheFile) {
  REQUIRE_POPPLER();
  TSimPrintCase c(300);
  const std::string file = SimPrintUiFile(c.Folder, 100, 50);
  // Left, top, right and bottom in millimetres: 50 wide and 25 high.
  SimulationPrintArea() = {20, 20, 70, 45};
  TSimulationPrinter(c.Dm, c.Printer).PrintSimulationFile(file);
  SimulationPrintArea() = {};
  EXPECT_FALSE(std::filesystem::exists(file));
  ASSERT_EQ(c.Pages(), 1);
  EXPECT_NE(c.PageText(1).find("Simulation made with ZA-Zavuv Summit"), std::string::npos);
  const QRect box = SimPrintRedBox(c.PageImage(1, 300, "footer-page"));
  // 50 x 25 mm from (20, 20) mm, at 300 dpi.
  EXPECT_NEAR(box.left(), 236, 1);
  // 20 mm x 300 / 25.4 is 236 pixels; in the same way 50 mm gives 591 and 25 mm gives 295.
  EXPECT_NEAR(box.top(), 236, 1);
  EXPECT_NEAR(box.width(), 591, 1);
  EXPECT_NEAR(box.height(), 295, 1);
}

// The pictures embedded in the PDF, "width x height", as pdfimages lists them.
std::vector<std::string> SimPrintEmbeddedSizes(TSimPrintCase& c) {
  std::vector<std::string> sizes;
  std::istringstream list(RunTool("pdfimages -list " + ShellQuoted(c.Pdf)));
  std::string line;
  for (int n = 0; std::getline(list, line); ++n) {
    if (n < 2) continue;  // the heading and its rule
    std::istringstream fields(line);
    std::string page, num, type, width, height;
    // A line counts only if all five fields can be read, which drops blank lines.
    if (fields >> page >> num >> type >> width >> height) sizes.push_back(width + " x " + height);
  }
  return sizes;
}

TEST(SimulationPrint, KitReductionFollowsWindowsReductionPrinterCompressionAndItsRate) {
  REQUIRE_POPPLER();
  // The kit prints the 100 x 50 picture at the printer's resolution (50 x 25 mm
  // at 150 dpi: 295 x 148 pixels), or that divided by its reduction.
  struct {
    const char* settings;
    // The expected size is the full one divided by the rate, a part of a pixel counting as a whole
    // one: 295 / 4 = 73.75 gives 74, and 148 / 3 = 49.3 gives 50.
    const char* embedded;
  } cases[] = {
      {"", "295 x 148"},
      {"Printer Compression=True\nCompression Rate=4\n", "74 x 37"},
      {"Printer Compression=True\nCompression Rate=3\n", "99 x 50"},
      {"Printer Compression=False\nCompression Rate=4\n", "295 x 148"},
      // The driver reduces: the kit's factors are 1, whatever the rate.
      {"Windows Reduction=True\nPrinter Compression=True\nCompression Rate=4\n", "295 x 148"},
      {"Desactivate optimizations=True\nPrinter Compression=True\nCompression Rate=4\n", "295 x 148"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.settings);
    TSimPrintCase c(150);
    // Written before the printer object exists, into the settings folder the fixture has set, so
    // the settings are there however early they are read.
    ASSERT_TRUE(WriteFileAtomic(c.Folder + "/Vexa.ini", "[Printer Settings]\n" + std::string(k.settings)));
    // Made anew for each case, because PrintSimulationFile deletes the file it prints.
    const std::string file = SimPrintUiFile(c.Folder, 100, 50);
    SimulationPrintArea() = {20, 20, 70, 45};
    TSimulationPrinter(c.Dm, c.Printer).PrintSimulationFile(file);
    SimulationPrintArea() = {};
    ASSERT_EQ(c.Pages(), 1);
    const auto sizes = SimPrintEmbeddedSizes(c);
    ASSERT_FALSE(sizes.empty());
    for (const auto& size : sizes) EXPECT_EQ(size, k.embedded);
    // Reduced or not, the picture fills the same place on the sheet.
    const QRect box = SimPrintRedBox(c.PageImage(1, 150, "reduction"));
    EXPECT_NEAR(box.width(), 295, 2);
    EXPECT_NEAR(box.height(), 148, 2);
  }
}

TEST(SimulationPrint, ThePrinterPictureIsHalvedWhenThePrinterCompresses) {
  REQUIRE_POPPLER();
  for (bool compress : {false, true}) {
    TSimPrintCase c(72);
    ASSERT_TRUE(WriteFileAtomic(c.Folder + "/Vexa.ini", std::string("[Printer Settings]\nPrinter Compression=") +
                                                          (compress ? "True" : "False") + "\nCompression Rate=5\n"));
    TDibImage image;
    ASSERT_TRUE(CreateDib32(image, 60, 40));
    // The size is in inches. The picture is embedded with its own 60 x 40 pixels, not resampled to
    // the 72 x 36 of the paper, and compression halves it even though the rate says 5.
    EXPECT_EQ(TSimulationPrinter(c.Dm, c.Printer).PrintSimulationDib(image, 1.0, 0.5), 1);
    const auto sizes = SimPrintEmbeddedSizes(c);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0], compress ? "30 x 20" : "60 x 40");
  }
}

// No poppler check is needed: the test runs no tool and only looks at whether the PDF exists.
TEST(SimulationPrint, MissingPictureFileIsReportedAndNoDocumentMade) {
  TSimPrintCase c(72);
  TSimulationPrinter p(c.Dm, c.Printer);
  p.PrintSimulationFile(c.Folder + "/none.bmp");
  c.Ui.Answers = {TAnswer::Yes, TAnswer::Yes};
  EXPECT_EQ(p.PrintSimulationMultiPage(c.Folder + "/none.bmp", 5, 5), 0);
  EXPECT_EQ(c.Ui.Messages.size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(c.Pdf));
}

TEST(SimulationPrint, MultiPageNumbersSheetsRowByRowEachWithItsTile) {
  REQUIRE_POPPLER();
  TSimPrintCase c(72);
  c.D().FabricFileName = "twill.zqf";
  const TPrintPageMetrics m = PrintPageMetrics(c.Printer);
  ASSERT_GT(m.UsableWidth, 0);
  const std::string file = SimPrintUiFile(c.Folder, 300, 200);
  // 2.5 pages wide and 1.5 high: 3 columns, 2 rows.
  const double wi = 2.5 * m.UsableWidth / m.DpiX, hi = 1.5 * m.UsableHeight / m.DpiY;
  // The first answer declines centring and the second lets the print go on.
  c.Ui.Answers = {TAnswer::No, TAnswer::Yes};
  EXPECT_EQ(TSimulationPrinter(c.Dm, c.Printer).PrintSimulationMultiPage(file, wi, hi), 6);
  ASSERT_EQ(c.Pages(), 6);
  // Column first, then row, both counted from 1: sheet 2 is the second column of the first row.
  const char* captions[] = {"1 : 1", "2 : 1", "3 : 1", "1 : 2", "2 : 2", "3 : 2"};
  for (int p = 1; p <= 6; ++p) {
    const std::string text = c.PageText(p);
    EXPECT_NE(text.find(std::string("twill.zqf ") + captions[p - 1]), std::string::npos) << p << ": " << text;
    const QRect box = SimPrintRedBox(c.PageImage(p, 36, "multi-" + std::to_string(p)));
    EXPECT_FALSE(box.isEmpty()) << "sheet " << p << " has no tile";
  }
  // Not centred: the third column holds half a page of picture.
  const QImage third = c.PageImage(3, 36, "multi-3");
  // Two full columns use up 2 of the 2.5 pages, which leaves half a page for the third.
  EXPECT_NEAR(SimPrintRedBox(third).width(), third.width() / 2, 2);
}

TEST(SimulationPrint, OnePageWidePictureGivesOneSheetAndNoStopsThePrint) {
  REQUIRE_POPPLER();
  TSimPrintCase c(72);
  const TPrintPageMetrics m = PrintPageMetrics(c.Printer);
  const std::string file = SimPrintUiFile(c.Folder, 60, 80);
  c.Ui.Answers = {TAnswer::Yes, TAnswer::No};
  // Refused at the second question, so no sheet is printed. The same file is printed again below,
  // which requires that the refusal leaves it on disk.
  EXPECT_EQ(TSimulationPrinter(c.Dm, c.Printer).PrintSimulationMultiPage(file, 1.0 * m.UsableWidth / m.DpiX,
                                                                          1.0 * m.UsableHeight / m.DpiY), 0);
  // A refused print must not leave a document open, or the next one could not start.
  EXPECT_FALSE(TSimulationPrinter::Printing());
  // Set again so that the second print doesn't depend on whether the refused one used the name up.
  TPrintService::Instance().PrintToFileName = c.Pdf;
  c.Ui.Answers = {TAnswer::Yes, TAnswer::Yes};
  // Exactly one usable page in each direction: rounding must not spill the picture onto a second
  // sheet.
  EXPECT_EQ(TSimulationPrinter(c.Dm, c.Printer).PrintSimulationMultiPage(file, 1.0 * m.UsableWidth / m.DpiX,
                                                                          1.0 * m.UsableHeight / m.DpiY), 1);
  EXPECT_EQ(c.Pages(), 1);
  const std::string info = RunTool("pdfinfo " + ShellQuoted(c.Pdf));
  EXPECT_NE(info.find("pts (A4)"), std::string::npos) << info;
}

TEST(SimulationPrint, PictureTwiceThePagePrintsAllItsSheets) {
  REQUIRE_POPPLER();
  TSimPrintCase c(72);
  const TPrintPageMetrics m = PrintPageMetrics(c.Printer);
  TDibImage image;
  ASSERT_TRUE(image.CreateDib(100, 100, 32));
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      // Four bytes per pixel at 32 bits, in the same blue, green, red, alpha order as in the strip
      // file.
      std::uint8_t* p = image.GetScanLine(y) + x * 4;
      p[0] = 0, p[1] = 0, p[2] = 255, p[3] = 255;
    }
  EXPECT_EQ(TSimulationPrinter(c.Dm, c.Printer).PrintSimulationDib(image, 2.0 * m.UsableWidth / m.DpiX,
                                                                    1.0 * m.UsableHeight / m.DpiY), 2);
  EXPECT_EQ(c.Pages(), 2);
  for (int p = 1; p <= 2; ++p) EXPECT_FALSE(SimPrintRedBox(c.PageImage(p, 36, "dib-" + std::to_string(p))).isEmpty());
}

TEST(SimulationPrint, SheetLeavesTheDocumentOpenForTheCallerAndWrapsManyYarns) {
  REQUIRE_POPPLER();
  TSimPrintCase c(72);
  c.D().FabricFileName = "plain.zqf";
  c.D().WarpColourCount = 12;
  // Here red is the low byte, so 0x0000FF gives the red chips that are measured below.
  for (int i = 0; i < 12; ++i) c.D().ColourwayWarpColours[0][i] = 0x0000FF;
  TSimulationPrinter p(c.Dm, c.Printer);
  TDibRect rect;
  ASSERT_TRUE(p.PrintSimulationSheet(rect, true, 2, 2));
  EXPECT_TRUE(TSimulationPrinter::Printing());
  // The 2 inches asked for make 144 pixels at 72 dpi.
  EXPECT_EQ(rect.Width(), 144);
  EXPECT_EQ(rect.Height(), 144);
  ASSERT_NE(p.SheetPainter(), nullptr);
  TDibRect second;
  // Printing is known to the class, not to one object, so another printer object is refused while
  // this sheet is open.
  EXPECT_FALSE(TSimulationPrinter(c.Dm, c.Printer).PrintSimulationSheet(second, true, 1, 1));
  // Ends the document the sheet left open; the PDF can be read only after this.
  p.EndSheet();
  EXPECT_FALSE(TSimulationPrinter::Printing());
  ASSERT_EQ(c.Pages(), 1);
  EXPECT_NE(c.PageText(1).find("plain.zqf"), std::string::npos);
  // Yarns nine to twelve lie on a second line of chips, below the first.
  const QImage page = c.PageImage(1, 72, "sheet");
  // The test paints nothing into rect, so the chips are the only red on the page.
  const QRect chips = SimPrintRedBox(page);
  // A chip is 0.3 inch, 21.6 rounded to 22 pixels. One line of chips would be about 22 high, so
  // more than 44 means a second line with a gap between.
  const int chip = static_cast<int>(std::nearbyint(0.3 * 72));
  EXPECT_GT(chips.height(), 2 * chip);
}
