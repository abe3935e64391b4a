/*
 * Runs fabric reports that hold 2D and 3D simulation objects and judges the result by colour, size
 * and file rather than by exact pixels. A fixture sets a red warp, a blue weft and a two-object
 * template. Its report run yields a prepared report whose 3D item carries both preview pixels and
 * a print file on disk. Tests then print or export that report to PDF, rasterise the first page
 * with pdftoppm and compare colours with a tolerance. The print file lives only as long as the
 * preview window, so printing has to come before closing it. The last two tests skip the report
 * run and fill a single object directly.
 */
#include "reports/SimulationReportObjects.h"

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

#include "../../support/EnglishTexts.h"
#include "ReportUiFixture.h"
#include "document/BitmapStripFile.h"
#include "platform/Files.h"
#include "reports/ui/CustPreviewF.h"
#include "reports/ui/ReportPainter.h"

namespace {

// A solid Lab yarn picture (L, a, b in bytes 0 to 2), as the yarn files hold them.
std::shared_ptr<TDibImage> SimObjectsYarnPicture(std::uint8_t l, std::uint8_t a, std::uint8_t b) {
  auto p = std::make_shared<TDibImage>();
  EXPECT_TRUE(CreateDib32(*p, 40, 10));
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 40; ++x) {
      std::uint8_t* px = p->GetScanLine(y) + x * 4;
      px[0] = l, px[1] = a, px[2] = b, px[3] = 255;
    }
  return p;
}

// Mean colour of a box of an image.
QColor SimObjectsMean(const QImage& image, QRect box) {
  // QRect's bottom and right are inclusive, so the <= loops cover exactly the box's height and
  // width. An empty box leaves n at 0 and gives an invalid QColor instead of dividing by zero.
  double r = 0, g = 0, b = 0;
  int n = 0;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      r += c.red(), g += c.green(), b += c.blue(), ++n;
    }
  return n ? QColor(int(r / n), int(g / n), int(b / n)) : QColor();
}

QColor SimObjectsMean(const TDisplayPixels& px) {
  double r = 0, g = 0, b = 0;
  const std::size_t n = std::size_t(px.Width) * px.Height;
  // Pixels are four bytes apart with red first; the alpha byte is skipped and does not weight the
  // mean.
  for (std::size_t i = 0; i < n; ++i) r += px.Rgba[i * 4], g += px.Rgba[i * 4 + 1], b += px.Rgba[i * 4 + 2];
  return n ? QColor(int(r / n), int(g / n), int(b / n)) : QColor();
}

bool SimObjectsNear(QColor a, QColor b, int tolerance) {
  // Each channel must lie within the tolerance on its own, so a large error in one is not averaged
  // away by the others. Alpha is not compared.
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

// With -singlefile the tool writes base.png with no page number added, which is the name read back
// here. Copying to the artifact folder reports into ec and is ignored, so a failed copy does not
// fail a test. A failed rasterising shows up as a null image, or as a black or invalid pixel, in
// the caller's checks.
QImage SimObjectsPage(const std::string& pdf, int dpi, const std::string& base, const std::string& artifact) {
  RunTool("pdftoppm -png -r " + std::to_string(dpi) + " -f 1 -l 1 -singlefile " + ShellQuoted(pdf) + " " + ShellQuoted(base));
  std::error_code ec;
  std::filesystem::create_directories(WEAVE_ARTIFACT_DIR, ec);
  std::filesystem::copy_file(base + ".png", std::string(WEAVE_ARTIFACT_DIR) + "/" + artifact + ".png",
                             std::filesystem::copy_options::overwrite_existing, ec);
  return QImage(QString::fromStdString(base + ".png"));
}

struct TSimObjectsCase : TReportUiCase {
  TSimObjectsCase() {
    for (int c = 0; c < 4; ++c) {
      for (int s = 0; s < 2; ++s) {
        // The low byte is red here, so 0x0000FF is red and 0xFF0000 below is blue. All four
        // colourways get the same colours and yarns, so the choice of colourway does not alter the
        // expected picture.
        D().ColourwayWarpColours[c][s] = 0x0000FF;  // red
        D().WarpYarnParams[c][s].Picture = SimObjectsYarnPicture(120, 200, 170);
        D().WarpYarnParams[c][s].Density = 1;
      }
      D().ColourwayWeftColours[c][0] = 0xFF0000;  // blue
      D().WeftYarnParams[c][0].Picture = SimObjectsYarnPicture(120, 200, 170);
      D().WeftYarnParams[c][0].Density = 1;
    }
    // The 2D object spans x 0 to 300 and the 3D one 320 to 620, both 200 high. The tests that
    // sample page pixels derive their boxes from these numbers, so change them together.
    const std::string path = Folder + "Simulations.vrt";
    EXPECT_TRUE(WriteFileAtomic(
        path, "<?xml version=\"1.0\"?><report version=\"1\"><page>"
              "<band kind=\"MasterData\" dataset=\"Article\" height=\"400\" newpage=\"1\">"
              "<simulation2d x=\"0\" y=\"0\" w=\"300\" h=\"200\" Contrast=\"0\"/>"
              "<simulation3d x=\"320\" y=\"0\" w=\"300\" h=\"200\" BackSide=\"1\"/>"
              "</band></page></report>"));
    // Stands in for the sheet dialog. The path is captured by value because the lambda is called
    // after this constructor has returned.
    FrontEnd.Chooser = [path](TReportRun&) { return std::optional<TSheetChoice>(TSheetChoice{path, {true, false, false, false}}); };
    InstallSimulationReportFill(Run, Dm);
  }
  // Reads the weave pick by pick into a flat list, so two snapshots can be compared with one
  // equality check. An inverted weave would differ at every point.
  std::vector<std::uint8_t> Weave() {
    std::vector<std::uint8_t> w;
    for (int p = 0; p < 64; ++p)
      for (int e = 0; e < 64; ++e) w.push_back(D().WeavePoint(e, p));
    return w;
  }
};

}  // namespace

