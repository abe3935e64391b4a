/*
 * Checks how a simulation picture reaches a printer page: the layout of resampled tiles, the split
 * into passes under a memory budget, banded resampling and the sheet grid of a multi-page print.
 * The file tests write a strip file whose pixels follow a known formula, print it onto a canvas
 * that paints into a bitmap, and compare the page pixel by pixel. The canvases also record draws,
 * scalings and fills, which tells the print paths apart. A TScopedScriptedUI set up before the
 * print call collects the messages.
 */
#include "reports/SimulationPrinting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "../document/DataModuleFixture.h"
#include "document/BitmapStripFile.h"
#include "platform/UserInterface.h"
#include "simulation/ThreadedResample.h"

namespace {

// Collects what is drawn into one picture of the page, for comparing.
class TSimPrintRecordingCanvas : public TPrintCanvas {
public:
  TSimPrintRecordingCanvas(int w, int h) { Page.CreateDib(w, h, 32); }
  // Pixels off the page are skipped one by one, since copying them would write outside the bitmap.
  // Draws goes up even when nothing lands on the page.
  void DrawImage32(const TDibImage& image, int x, int y) override {
    ++Draws;
    for (int r = 0; r < image.GetHeight(); ++r)
      if (y + r >= 0 && y + r < Page.GetHeight())
        for (int c = 0; c < image.GetWidth(); ++c)
          if (x + c >= 0 && x + c < Page.GetWidth())
            std::memcpy(Page.GetScanLine(y + r) + (x + c) * 4, image.GetScanLine(r) + c * 4, 4);
  }
  TDibImage Page;
  int Draws = 0;
};

// Also counts the printer's own scalings and the solid fills.
class TSimPrintStretchCanvas : public TSimPrintRecordingCanvas {
public:
  using TSimPrintRecordingCanvas::TSimPrintRecordingCanvas;
  void StretchImage32(const TDibImage& image, TDibRect destination) override {
    Stretches.push_back(destination);
    TPrintCanvas::StretchImage32(image, destination);
  }
  void FillRect(TDibRect rect, std::uint32_t colour) override {
    Fills.push_back(rect);
    TPrintCanvas::FillRect(rect, colour);
  }
  std::vector<TDibRect> Stretches, Fills;
};

// Red steps by 7 per column and green by 5 per row, so neighbouring pixels differ. From x = 37 the
// red product passes 255, but its carry falls into the alpha byte, which is already FF: x = 39
// gives 273 and leaves red 17.
std::uint32_t SimPrintPixel(int x, int y) { return 0xFF000000u | std::uint32_t(x * 7) << 16 | std::uint32_t(y * 5) << 8 | 0x33; }

// A strip file whose pixel (x, y), y from the top, is SimPrintPixel(x, y).
std::string SimPrintWriteFile(const std::string& folder, int w, int h) {
  const std::string path = folder + "/sim.bmp";
  TBitmapStripFile f;
  f.Create(path, w, h, 32);
  std::vector<std::uint8_t> row(std::size_t(w) * 4);
  // Rows are appended from the bottom up, the usual order of a BMP file, while y still counts from
  // the top of the picture.
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = SimPrintPixel(x, y);
      std::memcpy(row.data() + x * 4, &p, 4);
    }
    f.Append(row);
  }
  f.Close();
  return path;
}

std::uint32_t SimPrintAt(const TDibImage& image, int x, int y) {
  std::uint32_t p;
  std::memcpy(&p, image.GetScanLine(y) + x * 4, 4);
  return p;
}

}  // namespace

