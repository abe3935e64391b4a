// Direct prints. The strip file is the run's own exclusive file, so two
// prints never share a name and nothing of an earlier run is overwritten.
#include "simulation/SimulationPrints.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "colour/CMProfile.h"
#include "document/BitmapStripFile.h"
#include "document/DM.h"
#include "platform/DelphiMath.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "simulation/BandRenderer.h"
#include "simulation/CutEdges.h"
#include "simulation/SimulateFabric.h"
#include "simulation/SimulationOutputs.h"

namespace {

// Owns the file on disk and deletes it when it goes out of scope, also on an exception. It must
// not be copied, as the copy's destructor would delete the file as well.
struct TPrintStripFile {
  std::string path;
  ~TPrintStripFile() {
    if (!path.empty()) std::remove(path.c_str());
  }
};

std::function<void()> PrintOnceOnly(const std::function<void()>& report) {
  // Shared among the copies of the returned function, so that the bands of one print report a
  // failed conversion once between them.
  auto shown = std::make_shared<bool>(false);
  return [report, shown] {
    if (*shown || !report) return;
    *shown = true;
    report();
  };
}

// Gives 0 for a divisor that is zero, negative or not a number, and for a quotient that overflows,
// so no infinite size reaches the printer.
double PrintSafeRatio(double a, double b) { return b > 0 && std::isfinite(a / b) ? a / b : 0; }

}  // namespace

// Turns pixels into inches through the fabric's density. Reed space 180, reed number 10 and
// finished width 150 give 12 dents per cm; at 10 pixels a dent, 3048 pixels are 3048 / (2.54 x 10
// x 12) = 10 inches. The height uses the first entry of PickPixels. A missing density makes that
// side 0.
void PrintedInches(const TSimulationFabric& f, const TSimulationState& s, double& width, double& height) {
  const double dentsPerCm = PrintSafeRatio(double(f.ReedSpace) * double(f.ReedNumber), double(f.FinishedWidth));
  width = PrintSafeRatio(double(s.TotalWidthPx), 2.54 * s.DentPixels * dentsPerCm);
  height = PrintSafeRatio(double(s.TotalHeightPx), 2.54 * double(f.WeftFinishedDensity) * s.PickPixels[0]);
}

// Stacks the zones upwards from the page bottom. With the bottom at 3000, a print height of 2400
// and zones of 500 out of 2000 rows, a zone takes 600: zone 0 lies at 2400 to 3000, zone 1 at 1800
// to 2400. The partial zone fills what is left between the page top and previousTop, which absorbs
// the rounding of the others.
TDibRect FullSizeZonePlacement(TDibRect page, int printHeight, std::int64_t zoneHeightPx, std::int64_t totalHeightPx,
                               int zone, bool partial, int previousTop) {
  if (partial) return {page.Left, page.Top, page.Right, previousTop};
  const int zonePrint = totalHeightPx > 0 ? int(delphi::Round(double(zoneHeightPx) * printHeight / double(totalHeightPx))) : 0;
  const int bottom = page.Bottom - zonePrint * zone;
  return {page.Left, bottom - zonePrint, page.Right, bottom};
}

TSimulationOutput MakeStripPrintOutput(TExportOptions options, std::int32_t mode, std::int32_t scalePercent,
                                       TSimulationPrintSink sink) {
  return [options = std::move(options), mode, scalePercent, sink = std::move(sink)](TSimulationContext& run) {
    const TSimulationState& s = run.State;
    const TDeliveryOptions& o = options.Delivery;
    // Declared before strip, so strip is destroyed first and the file is deleted after it. The
    // file is gone once this output returns, so PrintStrip must have finished with it by then.
    TPrintStripFile file{CreatePrivateTempFile("Print", ".bmp")};
    if (file.path.empty()) throw EFileError("Cannot create a temporary file");
    TBitmapStripFile strip;
    strip.Create(file.path, std::int32_t(s.TotalWidthPx), std::int32_t(s.TotalHeightPx), 32);
    TCutEdges edges;
    // Cut edges belong to mode 13 alone; other modes ignore the setting.
    const bool cut = mode == 13 && o.CutEdgeOverlay;
    if (cut)
      edges.PrepareForPrint(o.Borders, run.Buffers.BandBitmap.GetWidth(), s.TotalHeightPx,
                            s.PicturePhysicalHeight / 10.0, s.PicturePhysicalWidth / 10.0, run.Settings.Background);
    const auto failed = PrintOnceOnly(o.OnConversionFailed);
    TBandRenderer renderer(run);
    SetUpDeliveryRenderer(renderer, o);
    const bool done = renderer.RenderZones([&](std::int64_t yTop) {
      TDibImage& band = run.Buffers.BandBitmap;
      // Drawn before the mirroring and the conversion, so the edges turn and change colour
      // together with the fabric.
      if (cut) edges.Draw(band, yTop, s.TotalHeightPx, o.Switches.EconomicOn);
      // One mirroring even when both conditions hold; they do not cancel each other out.
      if (o.FirstEndAtRight || run.Request.BackSide) MirrorDib32Horizontal(band);
      ConvertResult(band, options.PrinterProfile, run.Workers().ThreadCount(), failed);
      strip.AppendBitmap32(band);
    });
    if (!done) return false;
    // The file has to be complete before the sink reads it, and the zone buffers are released next
    // so that printing does not have to share memory with them.
    strip.Close();
    run.Buffers.Release();
    TPrintedStrip printed;
    printed.Mode = mode;
    printed.FileName = file.path;
    printed.WidthPx = s.TotalWidthPx;
    printed.HeightPx = s.TotalHeightPx;
    // Mode 13 prints an area given in millimetres, so 254 mm become 10 inches. The other modes
    // derive the size from the fabric, and mode 1 then scales it: 10 inches at 50 percent give 5.
    if (mode == 13) {
      printed.WidthInches = s.PicturePhysicalWidth / 25.4;
      printed.HeightInches = s.PicturePhysicalHeight / 25.4;
    } else {
      PrintedInches(run.Fabric, s, printed.WidthInches, printed.HeightInches);
      if (mode == 1) {
        printed.WidthInches = printed.WidthInches * scalePercent / 100.0;
        printed.HeightInches = printed.HeightInches * scalePercent / 100.0;
      }
    }
    if (FileExists(file.path) && sink.PrintStrip) sink.PrintStrip(printed);
    return true;
  };
}