TEST(SimulationReportObjects, TechnicalSheetPrintsTheSimulationFromItsFileAndLeavesTheDocumentAlone) {
  REQUIRE_POPPLER();
  TSimObjectsCase f;
  f.Dm.SaveWithoutSimulationPreview = true;
  f.Run.RunFabricReport(ReportPreview);
  ASSERT_NE(f.FrontEnd.Preview(), nullptr) << (f.Ui.Messages.empty() ? "" : f.Ui.Messages[0]);
  // The report is copied because the preview is closed further down while its items are still
  // used; the pointer below aims into this copy.
  const TPreparedReport report = f.FrontEnd.Preview()->Report();
  const TDisplayItem* simulation = nullptr;
  for (const auto& item : report.Pages.at(0).Items)
    if (item.PrintFile) simulation = &item;
  ASSERT_NE(simulation, nullptr) << "the 3D object rendered no picture";
  ASSERT_TRUE(simulation->Image);
  ASSERT_TRUE(FileExists(simulation->PrintFile->FileName));
  const QColor preview = SimObjectsMean(*simulation->Image);
  const std::string pdf = f.Folder + "printed.pdf";
  // Printing needs the high-resolution file, which is gone once the preview closes, so these two
  // steps cannot be swapped.
  ASSERT_TRUE(f.FrontEnd.Print(report, pdf));
  f.FrontEnd.Preview()->close();
  EXPECT_FALSE(FileExists(simulation->PrintFile->FileName)) << "the run's file goes with the preview";

  // The sheet's own values settle in the first run; a second one, with the
  // back side rendered from the run's copy of the weave, saves the same bytes.
  ASSERT_TRUE(f.Dm.SaveFabricFile(f.Folder + "first.zqf"));
  f.Run.RunFabricReport(ReportPreview);
  ASSERT_NE(f.FrontEnd.Preview(), nullptr);
  f.FrontEnd.Preview()->close();
  ASSERT_TRUE(f.Dm.SaveFabricFile(f.Folder + "second.zqf"));
  EXPECT_EQ(ReadFileBytes(f.Folder + "second.zqf"), ReadFileBytes(f.Folder + "first.zqf"));

  const QImage page = SimObjectsPage(pdf, 96, f.Folder + "printed", "simulation-objects-printed");
  ASSERT_FALSE(page.isNull());
  // The 3D object's box: 320 units right of the 2D one, page margin 10 mm.
  const QRect box(38 + 320 + 10, 38 + 10, 280, 180);
  const QColor printed = SimObjectsMean(page, box);
  EXPECT_TRUE(SimObjectsNear(printed, preview, 16)) << printed.name().toStdString() << " " << preview.name().toStdString();
  // Guards the comparison above: a blank preview and a blank print would match each other too.
  EXPECT_FALSE(SimObjectsNear(printed, Qt::white, 40)) << printed.name().toStdString();
}