TEST(SimulationPrinting, TilesOfADestinationWiderThanTwoTilesEndWithANarrowColumn) {
  // The source is twice the size of the destination, so a 1024 tile reads 2048 source columns. The
  // third tile is 2500 - 2048 = 452 wide and reads 4096 to 5000.
  const auto tiles = ResampledTileLayout({0, 0, 2500, 1024}, 5000, 2048, 1024);
  ASSERT_EQ(tiles.size(), 3u);
  EXPECT_EQ(tiles[0].Destination, (TDibRect{0, 0, 1024, 1024}));
  EXPECT_EQ(tiles[1].Destination, (TDibRect{1024, 0, 2048, 1024}));
  EXPECT_EQ(tiles[2].Destination, (TDibRect{2048, 0, 2500, 1024}));
  EXPECT_EQ(tiles[1].Source, (TDibRect{2048, 0, 4096, 2048}));
  // The last column reads to the source's edge.
  EXPECT_EQ(tiles[2].Source.Right, 5000);
}

// A small simulation blown up to a page: the last, narrow tile covers less
// than half a source pixel, and still shows that pixel instead of black.
TEST(SimulationPrinting, ATileNarrowerThanHalfASourcePixelStillShowsThatPixel) {
  // Each source pixel covers 105 page pixels. The last tile starts at 2048, source position
  // 19.505, and spans 52 / 105, just under half a pixel; rounding both edges would give 20 to 20,
  // an empty source.
  const auto tiles = ResampledTileLayout({0, 0, 2100, 2100}, 20, 20, 1024);
  ASSERT_EQ(tiles.size(), 9u);
  for (const auto& t : tiles) {
    EXPECT_LT(t.Source.Left, t.Source.Right);
    EXPECT_LT(t.Source.Top, t.Source.Bottom);
  }
  EXPECT_EQ(tiles.back().Source, (TDibRect{19, 19, 20, 20}));
  TDibImage src;
  ASSERT_TRUE(src.CreateDib(20, 20, 32));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      // Columns of one colour each, so that no filter blends them down.
      const std::uint32_t p = SimPrintPixel(x, 0);
      std::memcpy(src.GetScanLine(y) + x * 4, &p, 4);
    }
  TSimPrintRecordingCanvas canvas(2100, 2100);
  for (bool hq : {false, true}) {
    TResamplePrintOptions o;
    o.VeryHighQuality = hq;
    ASSERT_TRUE(DrawBitmapInResampledTiles(canvas, src, {0, 0, 2100, 2100}, 1024, o));
    for (int y : {0, 1000, 2099}) EXPECT_EQ(SimPrintAt(canvas.Page, 2099, y), SimPrintPixel(19, 0)) << "hq " << hq << " row " << y;
  }
}

TEST(SimulationPrinting, PassesNeverHoldMoreThanTheBudget) {
  // A row of 6000 pixels takes 24000 bytes, so 100'000'000 bytes hold 4166 rows. 9001 rows need 3
  // passes of 9001 / 3 = 3000 rows, and the one left over is counted apart from Passes.
  struct {
    std::int64_t w, h;
    std::uint64_t budget;
    bool whole;
    std::int64_t passes, rows, leftover;
  } cases[] = {
      {1000, 1000, 100'000'000, true, 1, 1000, 0},
      {6000, 5000, 100'000'000, false, 2, 2500, 0},
      {6000, 9000, 100'000'000, false, 3, 3000, 0},
      {6000, 9001, 100'000'000, false, 3, 3000, 1},
      // Below one row: one row a pass rather than none.
      {6000, 10, 1000, false, 10, 1, 0},
  };
  for (const auto& c : cases) {
    const TPrintPassPlan p = PlanPrintPasses(c.w, c.h, c.budget);
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    EXPECT_EQ(p.Whole, c.whole);
    EXPECT_EQ(p.Passes, c.passes);
    EXPECT_EQ(p.RowsPerPass, c.rows);
    EXPECT_EQ(p.LeftoverRows, c.leftover);
    // The bound cannot hold when one row alone exceeds the budget, so the last case is left out.
    if (!p.Whole && c.budget >= std::uint64_t(c.w) * 4) { EXPECT_LE(std::uint64_t(p.RowsPerPass * c.w * 4), c.budget); }
  }
}

