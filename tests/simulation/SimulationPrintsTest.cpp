/*
 * Runs the simulation with print outputs in place of a real printer and checks what reaches the
 * print sink. Strip prints go through a temporary file that exists only while the sink's callback
 * runs, while full-size prints open a sheet, draw the bands from the bottom up and close it. The
 * expected sizes are worked out from the geometry that PrintsRun copies out of the run. The last
 * test checks that widening the repeats for an image export stays in the run's copy of the fabric.
 */
#include "simulation/SimulationPrints.h"

#include <gtest/gtest.h>

#include <cmath>

#include "SimulationFixture.h"
#include "document/BitmapStripFile.h"
#include "platform/Files.h"
#include "simulation/SimulateFabric.h"

namespace {

TExportOptions PrintsQuiet() {
  TExportOptions o;
  o.Delivery.HighQualityResampling = false;
  return o;
}

// Runs one output of the twill fixture with its reed set; state gets the run's geometry.
bool PrintsRun(TSimulationRequest rq, const TSimulationOutput& output, TSimulationState* state = nullptr,
               TSimulationFabric* fabric = nullptr) {
  // A fresh document for every run, so no test sees what another one set.
  auto doc = TwillFabric();
  doc->ReedSpace = 50;
  // This density is the 20 in the expected print height further down.
  doc->WeftFinishedDensity = 20;
  const auto r = SimulateFabric(*doc, TestSettings(), PlentyOfMemory(), rq, false, [&](TSimulationContext& run) {
    const bool ok = output(run);
    // Copied after the output has run and while the context is still at hand, so the callers can
    // check against the run's final geometry.
    if (state) *state = run.State;
    if (fabric) *fabric = run.Fabric;
    return ok;
  });
  return r.Completed && !r.SimulationAbort;
}

TEST(SimulationPrints, StripPrintsHandOverTheirOwnFileWithTheFinishedSizeAndRemoveIt) {
  struct {
    // The order matters: the 50 percent case compares itself with the sizes stored by the 100
    // percent case before it.
    int mode, scale;
  } cases[] = {{1, 100}, {1, 50}, {10, 0}, {13, 0}};
  double fullWidth = 0, fullHeight = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode * 1000 + c.scale);
    TPrintedStrip got;
    bool existed = false;
    TSimulationPrintSink sink;
    sink.PrintStrip = [&](const TPrintedStrip& s) {
      got = s;
      // The file has to be looked for inside the callback, since it is gone by the time the run
      // returns.
      existed = FileExists(s.FileName);
      EXPECT_TRUE(existed);
    };
    TSimulationState state;
    TSimulationFabric fabric;
    ASSERT_TRUE(PrintsRun(RepeatRequest(c.mode), MakeStripPrintOutput(PrintsQuiet(), c.mode, c.scale, sink), &state, &fabric));
    ASSERT_TRUE(existed);
    EXPECT_FALSE(FileExists(got.FileName));  // removed after the print
    // Searching backwards from position 0 can only match at the start, so this tests for the
    // prefix.
    EXPECT_EQ(ExtractFileName(got.FileName).rfind("Print", 0), 0u);
    EXPECT_NE(ExtractFileName(got.FileName), "multi.bmp");
    EXPECT_EQ(got.Mode, c.mode);
    EXPECT_EQ(got.WidthPx, state.TotalWidthPx);
    EXPECT_EQ(got.HeightPx, state.TotalHeightPx);
    if (c.mode == 13) {
      // The draft area of 10 x 10 mm.
      EXPECT_NEAR(got.WidthInches, 10 / 25.4, 1e-6);
      EXPECT_NEAR(got.HeightInches, 10 / 25.4, 1e-6);
      continue;
    }
    // Width: pixels over (2.54 x dent pixels x reed space x reed number / finished width),
    // with the reed space the run finds from the dents of its copy.
    ASSERT_GT(double(fabric.ReedSpace), 0);
    // Reed number 10 over a finished width of 100: a reed space of 100 would give 10 dents per
    // centimetre.
    const double dentsPerCm = double(fabric.ReedSpace) * 10 / 100.0;
    const double w = double(state.TotalWidthPx) / (2.54 * state.DentPixels * dentsPerCm);
    // 20 picks per centimetre times the pixels of a pick gives pixels per centimetre, and 2.54
    // turns that into pixels per inch.
    const double h = double(state.TotalHeightPx) / (2.54 * 20 * state.PickPixels[0]);
    // The scale is a percentage for mode 1 only; the other modes pass 0, which must not shrink the
    // expected size to nothing.
    const double scale = c.mode == 1 ? c.scale / 100.0 : 1.0;
    EXPECT_NEAR(got.WidthInches, w * scale, 1e-9);
    EXPECT_NEAR(got.HeightInches, h * scale, 1e-9);
    if (c.mode == 1 && c.scale == 100) fullWidth = got.WidthInches, fullHeight = got.HeightInches;
    if (c.mode == 1 && c.scale == 50) {
      EXPECT_NEAR(got.WidthInches, fullWidth / 2, 1e-9);
      EXPECT_NEAR(got.HeightInches, fullHeight / 2, 1e-9);
    }
  }
}