TEST(SimulationReportObjects, PrintTakesTheHighResolutionFileByThePrintSettings) {
  REQUIRE_POPPLER();
  TReportUiCase f;
  // The preview's pixels are blue, the file is green.
  const std::string file = f.Folder + "simulation.bmp";
  {
    // The strip is closed at the end of this block, before any print opens the file. Green sits in
    // byte 1, the middle of the three colour bytes, so the test does not depend on whether red or
    // blue comes first.
    TBitmapStripFile strip;
    strip.Create(file, 200, 120, 32);
    std::vector<std::uint8_t> row(200 * 4);
    for (int x = 0; x < 200; ++x) row[x * 4] = 0, row[x * 4 + 1] = 255, row[x * 4 + 2] = 0, row[x * 4 + 3] = 255;
    for (int y = 0; y < 120; ++y) strip.Append(row);
    strip.Close();
  }
  auto blue = std::make_shared<TDisplayPixels>();
  blue->Width = 2, blue->Height = 2, blue->Rgba = {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255};
  // 50 x 30 mm at 10 mm from the top-left corner.
  auto page = [&](const std::string& name) {
    // The item's position and size are in tenths of a millimetre: 100 is 10 mm and 500 by 300 is
    // 50 by 30 mm.
    TDisplayPage p;
    TDisplayItem item = DisplayImage(100, 100, 500, 300, blue);
    auto print = std::make_shared<TDisplayPrintFile>();
    print->FileName = name;
    print->UseBackground = true;
    // Read with red in the high byte, the reverse of the colourway colours: the print with a
    // missing file expects red from this value.
    print->Background = 0xFF0000;
    item.PrintFile = print;
    p.Items.push_back(item);
    return TPreparedReport{"simulation", {p}};
  };
  struct {
    const char* settings;
    QColor colour;
    const char* message;
  } cases[] = {
      {"", Qt::green, nullptr},  // in bands, the default
      {"Resample Print outputs=True\n", Qt::green, nullptr},
      {"Reduce memory needs=False\nResample Print outputs=True\n", Qt::green, nullptr},
      {"Reduce memory needs=False\n", Qt::green, nullptr},
  };
  int k = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    // The file is written whole for each case, so a setting from the previous case does not carry
    // over.
    ASSERT_TRUE(WriteFileAtomic(f.Folder + "Vexa.ini", std::string("[Printer Settings]\n") + c.settings));
    const std::string pdf = f.Folder + "print" + std::to_string(k) + ".pdf";
    ASSERT_TRUE(f.FrontEnd.Print(page(file), pdf));
    const QImage image = SimObjectsPage(pdf, 300, f.Folder + "print" + std::to_string(k), "simulation-print-" + std::to_string(k));
    ++k;
    ASSERT_FALSE(image.isNull());
    // 10 mm is 118.1 pixels at 300 dpi, 60 mm 708.7 and 40 mm 472.4.
    EXPECT_TRUE(SimObjectsNear(image.pixelColor(120, 120), c.colour, 4));
    // This point and the one before lie two to three pixels inside opposite corners, and the next
    // two as far outside. A picture shifted or scaled by a few pixels fails, while rounding at the
    // edge passes.
    EXPECT_TRUE(SimObjectsNear(image.pixelColor(706, 470), c.colour, 4));
    EXPECT_TRUE(SimObjectsNear(image.pixelColor(116, 116), Qt::white, 4));
    EXPECT_TRUE(SimObjectsNear(image.pixelColor(711, 475), Qt::white, 4));
  }
  EXPECT_TRUE(f.Ui.Messages.empty()) << f.Ui.Messages[0];

  // The export shows the preview; a print without its file, the background.
  const std::string exported = f.Folder + "export.pdf";
  ASSERT_TRUE(WriteReportPdf(page(file), exported));
  // Pixel (400, 300) at 300 dpi is about 34 mm across and 25 mm down, well inside the picture. The
  // file exists here, so blue shows that the export does not take it.
  EXPECT_TRUE(SimObjectsNear(SimObjectsPage(exported, 300, f.Folder + "export", "simulation-export").pixelColor(400, 300), Qt::blue, 4));
  const std::string missing = f.Folder + "missing.pdf";
  // A missing file does not fail the print: it still returns true, paints the background and
  // leaves one message.
  ASSERT_TRUE(f.FrontEnd.Print(page(f.Folder + "gone.bmp"), missing));
  EXPECT_TRUE(SimObjectsNear(SimObjectsPage(missing, 300, f.Folder + "missing", "simulation-missing").pixelColor(400, 300), Qt::red, 4));
  ASSERT_EQ(f.Ui.Messages.size(), 1u);
  EXPECT_EQ(f.Ui.Messages[0], "Fichier Haute Résolution non trouvé");
}