TEST(SimulationPrinting, BudgetTakesTheReserveFromTheFreeMemory) {
  // With the flag off, 100'000'000 comes back although 600'000'000 are free. With it on, the
  // reserve counts in millions of bytes: 400'000'000 - 128 x 1'000'000 = 272'000'000. A reserve of
  // 500 exceeds those 400'000'000 and is not taken off, and the last result is held to
  // 1'000'000'000.
  EXPECT_EQ(PrintMemoryBudget(false, 128, 600'000'000), 100'000'000u);
  EXPECT_EQ(PrintMemoryBudget(true, 128, 400'000'000), 272'000'000u);
  EXPECT_EQ(PrintMemoryBudget(true, 500, 400'000'000), 400'000'000u);
  EXPECT_EQ(PrintMemoryBudget(true, 0, 4'000'000'000), 1'000'000'000u);
}

TEST(SimulationPrinting, ReserveIsReadFromTheUserSettingsFolderOnly) {
  const std::string folder = FreshFolder("simprint-reserve");
  EXPECT_EQ(ReadPrintMemoryReserve(folder), 128);
  {
    std::FILE* f = std::fopen((folder + "/Zelmora.Ini").c_str(), "w");
    std::fputs("[Simulation]\r\nMemoire=300\r\n", f);
    std::fclose(f);
  }
  EXPECT_EQ(ReadPrintMemoryReserve(folder), 300);
  EXPECT_EQ(ReadPrintMemoryReserve(""), 128);
  std::filesystem::remove_all(folder);
}

TEST(SimulationPrinting, BandedResamplingMatchesTheSingleThreadedPixels) {
  TDibImage src;
  ASSERT_TRUE(src.CreateDib(37, 29, 32));
  for (int y = 0; y < 29; ++y)
    for (int x = 0; x < 37; ++x) {
      // The multiplication wraps in unsigned arithmetic and scrambles the colours, so a band that
      // reads from the wrong row shows up in the comparison.
      const std::uint32_t p = SimPrintPixel(x, y) ^ std::uint32_t(x * y * 2654435761u);
      std::memcpy(src.GetScanLine(y) + x * 4, &p, 4);
    }
  for (bool hq : {false, true}) {
    TDibImage single;
    single.CreateDib(90, 61, 32);
    ResampleBitmap32Threaded(src, single, {0, 0, 37, 29}, {0, 0, 90, 61}, hq, 1);
    // 61 rows do not divide evenly by 3 or 8, yet every band count must match the single-threaded
    // result bit for bit.
    for (int bands : {1, 3, 8}) {
      TDibImage banded;
      banded.CreateDib(90, 61, 32);
      ResampleBitmap32Banded(src, banded, {0, 0, 37, 29}, bands, hq, {0, 0, 90, 61});
      for (int y = 0; y < 61; ++y)
        ASSERT_EQ(std::memcmp(single.GetScanLine(y), banded.GetScanLine(y), 90 * 4), 0)
            << "bands " << bands << " hq " << hq << " row " << y;
    }
  }
}

TEST(SimulationPrinting, FilePrintedInPassesLandsRowForRowAsTheWholeFile) {
  TScopedScriptedUI ui;
  const std::string folder = FreshFolder("simprint-passes");
  const std::string file = SimPrintWriteFile(folder, 16, 12);
  // The second budget is 320 bytes, five rows of 64. By the arithmetic of PlanPrintPasses the 12
  // rows then go in three passes of 4 rows, 256 bytes each.
  for (std::uint64_t budget : {std::uint64_t(100'000'000), std::uint64_t(16 * 4 * 5)}) {
    TSimPrintRecordingCanvas canvas(16, 12);
    TPassPrintOptions o;
    o.Budget = budget;
    o.Bands = 3;
    const TPassPrintResult r = PrintBmpFileInPasses(file, {0, 0, 16, 12}, canvas, o);
    ASSERT_TRUE(r.Printed);
    EXPECT_LE(r.LargestPassBytes, budget);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 16; ++x)
        ASSERT_EQ(SimPrintAt(canvas.Page, x, y), SimPrintPixel(x, y)) << "budget " << budget << " at " << x << "," << y;
  }
  EXPECT_TRUE(ui.Messages.empty());
  std::filesystem::remove_all(folder);
}