TEST(SimulationPrints, TwoPrintsNeverShareAStripFile) {
  std::vector<std::string> names;
  TSimulationPrintSink sink;
  sink.PrintStrip = [&](const TPrintedStrip& s) { names.push_back(s.FileName); };
  ASSERT_TRUE(PrintsRun(RepeatRequest(10), MakeStripPrintOutput(PrintsQuiet(), 10, 0, sink)));
  // A file of the first name still there (a spooler holding it) does not block the second.
  ASSERT_TRUE(WriteFileAtomic(names[0], std::string_view("kept")));
  ASSERT_TRUE(PrintsRun(RepeatRequest(10), MakeStripPrintOutput(PrintsQuiet(), 10, 0, sink)));
  ASSERT_EQ(names.size(), 2u);
  EXPECT_NE(names[0], names[1]);
  EXPECT_TRUE(FileExists(names[0]));
  // This file was written by the test and not by a print, so the test has to delete it.
  std::remove(names[0].c_str());
}

TEST(SimulationPrints, FullSizeZonesFillThePageFromTheBottomUpAndThePartialZoneTheRest) {
  // Page rows 100..1100, a picture of 1000 printed rows in zones of 300 of 1000 pixels.
  const TDibRect page{0, 100, 500, 1100};
  // Each zone ends where the one below it began, so the top of one placement is passed on as the
  // bottom edge of the next.
  int top = page.Bottom;
  std::vector<TDibRect> got;
  for (int z = 0; z < 4; ++z) {
    got.push_back(FullSizeZonePlacement(page, 1000, 300, 1000, z, z == 3, top));
    top = got.back().Top;
  }
  // 300 of 1000 pixels over 1000 printed rows make 300 rows a zone: 1100 - 300 = 800, then 500,
  // then 200. The partial zone takes what is left, 200 up to the page top at 100.
  const TDibRect expected[] = {{0, 800, 500, 1100}, {0, 500, 500, 800}, {0, 200, 500, 500}, {0, 100, 500, 200}};
  for (int z = 0; z < 4; ++z) EXPECT_EQ(got[std::size_t(z)], expected[z]) << z;

  // The run: a sheet begun once, every band drawn, the sheet ended.
  int begun = 0, drawn = 0, ended = 0;
  TSimulationPrintSink sink;
  // The sink answers through the references: the printable rectangle and the resolution are its to
  // set, and the return value says whether the sheet was opened.
  sink.BeginSheet = [&](TDibRect& rect, int& dpi, double w, double h) {
    ++begun;
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    rect = {0, 0, 600, 600};
    dpi = 300;
    return true;
  };
  sink.DrawBand = [&](const TDibImage& band, TDibRect at) {
    ++drawn;
    EXPECT_GT(band.GetWidth(), 0);
    EXPECT_LE(at.Bottom, 600);
  };
  sink.EndSheet = [&] { ++ended; };
  TSimulationState state;
  ASSERT_TRUE(PrintsRun(RepeatRequest(15), MakeFullSizePrintOutput(PrintsQuiet(), sink), &state));
  EXPECT_EQ(begun, 1);
  EXPECT_EQ(ended, 1);
  // A partial last zone is not included in ZoneCount, so its band is added here.
  EXPECT_EQ(drawn, state.ZoneCount + (state.LastZonePartial ? 1 : 0));
  // A sheet refused stops the run quietly: nothing drawn, nothing to end.
  drawn = ended = 0;
  sink.BeginSheet = [](TDibRect&, int&, double, double) { return false; };
  // The output is made anew so that it uses the replaced BeginSheet. The run still reports
  // success, as a refused sheet is not an abort.
  EXPECT_TRUE(PrintsRun(RepeatRequest(15), MakeFullSizePrintOutput(PrintsQuiet(), sink)));
  EXPECT_EQ(drawn, 0);
  EXPECT_EQ(ended, 0);
}

TEST(SimulationPrints, ImageExportWidensTheRepeatsOnTheRunsCopyOnlyAlsoWhenCancelled) {
  struct {
    // A repeat below 300 is widened to a whole multiple that reaches it: 43 x 7 = 301. Repeats of
    // 300 and 450 are long enough and stay.
    int repeat, widened;
  } cases[] = {{7, 301}, {300, 300}, {450, 450}};
  for (const auto& c : cases) {
    for (bool cancel : {false, true}) {
      SCOPED_TRACE(c.repeat * 10 + cancel);
      auto doc = TwillFabric();
      doc->DraftingRepeat = doc->PegPlanPicks = c.repeat;
      doc->WarpRepeat = doc->WeftRepeat = c.repeat;
      // The peg plan must have as many rows as PegPlanPicks says, so it is resized along with the
      // repeats, and each pick then lifts one of the four shafts in turn.
      ResizeMatrix(doc->PegPlan, c.repeat, 4);
      for (int p = 0; p < c.repeat; ++p) doc->PegPlan[std::size_t(p)][std::size_t(p % 4)] = 1;
      TSimulationRequest rq = RepeatRequest(12);
      int warp = 0, weft = 0;
      const auto r = SimulateFabric(*doc, TestSettings(), PlentyOfMemory(), rq, false, [&](TSimulationContext& run) {
        warp = run.Fabric.WarpRepeat;
        weft = run.Fabric.WeftRepeat;
        // Cancelling means both raising the flag and returning false from the output.
        if (cancel) run.SimulationAbort = true;
        return !cancel;
      });
      EXPECT_EQ(r.SimulationAbort, cancel);
      EXPECT_EQ(warp, c.widened);
      EXPECT_EQ(weft, c.widened);
      // The document must keep its own repeats whether the run finished or was cancelled.
      EXPECT_EQ(doc->WarpRepeat, c.repeat);
      EXPECT_EQ(doc->WeftRepeat, c.repeat);
    }
  }
}

}  // namespace