TEST(SimulationReportObjects, TechnicalSheetShowsTheDrawdownAndLeavesTheWeaveAlone) {
  REQUIRE_POPPLER();
  TSimObjectsCase f;
  // The fills recompose the weave from the lifting plan, as any render does;
  // what the back side must not do is leave it inverted.
  f.Dm.ComposeWeaveMatrix();
  // The snapshot must follow the composing call; taken earlier, it could differ from the weave
  // after the run for reasons unrelated to the back side.
  const auto weaveBefore = f.Weave();
  f.Run.RunFabricReport(ReportPreview);
  ASSERT_NE(f.FrontEnd.Preview(), nullptr) << (f.Ui.Messages.empty() ? "" : f.Ui.Messages[0]);
  const TPreparedReport report = f.FrontEnd.Preview()->Report();
  const std::string pdf = f.Folder + "simulations.pdf";
  ASSERT_TRUE(WriteReportPdf(report, pdf));
  f.FrontEnd.Preview()->close();
  EXPECT_EQ(f.Weave(), weaveBefore);
  RunTool("pdftoppm -png -r 96 -f 1 -l 1 -singlefile " + ShellQuoted(pdf) + " " + ShellQuoted(f.Folder + "page1"));
  const QImage page(QString::fromStdString(f.Folder + "page1.png"));
  ASSERT_FALSE(page.isNull());
  std::error_code ec;
  std::filesystem::create_directories(WEAVE_ARTIFACT_DIR, ec);
  page.save(QString::fromStdString(std::string(WEAVE_ARTIFACT_DIR) + "/simulation-objects-page1.png"));
  // The drawdown's twill in the first object's box (page margin 10 mm): the
  // red warp and the blue weft each over a good share of it, blended where
  // they meet at this resolution.
  int warp = 0, weft = 0;
  for (int y = 40; y < 40 + 200; ++y)
    for (int x = 40; x < 40 + 300; ++x) {
      const QColor c = page.pixelColor(x, y);
      // Light pixels are dropped first, then a pixel counts only if red and blue differ by more
      // than 20. For example (200, 10, 40) is warp, while a blend such as (120, 10, 110) counts
      // for neither.
      if (c.green() >= 80) continue;
      if (c.red() > c.blue() + 20) ++warp;
      if (c.blue() > c.red() + 20) ++weft;
    }
  // A tenth of the box is 6000 of its 60000 pixels.
  EXPECT_GT(warp, 300 * 200 / 10);
  EXPECT_GT(weft, 300 * 200 / 10);
}

TEST(SimulationReportObjects, ShippedTechnicalSheetShowsBothSimulationsOnTheColourwaysPage) {
  // Declared before the fixture, so it is in place while the fixture is built and is destroyed
  // after it.
  TEnglishTexts english;
  REQUIRE_POPPLER();
  TSimObjectsCase f;
  f.ChooseShipped("Fiche technique.vrt", {false, false, true, false});
  f.Run.RunFabricReport(ReportPreview);
  ASSERT_NE(f.FrontEnd.Preview(), nullptr) << (f.Ui.Messages.empty() ? "" : f.Ui.Messages[0]);
  const TPreparedReport report = f.FrontEnd.Preview()->Report();
  ASSERT_EQ(report.Pages.size(), 1u);
  int simulations = 0, pictures = 0;
  for (const auto& item : report.Pages[0].Items) {
    // Each comparison adds 0 or 1. Items with a print file are also counted as pictures if they
    // hold an image, so the two totals overlap.
    simulations += item.PrintFile != nullptr;
    pictures += item.Kind == TDisplayKind::Image && item.Image;
  }
  EXPECT_EQ(simulations, 1);
  EXPECT_GE(pictures, 2) << "the 3D and the 2D simulation";
  const std::string pdf = f.Folder + "sheet.pdf";
  ASSERT_TRUE(f.FrontEnd.Print(report, pdf));
  f.FrontEnd.Preview()->close();
  const std::string info = RunTool("pdfinfo " + ShellQuoted(pdf));
  const auto at = info.find("Pages:");
  ASSERT_NE(at, std::string::npos) << info;
  // Six is the length of "Pages:", and atoi skips the blanks that follow. The assertion before it
  // keeps a failed search from being used as an offset.
  EXPECT_EQ(std::atoi(info.c_str() + at + 6), 1) << "the simulations fit the colourway's page";
  EXPECT_FALSE(SimObjectsPage(pdf, 100, f.Folder + "sheet", "simulation-technical-sheet").isNull());
  // Without a printer profile the colour conversion says so; nothing else is shown.
  for (const auto& m : f.Ui.Messages) EXPECT_EQ(m, "Profile to Profile conversion Failed");
}