TEST(SimulationPrinting, MissingOrTruncatedFileIsRefusedAndNothingDrawn) {
  TScopedScriptedUI ui;
  const std::string folder = FreshFolder("simprint-bad");
  const std::string file = SimPrintWriteFile(folder, 16, 12);
  // Keeps the 54 bytes of BMP headers and 5 of the 12 rows, so the header promises more than the
  // file holds.
  std::filesystem::resize_file(file, 54 + 16 * 4 * 5);
  for (const std::string& name : {file, folder + "/none.bmp"}) {
    TSimPrintRecordingCanvas canvas(16, 12);
    EXPECT_FALSE(PrintBmpFileInPasses(name, {0, 0, 16, 12}, canvas, {}).Printed);
    EXPECT_EQ(canvas.Draws, 0);
  }
  ASSERT_EQ(ui.Messages.size(), 2u);
  EXPECT_EQ(ui.Messages[0], "Cannot find the bitmap to print");
  std::filesystem::remove_all(folder);
}

TEST(SimulationPrinting, SimulationPictureTakesThePathOfThePrintSettings) {
  TScopedScriptedUI ui;
  const std::string folder = FreshFolder("simprint-picture");
  const std::string file = SimPrintWriteFile(folder, 40, 30);
  // 30 rows in bands of 7 make four full bands and one of 2, drawn at their own size with edges at
  // 5, 12, 19, 26, 33 and 35. With resampling on, the canvas is asked to scale nothing; with both
  // settings off it gets the whole picture in one call.
  struct {
    bool reduceMemory, resample;
    std::vector<TDibRect> stretches;  // the printer's own scalings
  } cases[] = {
      // Bands of 7 rows (1120 bytes), from the picture's top.
      {true, false, {{5, 5, 45, 12}, {5, 12, 45, 19}, {5, 19, 45, 26}, {5, 26, 45, 33}, {5, 33, 45, 35}}},
      {true, true, {}},
      {false, true, {}},
      {false, false, {{5, 5, 45, 35}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.reduceMemory ? "reduce" : "whole") + (c.resample ? " resampled" : ""));
    TSimPrintStretchCanvas canvas(50, 40);
    TSimulationPictureOptions o;
    o.ReduceMemory = c.reduceMemory;
    o.ResampleOutputs = c.resample;
    o.BandBytes = 40 * 4 * 7;
    // 1280 bytes are eight rows of 160, fewer than the 30 rows of the picture, so it does not fit
    // the budget whole.
    o.Pass.Budget = 40 * 4 * 8;  // passes of the resampled way too
    EXPECT_EQ(PrintSimulationPicture(file, {5, 5, 45, 35}, canvas, o), TSimulationPictureOutcome::Printed);
    EXPECT_EQ(canvas.Stretches, c.stretches);
    EXPECT_TRUE(canvas.Fills.empty());
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) ASSERT_EQ(SimPrintAt(canvas.Page, x + 5, y + 5), SimPrintPixel(x, y)) << x << "," << y;
  }
  EXPECT_TRUE(ui.Messages.empty());
  std::filesystem::remove_all(folder);
}

