/*
 * Runs the simulation's picture outputs and checks the files and pictures they leave. The first
 * group goes through ExportsRun, which simulates the small twill fixture and hands the prepared
 * run to one output, so expected sizes can be worked out from the geometry that the run itself
 * reports. The second group uses a test class that holds an open document and calls the functions
 * that work on a whole TDM, comparing saved copies of the document before and after. Files go to
 * the temporary directory and are removed by the tests themselves. Checks that need an outside
 * program skip when it is absent, but fail under CI.
 */
#include "simulation/SimulationExports.h"

#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "SimulationFixture.h"
#include "SimulationTestSupport.h"
#include "document/BitmapStripFile.h"
#include "document/DM.h"
#include "imaging/DffFormat.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"
#include "simulation/SimulationOutputs.h"
#include "simulation/SimulationPictures.h"
#include "../support/CommandOutput.h"

namespace fs = std::filesystem;

namespace {

// Runs one output on the twill fixture; state gets the run's geometry.
bool ExportsRun(const TSimulationRequest& rq, const TSimulationOutput& output, TSimulationState* state = nullptr,
                TSimulationSettings settings = TestSettings(),
                const std::function<void(TFabricDocument&)>& edit = {}) {
  // The edit goes in before SimulateFabric starts, because the run's geometry is worked out from
  // the document during set-up.
  auto doc = TwillFabric();
  if (edit) edit(*doc);
  const auto r = SimulateFabric(*doc, settings, PlentyOfMemory(), rq, false, [&](TSimulationContext& run) {
    const bool ok = output(run);
    // Copied after the output has run and also when it failed, so a caller sees the geometry as
    // the output left it. The run is only handed to this callback, hence a copy and not a pointer.
    if (state) *state = run.State;
    return ok;
  });
  // A run counts as good only if it completed and nobody set the abort.
  return r.Completed && !r.SimulationAbort;
}

// Delivery options with the high-quality resampling switched off and the rest left at their
// defaults.
TDeliveryOptions ExportsQuiet() {
  TDeliveryOptions o;
  o.HighQualityResampling = false;
  return o;
}

// Only builds a path and creates nothing; the caller removes the file. The process id keeps test
// programs running side by side apart, while the same name gives the same path again within one
// process.
std::string ExportsTemp(const std::string& name) {
  return (fs::temp_directory_path() / ("simexp-" + std::to_string(::getpid()) + "-" + name)).string();
}

TEST(SimulationExports, FullResolutionRepeatHoldsTheWholePictureAndOneSixteenthPerZone) {
  // One zone, then a budget so small that the picture comes in several zones.
  for (const int memoryLimit : {0, 20}) {
    TSimulationSettings settings = TestSettings();
    // The limit of 0 also turns the safe stack off, so the first round runs on the plentiful
    // memory of ExportsRun; the second is held to 20 MB.
    settings.SecureMemoryStack = memoryLimit > 0;
    settings.MemoryLimitMB = memoryLimit;
    TFullRepeatFiles files;
    files.RenderMode = FullRepeatFullResolution;
    TSimulationState s;
    ASSERT_TRUE(ExportsRun(RepeatRequest(14), MakeFullRepeatOutput(ExportsQuiet(), {}, files), &s, settings,
                           [](TFabricDocument& d) { d.WarpRepeat = 2000; }));
    TBitmapStripInfo full, reduced;
    ASSERT_TRUE(ReadBitmapStripInfo(files.FileName, full));
    ASSERT_TRUE(ReadBitmapStripInfo(files.SecondFileName, reduced));
    EXPECT_EQ(full.Width, s.TotalWidthPx);
    EXPECT_EQ(full.Height, s.TotalHeightPx);
    // A BMP has 14 + 40 = 54 bytes of headers, then 4 bytes a pixel with no row padding: 100 x 10
    // pixels would make 4054 bytes.
    EXPECT_EQ(fs::file_size(files.FileName), 54 + std::uint64_t(s.TotalWidthPx * s.TotalHeightPx * 4));
    EXPECT_EQ(reduced.Width, s.TotalWidthPx / 16);
    EXPECT_EQ(reduced.Height, FullRepeatReducedHeight(s, 0.0625));
    if (memoryLimit > 0) {
      // Without this check the second round could pass with a single whole zone and show nothing
      // about the split.
      ASSERT_TRUE(s.ZoneCount > 1 || s.LastZonePartial);
      // Each zone is reduced by itself and loses its own remainder. Three zones of 40 rows give 3
      // x 2 = 6 rows, where 120 / 16 would give 7; a partial zone of 20 rows adds one more.
      EXPECT_EQ(reduced.Height, s.ZoneCount * (s.ZoneHeightPx / 16) + (s.LastZonePartial ? s.PartialRows / 16 : 0));
    }
    EXPECT_EQ(fs::file_size(files.SecondFileName), 54 + std::uint64_t(reduced.Width) * reduced.Height * 4);
    std::remove(files.FileName.c_str());
    std::remove(files.SecondFileName.c_str());
  }
}

TEST(SimulationExports, ThreeDPictureIsMirroredTwiceWithFirstEndAtRight) {
  std::shared_ptr<TDibImage> left, right;
  TDeliveryOptions o = ExportsQuiet();
  ASSERT_TRUE(ExportsRun(RepeatRequest(5), MakeView3DOutput(o, left)));
  o.FirstEndAtRight = true;
  ASSERT_TRUE(ExportsRun(RepeatRequest(5), MakeView3DOutput(o, right)));
  ASSERT_TRUE(left && right);
  ASSERT_EQ(left->GetWidth(), right->GetWidth());
  // FirstEndAtRight mirrors once, the 3D view once more: not mirrored at all,
  // while the plain picture is mirrored once against the window's.
  TDibImage window;
  int matchesPlain = 0, total = 0;
  // A coarse grid of every 7th row and 5th column is enough to tell the directions apart. Column x
  // of one picture is held against column width - 1 - x of the other, so in a width of 100 column
  // 0 meets column 99.
  for (int y = 0; y < left->GetHeight(); y += 7)
    for (int x = 0; x < left->GetWidth(); x += 5) {
      ++total;
      EXPECT_EQ(PixelAt(*right, x, y) >> 24, 255u);
      matchesPlain += PixelAt(*right, x, y) == PixelAt(*left, left->GetWidth() - 1 - x, y);
    }
  EXPECT_EQ(matchesPlain, total);
}

TEST(SimulationExports, MappingSizesFollowTheQualityAndTheCapOf3000) {
  // The quality divides both sides, then the cap shrinks the longer side to 3000 and keeps the
  // proportions. 12000 x 6000 at quality 3 is 4000 x 2000, capped to 3000 x 1500; 6000 x 12000 is
  // 2000 x 4000, capped to 1500 x 3000. Quality 0 leaves the size alone.
  struct {
    std::int64_t w, h;
    int quality;
    bool capped;
    int ew, eh;
  } cases[] = {{9000, 6000, 3, true, 3000, 2000}, {9000, 6000, 3, false, 3000, 2000},
               {12000, 6000, 3, false, 4000, 2000}, {12000, 6000, 3, true, 3000, 1500},
               {6000, 12000, 3, true, 1500, 3000}, {100, 50, 0, false, 100, 50}};
  for (const auto& c : cases) {
    int w = 0, h = 0;
    MappingPictureSize(c.w, c.h, c.quality, c.capped, w, h);
    EXPECT_EQ(w, c.ew) << c.w << "x" << c.h;
    EXPECT_EQ(h, c.eh) << c.w << "x" << c.h;
  }
  int w = 0, h = 0;
  // The width comes out as 1200 whether the picture is larger or smaller, and the height follows:
  // 1000 x 1200 / 3000 = 400. The 500 pixel square is enlarged.
  LowResolutionSize(3000, 1000, w, h);
  EXPECT_EQ(w, 1200);
  EXPECT_EQ(h, 400);
  LowResolutionSize(500, 500, w, h);
  EXPECT_EQ(w, 1200);
  EXPECT_EQ(h, 1200);
}

TEST(SimulationExports, ExtensionsAreComparedInLowerCaseAndOthersRefused) {
  EXPECT_EQ(ExportKindOf("a/b.PNG"), TExportKind::Png);
  EXPECT_EQ(ExportKindOf("x.jpeg"), TExportKind::Jpeg);
  EXPECT_EQ(ExportKindOf("x.TIFF"), TExportKind::Tiff);
  EXPECT_EQ(ExportKindOf("x.Dff"), TExportKind::Dff);
  EXPECT_EQ(ExportKindOf("x.gif"), TExportKind::Unknown);
  // The capital extension is also taken through a real export, to see that the file written is a
  // PNG and not merely named one.
  const std::string png = ExportsTemp("upper.PNG");
  TExportOptions o;
  o.Delivery = ExportsQuiet();
  o.MappingQuality = 3;
  ASSERT_TRUE(ExportsRun(RepeatRequest(12), MakeImageExportOutput(o, png, false)));
  const auto bytes = ReadFileBytes(png);
  ASSERT_TRUE(bytes && bytes->size() > 8);
  // A PNG starts with the byte 0x89 followed by the letters PNG, so the letters begin at index 1.
  EXPECT_EQ((*bytes)[1], 'P');
  EXPECT_EQ((*bytes)[2], 'N');
  std::remove(png.c_str());
}

TEST(SimulationExports, ReportPictureIsRoundOf3Point78PixelsAMillimetreAndTheWaveBendsFileAndPictureAlike) {
  TSimulationRequest rq = RepeatRequest(4);
  rq.Width = 25;
  rq.Height = 13;
  TExportOptions o;
  o.Delivery = ExportsQuiet();
  TReportPictureRequest request;
  request.Resampled = true;
  TReportPicture out;
  TSimulationState s;
  ASSERT_TRUE(ExportsRun(rq, MakeReportPictureOutput(o, request, out), &s));
  ASSERT_TRUE(out.Picture);
  EXPECT_EQ(out.Picture->GetWidth(), 94);   // Round(3.77953 x 25) = Round(94.49)
  EXPECT_EQ(out.Picture->GetHeight(), 49);  // Round(49.13)
  TBitmapStripInfo info;
  ASSERT_TRUE(ReadBitmapStripInfo(out.FileName, info));
  // The file keeps every pixel of the run; only the picture handed over is scaled to the
  // millimetres asked for.
  EXPECT_EQ(info.Width, s.TotalWidthPx);
  EXPECT_EQ(info.Height, s.TotalHeightPx);
  const auto plain = ReadFileBytes(out.FileName);
  std::remove(out.FileName.c_str());
  // The wave of amplitude 0 leaves the file as it was.
  request.WaveEffectOn = true;
  request.WaveAmplitudeX = request.WaveAmplitudeY = 0;
  TReportPicture waved;
  ASSERT_TRUE(ExportsRun(rq, MakeReportPictureOutput(o, request, waved)));
  // Comparing bytes works only because equal requests give equal pictures; TestSettings fixes the
  // random seed and uses one thread.
  EXPECT_EQ(*ReadFileBytes(waved.FileName), *plain);
  std::remove(waved.FileName.c_str());
  // With a wave the picture handed over is bent as well, not the flat one.
  request.WaveAmplitudeX = request.WaveAmplitudeY = 4;
  TReportPicture bent;
  ASSERT_TRUE(ExportsRun(rq, MakeReportPictureOutput(o, request, bent)));
  EXPECT_NE(*ReadFileBytes(bent.FileName), *plain);
  std::remove(bent.FileName.c_str());
  ASSERT_TRUE(bent.Picture && waved.Picture);
  // The picture with amplitude 0 serves as the flat reference, since it went through the same
  // steps as the bent one.
  int differ = 0, white = 0;
  for (int y = 0; y < bent.Picture->GetHeight(); ++y)
    for (int x = 0; x < bent.Picture->GetWidth(); ++x) {
      differ += PixelAt(*bent.Picture, x, y) != PixelAt(*waved.Picture, x, y);
      white += PixelAt(*bent.Picture, x, y) == 0xFFFFFFFFu;
    }
  EXPECT_GT(differ, 0);
  EXPECT_GT(white, 0);  // the bent edges show the white outside
}

TEST(SimulationExports, InkJetTiffCarriesTheLabValuesAtTheFinishedDensities) {
  const std::string tif = ExportsTemp("inkjet.tif");
  TExportOptions o;
  o.Delivery = ExportsQuiet();
  TSimulationState s;
  // 1000 dents at 10 a centimetre: 100 cm in the reed, finished to 50 cm.
  ASSERT_TRUE(ExportsRun(RepeatRequest(8), MakeInkJetOutput(o, tif), &s, TestSettings(),
                         [](TFabricDocument& d) { d.FinishedWidth = 50; }));
  // 20 finished dents a centimetre (not the reed's 10), as the picks use
  // their finished density of 20 a centimetre.
  const int x = int(std::nearbyint(s.DentPixels * 20 * 2.54)), y = int(std::nearbyint(s.PickPixels[0] * 20 * 2.54));
  // The yarns are Lab 0xC0 with neutral a and b, the ground Lab white: L,
  // a, b in this order, a and b signed.
  if (TIFF* t = TIFFOpen(tif.c_str(), "r")) {
    std::vector<std::uint8_t> row(std::size_t(TIFFScanlineSize(t)));
    int yarn = 0, coloured = 0;
    for (std::uint32_t r = 0; r < std::uint32_t(s.TotalHeightPx); r += 7) {
      ASSERT_EQ(TIFFReadScanline(t, row.data(), r, 0), 1);
      // Three bytes a pixel; the bound i + 2 keeps the last read inside the row.
      for (std::size_t i = 0; i + 2 < row.size(); i += 3) {
        yarn += row[i] == 0xC0;
        // The fixture's yarn pixel holds a and b as 0x80, the middle of the unsigned range, which
        // is 0 once signed. Values written without that shift would be counted here.
        coloured += row[i + 1] != 0 || row[i + 2] != 0;
      }
    }
    TIFFClose(t);
    EXPECT_GT(yarn, 0);
    EXPECT_EQ(coloured, 0);
  } else {
    // Not fatal, so the function goes on and the file is still removed.
    ADD_FAILURE() << "the TIFF does not open";
  }
  if (std::system("command -v tiffinfo >/dev/null 2>&1") != 0) {
    // Removed before the branches below, because both FAIL and GTEST_SKIP return from the test.
    std::remove(tif.c_str());
    if (std::getenv("CI")) FAIL() << "tiffinfo (libtiff-tools) is missing";
    GTEST_SKIP() << "libtiff-tools not installed";
  }
  const std::string info = CommandOutput("tiffinfo '" + tif + "' 2>&1");
  std::remove(tif.c_str());
  EXPECT_NE(info.find("CIE L*a*b*"), std::string::npos) << info;
  // Pixels a dent times dents a centimetre times 2.54 gives pixels an inch: a dent of 10 pixels
  // would give 10 x 20 x 2.54 = 508.
  EXPECT_NE(info.find("Resolution: " + std::to_string(x) + ", " + std::to_string(y) + " pixels/inch"),
            std::string::npos)
      << info;
  EXPECT_NE(info.find("Image Width: " + std::to_string(s.TotalWidthPx) + " Image Length: " +
                      std::to_string(s.TotalHeightPx)),
            std::string::npos)
      << info;
}

// Holds a new dobby fabric in a TDM, with a yarn picture in each colour slot of the current warp
// and weft colourways, so that the document can be simulated. Saved turns its state into bytes
// that tests can compare.
class SimulationExportsOfTheOpenFabric : public ::testing::Test {
protected:
  void SetUp() override {
    dm_ = std::make_unique<TDM>(std::make_unique<TFabricDocument>(7));
    dm_->NewDobbyFabric();
    dm_->SaveWithoutSimulationPreview = true;
    auto& d = dm_->Doc();
    for (int i = 0; i < MaxColourSlots; ++i)
      for (auto* y : {&d.WarpYarnParams[std::size_t(d.WarpColourway)][std::size_t(i)],
                      &d.WeftYarnParams[std::size_t(d.WeftColourway)][std::size_t(i)]}) {
        y->Picture = std::make_shared<TDibImage>();
        // The first channel rises by 4 a slot (60, 64, 68), so neighbouring slots differ in shade.
        FillSolid(*y->Picture, 40, 8, LabPixel(std::uint8_t(60 + 4 * i), 140, 110));
        y->Nm = 30;
        y->Density = 1;
      }
  }
  // Returns nothing but an empty vector when the file can't be read, so a caller must rule that
  // out before comparing two results. The check inside is an EXPECT because a fatal ASSERT can't
  // be used in a function that returns a value.
  std::vector<std::uint8_t> Saved() {
    const std::string path = ExportsTemp("doc.zqf");
    EXPECT_TRUE(dm_->SaveFabricFile(path));
    auto bytes = ReadFileBytes(path);
    std::remove(path.c_str());
    return bytes ? *bytes : std::vector<std::uint8_t>();
  }
  // Members are destroyed in reverse order, so dm_ goes first and the scripted interface and the
  // texts outlive it.
  TScopedScriptedUI ui_;
  TEnglishTexts english_;
  std::unique_ptr<TDM> dm_;
};

TEST_F(SimulationExportsOfTheOpenFabric, EveryModeLeavesTheDocumentAsItWasAlsoWhenCancelled) {
  dm_->FabricOptions.WaveActive = true;
  // A small picture: what a mode may leave in the document does not depend
  // on the resolution, and the default 600 dpi takes twenty times as long.
  dm_->Settings.SimulationResolution = dm_->Settings.DisplayResolution = 150;
  // Taken after the options and the resolution are set, so that a later difference can only come
  // from the runs below.
  const auto before = Saved();
  ASSERT_FALSE(before.empty());
  std::shared_ptr<TDibImage> face, back;
  EXPECT_TRUE(SimulateView3DPicture(*dm_, false, face));
  EXPECT_TRUE(SimulateView3DPicture(*dm_, true, back));
  EXPECT_TRUE(SimulateFormPicture(*dm_, 30, 20));
  TFullRepeatFiles files;
  EXPECT_TRUE(SimulateFullRepeat(*dm_, FullRepeatRealScale, files));
  std::remove(files.FileName.c_str());
  TReportPicture report;
  EXPECT_TRUE(SimulateReportPicture(*dm_, 20, 20, true, true, true, report));
  std::remove(report.FileName.c_str());
  const std::string png = ExportsTemp("open.png"), tif = ExportsTemp("open.tif"), dff = ExportsTemp("open.dff");
  EXPECT_TRUE(ExportSimulationImage(*dm_, png, false));
  EXPECT_TRUE(ExportSimulationLowResolution(*dm_, ExportsTemp("low.jpg")));
  EXPECT_TRUE(ExportSimulationImage(*dm_, dff, false));
  EXPECT_TRUE(ExportSimulationForInkJet(*dm_, tif));
  std::string mapping;
  EXPECT_TRUE(SendSimulationToMapping(*dm_, false, mapping));
  EXPECT_EQ(ExtractFileName(mapping), "mapping.bmp");
  const TDffPicture d = ReadDff(*ReadFileBytes(dff), false);
  EXPECT_GT(d.Width, 0);
  // A cancelled run: the abort set in the middle of the zones.
  TExportOptions o = ExportOptionsOf(*dm_);
  // The progress callback isn't told which run it belongs to, so the output below stores the run
  // here first. It is null until then, and must not be used after SimulateFabric returns.
  TSimulationContext* active = nullptr;
  o.Delivery.StepProgress = [&](std::int64_t, std::int64_t) {
    if (active) active->SimulationAbort = true;
  };
  TSimulationRequest rq;
  rq.Mode = 12;
  rq.Resolution = dm_->Settings.SimulationResolution;
  rq.YarnSize = dm_->Settings.YarnDisplaySize;
  const std::string cancelled = ExportsTemp("cancelled.png");
  const auto r = SimulateFabric(*dm_, rq, false, [&](TSimulationContext& run) {
    active = &run;
    return MakeImageExportOutput(o, cancelled, false)(run);
  });
  EXPECT_TRUE(r.SimulationAbort);
  EXPECT_FALSE(FileExists(cancelled));
  // One comparison covers the finished runs and the cancelled one alike.
  EXPECT_EQ(Saved(), before);
  for (const auto& f : {png, tif, dff, ExportsTemp("low.jpg")}) std::remove(f.c_str());
}

TEST_F(SimulationExportsOfTheOpenFabric, GifNameIsRefusedBeforeRendering) {
  const std::string gif = ExportsTemp("x.gif");
  EXPECT_FALSE(ExportSimulationImage(*dm_, gif, false));
  EXPECT_FALSE(FileExists(gif));
  ASSERT_EQ(ui_.Messages.size(), 1u);
  EXPECT_NE(ui_.Messages[0].find("x.gif"), std::string::npos);
  // No progress step was reported, which shows that the name was refused before any rendering.
  EXPECT_EQ(ui_.ProgressSteps.size(), 0u);
}

TEST_F(SimulationExportsOfTheOpenFabric, PngJpegAndBmpReadBackWithTheirSizeAndResolution) {
  if (std::system("command -v identify >/dev/null 2>&1") != 0) {
    if (std::getenv("CI")) FAIL() << "ImageMagick is missing";
    GTEST_SKIP() << "ImageMagick not installed";
  }
  dm_->Settings.SimulationResolution = 300;
  for (const char* ext : {".png", ".jpg", ".bmp"}) {
    const std::string file = ExportsTemp(std::string("rb") + ext);
    TSimulationRequest rq;
    rq.Mode = 12;
    rq.Resolution = 300;
    rq.YarnSize = dm_->Settings.YarnDisplaySize;
    TSimulationState s;
    // Built once outside, so the callback can copy the geometry first and then pass the run on.
    const TSimulationOutput output = MakeImageExportOutput(ExportOptionsOf(*dm_), file, false);
    ASSERT_TRUE(SimulateFabric(*dm_, rq, false, [&](TSimulationContext& run) {
                  s = run.State;
                  return output(run);
                }).Completed)
        << ext;
    int ew = 0, eh = 0;
    MappingPictureSize(s.TotalWidthPx, s.TotalHeightPx, 3, false, ew, eh);
    // Rounded because PNG and BMP store whole pixels a metre: 100 dpi becomes 3937, which reads
    // back as 99.9998.
    const std::string text = CommandOutput("identify -units PixelsPerInch -format '%w %h %[fx:round(resolution.x)] "
                                          "%[fx:round(resolution.y)]' '" + file + "' 2>&1");
    int w = 0, h = 0, dpiX = 0, dpiY = 0;
    // Fewer than four numbers means identify printed an error, and the text is then shown.
    ASSERT_EQ(std::sscanf(text.c_str(), "%d %d %d %d", &w, &h, &dpiX, &dpiY), 4) << text;
    EXPECT_EQ(w, ew) << ext;
    EXPECT_EQ(h, eh) << ext;
    // The resolution falls with the pixel count, so the printed size stays: 3000 pixels at 300 dpi
    // and 1000 at 100 dpi are both 10 inches.
    EXPECT_EQ(dpiX, 100) << ext << ": " << text;  // Round(300 / 3)
    EXPECT_EQ(dpiY, 100) << ext << ": " << text;
    std::remove(file.c_str());
  }
}

}  // namespace