TSimulationOutput MakeFullSizePrintOutput(TExportOptions options, TSimulationPrintSink sink) {
  return [options = std::move(options), sink = std::move(sink)](TSimulationContext& run) {
    const TSimulationState& s = run.State;
    const TDeliveryOptions& o = options.Delivery;
    TDibRect page{};
    int dpi = 0;
    // Without a sheet nothing is rendered, and the output still returns true, so this does not
    // count as a failed run.
    if (!sink.BeginSheet || !sink.BeginSheet(page, dpi, s.PicturePhysicalWidth, s.PicturePhysicalHeight)) return true;
    // Set up after BeginSheet has succeeded, so EndSheet follows every begun sheet, also when
    // rendering stops early or throws.
    struct TSheetEnd {
      const TSimulationPrintSink& sink;
      ~TSheetEnd() {
        if (sink.EndSheet) sink.EndSheet();
      }
    } end{sink};
    const int printHeight = int(delphi::Round(double(s.PicturePhysicalHeight) * dpi));
    const auto failed = PrintOnceOnly(o.OnConversionFailed);
    TBandRenderer renderer(run);
    SetUpDeliveryRenderer(renderer, o);
    int zone = 0;
    // Starting at the page bottom lets a picture that consists of a partial zone alone fill the
    // whole page height.
    int previousTop = page.Bottom;
    return renderer.RenderZones([&](std::int64_t) {
      TDibImage& band = run.Buffers.BandBitmap;
      OrientPicture(band, false);
      ConvertResult(band, options.PrinterProfile, run.Workers().ThreadCount(), failed);
      // ZoneCount counts the full zones, so with three of them the bands 0 to 2 are full and band
      // 3 is the partial one.
      const bool partial = s.LastZonePartial && zone == s.ZoneCount;
      const TDibRect at = FullSizeZonePlacement(page, printHeight, s.ZoneHeightPx, s.TotalHeightPx, zone, partial, previousTop);
      if (sink.DrawBand) sink.DrawBand(band, at);
      // Kept for the next band: a partial zone ends where the one before it began, which leaves no
      // gap or overlap.
      previousTop = at.Top;
      ++zone;
    });
  };
}

// Mode 15 draws its bands straight onto a sheet; any other mode goes through a strip file. The
// area matters in mode 13 and scalePercent in mode 1, and both are ignored elsewhere. The output
// takes its own copy of sink, but whatever its callbacks refer to must last until the run ends.
bool PrintSimulationDirect(TDM& dm, std::int32_t mode, std::int32_t scalePercent, double areaWidthMm,
                           double areaHeightMm, const TSimulationPrintSink& sink) {
  TSimulationRequest rq;
  rq.Mode = mode;
  rq.Resolution = dm.Settings.PrinterResolution;
  rq.YarnSize = dm.Settings.YarnDisplaySize;
  rq.RoundFloatEnds = true;
  if (mode == 13) {
    rq.Width = areaWidthMm;
    rq.Height = areaHeightMm;
  }
  TExportOptions o = ExportOptionsOf(dm);
  TSimulationOutput out = mode == 15 ? MakeFullSizePrintOutput(o, sink) : MakeStripPrintOutput(o, mode, scalePercent, sink);
  const TSimulationResult r = SimulateFabric(dm, rq, false, out);
  return r.Completed && !r.SimulationAbort;
}