TEST(SimulationPrinting, SimulationPictureWithoutItsFilePrintsTheBackgroundOnly) {
  TScopedScriptedUI ui;
  const std::string folder = FreshFolder("simprint-nofile");
  TSimPrintStretchCanvas canvas(20, 20);
  TSimulationPictureOptions o;
  o.UseBackground = true;
  o.Background = 0x102030;
  EXPECT_EQ(PrintSimulationPicture(folder + "/gone.bmp", {2, 3, 12, 13}, canvas, o), TSimulationPictureOutcome::NoFile);
  ASSERT_EQ(canvas.Fills.size(), 1u);
  EXPECT_EQ(canvas.Fills[0], (TDibRect{2, 3, 12, 13}));
  // The background colour keeps its byte order and gets an opaque alpha.
  EXPECT_EQ(SimPrintAt(canvas.Page, 2, 3), 0xFF102030u);
  EXPECT_TRUE(canvas.Stretches.empty());
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(ui.Messages[0], "Fichier Haute Résolution non trouvé");
  std::filesystem::remove_all(folder);
}

TEST(SimulationPrinting, SimulationPictureFromACutFileAbortsTheBandedPrint) {
  TScopedScriptedUI ui;
  const std::string folder = FreshFolder("simprint-cut");
  const std::string file = SimPrintWriteFile(folder, 16, 12);
  std::filesystem::resize_file(file, 54 + 16 * 4 * 5);
  // Only the banded path without resampling asks to abort the job; the other three end in Failed
  // with a different message.
  struct {
    bool reduceMemory, resample;
    TSimulationPictureOutcome outcome;
    const char* message;
  } cases[] = {
      {true, false, TSimulationPictureOutcome::AbortJob, "Erreur lors de l'impression de la simulation"},
      {true, true, TSimulationPictureOutcome::Failed, "Cannot find the bitmap to print"},
      {false, true, TSimulationPictureOutcome::Failed, "Cannot find the bitmap to print"},
      {false, false, TSimulationPictureOutcome::Failed, "Cannot find the bitmap to print"},
  };
  for (const auto& c : cases) {
    // One ui serves all the cases, so the list is emptied for the count of one to hold each time.
    ui.Messages.clear();
    TSimPrintStretchCanvas canvas(16, 12);
    TSimulationPictureOptions o;
    o.ReduceMemory = c.reduceMemory;
    o.ResampleOutputs = c.resample;
    EXPECT_EQ(PrintSimulationPicture(file, {0, 0, 16, 12}, canvas, o), c.outcome);
    EXPECT_EQ(canvas.Draws, 0);
    ASSERT_EQ(ui.Messages.size(), 1u);
    EXPECT_EQ(ui.Messages[0], c.message);
  }
  std::filesystem::remove_all(folder);
}

TEST(SimulationPrinting, PageGridNumbersAndCentresTheSheets) {
  // 3 x 2 sheets of 1000 x 1500 pixels for a 2500 x 2400 picture.
  const TPrintPageGrid g = PlanPrintPageGrid(2500.0 / 300, 2400.0 / 300, 300, 300, 1000, 1500, true);
  EXPECT_EQ(g.Columns, 3);
  EXPECT_EQ(g.Rows, 2);
  EXPECT_EQ(g.OffsetX, 250);
  EXPECT_EQ(g.OffsetY, 300);
  // Sheets count from 1, so the second one shifts by a full page: 250 - 1000 = -750 and 300 - 1500
  // = -1200. The rectangle keeps the full 2500 x 2400, of which the page shows its own part.
  EXPECT_EQ(g.SheetPlacement(2, 2, 1000, 1500), (TDibRect{-750, -1200, 1750, 1200}));
  // Heights use the vertical resolution.
  const TPrintPageGrid v = PlanPrintPageGrid(1, 1, 300, 600, 1000, 1000, false);
  EXPECT_EQ(v.Width, 300);
  EXPECT_EQ(v.Height, 600);
  // The width limits the scale: 1000 / 200 = 5 against 1000 / 100 = 10. The picture becomes 1000 x
  // 500, and (1000 - 500) / 2 = 250 is left above it.
  EXPECT_EQ(CentredPrintRectangle(200, 100, 1000, 1000), (TDibRect{0, 250, 1000, 750}));
}