TEST(SimulationReportObjects, ThreeDPictureIsRenderedAtThePrinterResolutionAndTheObjectsScale) {
  TSimObjectsCase f;
  RegisterSimulationReportObjects();
  struct {
    double scale, designZoom;
    int printerResolution;
    bool removeScissors;
    // The expected width grows with the resolution and shrinks with scale times zoom: 600 / (100 x
    // 1) is the reference, 300 / 100 and 600 / 200 give half, 600 / (100 x 0.5) gives double. The
    // first row has to stay the reference, since its width becomes baseWidth.
    double widthRatio;  // of the file, to the first case
  } cases[] = {
      {100, 1, 600, false, 1},
      {100, 1, 300, true, 0.5},
      {200, 1, 600, false, 0.5},
      {100, 0.5, 600, false, 2},
  };
  int baseWidth = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.scale) + " " + std::to_string(c.designZoom) + " " + std::to_string(c.printerResolution));
    f.Dm.Settings.PrinterResolution = c.printerResolution;
    f.Dm.Settings.ScissorCut = true;
    auto object = CreateReportObject("simulation3d");
    ASSERT_TRUE(object);
    auto& sim = dynamic_cast<TReportSimulation3D&>(*object);
    sim.Box = {0, 0, 189, 76};  // 50 x 20 mm
    sim.Scale = c.scale;
    sim.RemoveScisors = c.removeScissors;
    std::vector<std::string> files;
    FillSimulationReportObject(f.Dm, sim, files, c.designZoom);
    ASSERT_EQ(files.size(), 1u);
    TBitmapStripInfo info;
    ASSERT_TRUE(ReadBitmapStripInfo(sim.Filename, info));
    // No preview owns the file in this test, so it is removed by hand once its header has been
    // read.
    std::remove(sim.Filename.c_str());
    if (!baseWidth) baseWidth = info.Width;
    // Two pixels are allowed for rounding the width to whole pixels.
    EXPECT_NEAR(info.Width, baseWidth * c.widthRatio, 2);
    EXPECT_TRUE(f.Dm.Settings.ScissorCut) << "the setting comes back";
    EXPECT_EQ(f.Dm.Settings.PrinterResolution, c.printerResolution);
  }
}

TEST(SimulationReportObjects, NeedleLoomSheetSizesTheObjectToTheSimulationWithoutShrinkingItEachFill) {
  TSimObjectsCase f;
  f.Dm.Settings.NeedleLoomMode = true;
  f.Dm.Settings.PrinterResolution = 200;
  auto object = CreateReportObject("simulation3d");
  ASSERT_TRUE(object);
  object->Box = {0, 0, 189, 76};  // 50 x 20 mm
  // The second fill starts from the box the first one left. Applying the same reduction again, 180
  // / 189, would bring the width to about 171, so a stable 180 shows that the size comes from the
  // simulation: 50 mm x 3.6, and 20 mm x 3.6 for the height.
  for (int fill = 0; fill < 2; ++fill) {
    std::vector<std::string> files;
    FillSimulationReportObject(f.Dm, *object, files);
    ASSERT_EQ(files.size(), 1u) << "fill " << fill;
    std::remove(files[0].c_str());
    // 3.6 units a simulated millimetre.
    EXPECT_EQ(object->Box.W, 180) << "fill " << fill;
    EXPECT_EQ(object->Box.H, 72) << "fill " << fill;
  }
}
