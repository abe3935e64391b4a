// Outputs of a run that leave the program: the report picture (mode 4), the
// ink-jet export (mode 8), the low-resolution export (mode 11) and the image
// export with the hand-over to the garment-mapping program (mode 12). Large
// pictures stream zone by zone into strip files of the private temporary
// folder; smaller ones are resampled into one picture.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "simulation/PictureDelivery.h"

// The profiles and switches the export modes read.
struct TExportOptions {
  TDeliveryOptions Delivery;              // display profile, orientation, resampling, cut edges
  const TCMProfile* PrinterProfile = nullptr;
  bool BackSide = false;                  // mirrored as the back of the cloth (mode 4)
  bool SemiTransparentBackground = false; // mode 12
  bool ExportWithDisplayProfile = false;  // mode 12: the Ctrl key held at the start
  std::int32_t MappingQuality = 3;        // mode 12's divisor
};

// Mode 4: the strip file SimulationTempFile of the whole picture (converted
// for the printer, with the wave when WaveEffectOn) and, with Resampled, the
// picture D of Round(3.77953 x millimetres) pixels a side handed over in
// Picture (converted for the screen with ForScreen, else for the printer).
struct TReportPictureRequest {
  bool Resampled = false;
  bool ForScreen = false;
  bool WaveEffectOn = false;
  std::int32_t WaveAmplitudeX = 5, WaveAmplitudeY = 5;
};
struct TReportPicture {
  std::string FileName;                  // the caller deletes it when done
  std::shared_ptr<TDibImage> Picture;    // null without Resampled
  float SimulatedWidthMm = 0, SimulatedHeightMm = 0;  // the size the run simulated
};
int ReportPictureSide(double millimetres);
TSimulationOutput MakeReportPictureOutput(TExportOptions options, TReportPictureRequest request, TReportPicture& out);

// Mode 8: a CIELab TIFF of the whole picture at the finished densities.
struct TInkJetResolution {
  int X = 0, Y = 0;
};
// Both from the finished fabric: pixels per dent times finished dents per
// inch, pixels per pick times finished picks per inch.
TInkJetResolution InkJetResolution(const TSimulationFabric& fabric, const TSimulationState& state);
TSimulationOutput MakeInkJetOutput(TExportOptions options, std::string fileName);

// The file kinds the exports write, by the file's extension in lower case;
// Unknown is refused before anything is rendered.
enum class TExportKind { Unknown, Png, Jpeg, Tiff, Bmp, Dff };
TExportKind ExportKindOf(const std::string& fileName);

// Mode 11: 1200 pixels on the longer side, JPEG quality 100 for a JPEG name.
void LowResolutionSize(std::int64_t totalWidth, std::int64_t totalHeight, int& width, int& height);
TSimulationOutput MakeLowResolutionOutput(TExportOptions options, std::string fileName);

// Mode 12: the picture reduced by MappingQuality; for the mapping hand-over
// and DFF files capped to 3000 pixels on the longer side.
void MappingPictureSize(std::int64_t totalWidth, std::int64_t totalHeight, std::int32_t quality, bool capped,
                        int& width, int& height);
// With toMapping the picture goes to the 32-bit bitmap mappingFile ("mapping.bmp"
// of the private folder), else to fileName by its extension.
TSimulationOutput MakeImageExportOutput(TExportOptions options, std::string fileName, bool toMapping);

// "mapping.bmp" of the private temporary folder.
std::string MappingFileName();
