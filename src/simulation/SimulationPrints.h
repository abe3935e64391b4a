// The renderer's side of the direct prints: the multi-page print (mode 1),
// the print fitted to one page (mode 10), the draft print with its footer
// (mode 13) and the full-size print (mode 15). Modes 1, 10 and 13 stream
// their zones into a strip file of the run's own (an exclusive name of the
// private temporary folder, removed once printed or when the run stops) and
// hand it to the printing side; mode 15 hands each band to the printer as it
// is rendered. The printing side itself lives with the reports.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "imaging/DibImage.h"
#include "simulation/SimulationExports.h"

class TDM;

// What a strip-file print hands over: the file (bottom-up 32-bit rows), its
// pixels and the printed size of the picture in inches.
struct TPrintedStrip {
  std::int32_t Mode = 0;
  std::string FileName;
  std::int64_t WidthPx = 0, HeightPx = 0;
  double WidthInches = 0, HeightInches = 0;
};

// The printing side, set by the command that starts the print.
struct TSimulationPrintSink {
  // Modes 1, 10 and 13: prints the strip file (it is removed afterwards).
  std::function<void(const TPrintedStrip& strip)> PrintStrip;
  // Mode 15: begins the sheet and gives the picture rectangle (device
  // pixels) and the printer's horizontal dpi; false stops the run.
  std::function<bool(TDibRect& pageRect, int& printerDpi, double widthInches, double heightInches)> BeginSheet;
  std::function<void(const TDibImage& band, TDibRect placement)> DrawBand;
  std::function<void()> EndSheet;
};

// Inches of finished fabric of a picture of the run (modes 1 and 10): the
// ends' width over the finished dents per inch, the picks' height over the
// finished picks per inch; 0 where the fabric gives no density.
void PrintedInches(const TSimulationFabric& fabric, const TSimulationState& state, double& width, double& height);

// Mode 15: where zone z of zoneCount (the last one partial when
// partialRows > 0) lies on the page, from the bottom of pageRect upward.
TDibRect FullSizeZonePlacement(TDibRect pageRect, int printHeight, std::int64_t zoneHeightPx,
                               std::int64_t totalHeightPx, int zone, bool partial, int previousTop);

TSimulationOutput MakeStripPrintOutput(TExportOptions options, std::int32_t mode, std::int32_t scalePercent,
                                       TSimulationPrintSink sink);
TSimulationOutput MakeFullSizePrintOutput(TExportOptions options, TSimulationPrintSink sink);

// A direct print of the open fabric at the printer resolution. areaWidthMm
// and areaHeightMm: the draft area (mode 13 only). The document is read,
// never written. False when the run stopped before the print.
bool PrintSimulationDirect(TDM& dm, std::int32_t mode, std::int32_t scalePercent, double areaWidthMm,
                           double areaHeightMm, const TSimulationPrintSink& sink);
