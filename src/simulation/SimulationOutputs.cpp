/*
 * Starts whole simulation runs of the open fabric. A function here fills a request from the data
 * module's settings, wraps the delivery options in an output object and passes both to
 * SimulateFabric, which drives the output. Functions that hand back a picture or files let the
 * output write into a local through a reference, and pass it on when the run completed without an
 * abort, so a failed run leaves the caller's variable as it was. ExportOptionsOf extends
 * ScreenDeliveryOptions, so a change to the screen options also reaches the exports.
 */
#include "simulation/SimulationOutputs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "colour/CMProfile.h"
#include "document/DM.h"
#include "document/SharedPictures.h"
#include "platform/Files.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"
#include "simulation/SimulationCommandState.h"

namespace {
constexpr std::uint32_t FilePreviewSeed = 1;
}  // namespace

// The result holds plain pointers to the arrow pictures and the display profile, and a progress
// callback that refers to dm. It owns none of them, so the options, and an output made from them,
// must not be used after dm or the profile is gone.
TDeliveryOptions ScreenDeliveryOptions(TDM& dm) {
  TDeliveryOptions o;
  o.FirstEndAtRight = dm.Settings.FirstEndAtRight;
  o.HighQualityResampling = dm.HighQualityResampling;
  o.CutEdgeOverlay = dm.Settings.ScissorCut;
  TSharedPictures& p = dm.Pictures();
  o.Borders = {&p.ArrowLeft, &p.ArrowRight, &p.ArrowUp, &p.ArrowDown};
  o.DisplayProfile = DisplayProfile.get();
  o.OnConversionFailed = [] { ShowLangMessage("IDS_1248"); };
  o.StepProgress = [&dm](std::int64_t k, std::int64_t n) { dm.StepProgress(k, n); };
  o.Switches.EconomicOn = SimulationCommandState().EconomicPrint;
  return o;
}

std::shared_ptr<TDibImage> SimulateFilePreview(TDM& dm) {
  TSimulationRequest rq;
  rq.Mode = 6;
  rq.Resolution = 200;
  rq.YarnSize = 6;
  rq.RoundFloatEnds = true;
  // The file's pictures follow from the fabric alone, so that a fabric
  // opened and saved again is written as it was read.
  rq.RandomSeed = FilePreviewSeed;
  TDeliveryOptions options = ScreenDeliveryOptions(dm);
  // A save shows no simulation message; the drawdown stands in for a failure.
  options.OnConversionFailed = nullptr;
  options.StepProgress = nullptr;
  std::shared_ptr<TDibImage> preview;
  const TSimulationResult r = SimulateFabric(dm, rq, false, MakeFilePreviewOutput(options, preview));
  // A picture that the output already stored is dropped here if the run did not complete or was
  // aborted.
  if (!r.Completed || r.SimulationAbort) return nullptr;
  return preview;
}

void InstallSimulationPreview(TDM& dm) {
  // The hook is stored in the same object that it captures by reference. A copy of it kept
  // elsewhere would still refer to this dm and must not outlive it.
  dm.SimulatePreview = [&dm] { return SimulateFilePreview(dm); };
}

// Returns the run's result unjudged, unlike the bool functions below, so the caller has to look at
// Completed and SimulationAbort itself.
TSimulationResult SimulateForWindow(TDM& dm, int shownWidth, int shownHeight, std::int32_t startEnd,
                                    std::int32_t startPick, const std::function<void(TDibImage&)>& show,
                                    double zoomFactor) {
  TSimulationRequest rq;
  rq.Mode = 0;
  rq.Resolution = dm.Settings.DisplayResolution;
  rq.YarnSize = dm.Settings.YarnDisplaySize;
  rq.RoundFloatEnds = true;
  rq.StartEnd = startEnd;
  rq.StartPick = startPick;
  rq.ShownWidth = shownWidth;
  rq.ShownHeight = shownHeight;
  rq.ZoomFactor = zoomFactor;
  return SimulateFabric(dm, rq, false, MakeWindowOutput(ScreenDeliveryOptions(dm), show));
}

namespace {

// The screen flag picks the resolution: the display's for modes 5, 7 and 14, the simulation's for
// 8, 11 and 12. Mode 4 also passes false, but then replaces the value with the printer's.
TSimulationRequest OutputsRequest(const TDM& dm, int mode, bool screen) {
  TSimulationRequest rq;
  rq.Mode = mode;
  rq.Resolution = screen ? dm.Settings.DisplayResolution : dm.Settings.SimulationResolution;
  rq.YarnSize = dm.Settings.YarnDisplaySize;
  rq.RoundFloatEnds = true;
  return rq;
}

// Both flags count: a run that reports completion but was aborted is treated as not delivered.
bool OutputsDelivered(const TSimulationResult& r) { return r.Completed && !r.SimulationAbort; }

}  // namespace

TExportOptions ExportOptionsOf(TDM& dm) {
  TExportOptions o;
  o.Delivery = ScreenDeliveryOptions(dm);
  o.PrinterProfile = PrinterProfile.get();
  o.SemiTransparentBackground = dm.SemiTransparentBackground;
  // Held at 1 or more because it serves as a divisor: a setting of 0 or -3 becomes 1, while 4
  // stays 4.
  o.MappingQuality = std::max(dm.Settings.SimulationMapping, 1);
  return o;
}

bool SimulateView3DPicture(TDM& dm, bool backSide, std::shared_ptr<TDibImage>& target, std::int32_t startEnd,
                           std::int32_t startPick) {
  TSimulationRequest rq = OutputsRequest(dm, 5, true);
  rq.StartEnd = startEnd;
  rq.StartPick = startPick;
  std::shared_ptr<TDibImage> picture;
  const auto r = SimulateFabric(dm, rq, backSide, MakeView3DOutput(ScreenDeliveryOptions(dm), picture));
  // A run without a picture counts as a failure too, so target is never replaced by null.
  if (!OutputsDelivered(r) || !picture) return false;
  target = std::move(picture);
  return true;
}

std::shared_ptr<TDibImage> SimulateFormPicture(TDM& dm, double widthMm, double heightMm) {
  TSimulationRequest rq = OutputsRequest(dm, 7, true);
  rq.Width = widthMm;
  rq.Height = heightMm;
  std::shared_ptr<TDibImage> picture;
  const auto r = SimulateFabric(dm, rq, false, MakeFormPictureOutput(ScreenDeliveryOptions(dm), picture));
  return OutputsDelivered(r) ? picture : nullptr;
}

bool SimulateFullRepeat(TDM& dm, int renderMode, TFullRepeatFiles& files) {
  // Other values, FullRepeatCancel among them, are turned away before a run starts.
  if (renderMode != FullRepeatRealScale && renderMode != FullRepeatFullResolution) return false;
  TSimulationRequest rq = OutputsRequest(dm, 14, true);
  TFullRepeatFiles made;
  // Must be set before the run: the output reads RenderMode through its reference to made, and
  // decides from it whether a second file is written.
  made.RenderMode = renderMode;
  const auto& s = dm.Settings;
  const TFullRepeatScale scale =
      FullRepeatScaleOf(renderMode, s.DisplayWidthValue, s.DisplayHeightValue, s.DisplayResolution);
  const auto r = SimulateFabric(dm, rq, false, MakeFullRepeatOutput(ScreenDeliveryOptions(dm), scale, made));
  if (!OutputsDelivered(r)) return false;
  files = std::move(made);
  return true;
}

bool SimulateReportPicture(TDM& dm, double widthMm, double heightMm, bool backSide, bool resampled, bool forScreen,
                           TReportPicture& out, double zoomFactor) {
  TSimulationRequest rq = OutputsRequest(dm, 4, false);
  // The report picture is the printer's.
  rq.Resolution = dm.Settings.PrinterResolution;
  // A zoom that is zero, negative, infinite or not a number leaves the request's default in place.
  if (std::isfinite(zoomFactor) && zoomFactor > 0) rq.ZoomFactor = zoomFactor;
  rq.Width = widthMm;
  rq.Height = heightMm;
  rq.BackSide = backSide;
  TExportOptions o = ExportOptionsOf(dm);
  // The side goes into the request, the export options and the argument of SimulateFabric. Keep
  // the three equal when changing one.
  o.BackSide = backSide;
  TReportPictureRequest request;
  request.Resampled = resampled;
  request.ForScreen = forScreen;
  request.WaveEffectOn = dm.FabricOptions.WaveActive;
  request.WaveAmplitudeX = dm.FabricOptions.WaveColumnAmplitude;
  request.WaveAmplitudeY = dm.FabricOptions.WaveRowAmplitude;
  TReportPicture made;
  const auto r = SimulateFabric(dm, rq, backSide, MakeReportPictureOutput(o, request, made));
  if (!OutputsDelivered(r)) {
    // The caller never learns the name in made after a failure, so a file already begun has to be
    // removed here.
    if (!made.FileName.empty()) std::remove(made.FileName.c_str());
    return false;
  }
  out = std::move(made);
  return true;
}

// The name goes to the output as given, without the extension check that the two picture exports
// below make first.
bool ExportSimulationForInkJet(TDM& dm, const std::string& fileName) {
  const auto r = SimulateFabric(dm, OutputsRequest(dm, 8, false), false, MakeInkJetOutput(ExportOptionsOf(dm), fileName));
  return OutputsDelivered(r);
}

bool CheckExportFileName(const std::string& fileName) {
  if (ExportKindOf(fileName) != TExportKind::Unknown) return true;
  // The message text is followed by the bare file name, without its folder, so a refused cloth.gif
  // is named as cloth.gif.
  UI().ShowMessage(TTranslationStore::Instance().Text("Simulation", "IDS_7") + " " + ExtractFileName(fileName),
                   TMsgKind::Warning);
  return false;
}

bool ExportSimulationLowResolution(TDM& dm, const std::string& fileName) {
  if (!CheckExportFileName(fileName)) return false;
  const auto r = SimulateFabric(dm, OutputsRequest(dm, 11, false), false,
                                MakeLowResolutionOutput(ExportOptionsOf(dm), fileName));
  return OutputsDelivered(r);
}

bool ExportSimulationImage(TDM& dm, const std::string& fileName, bool withDisplayProfile) {
  if (!CheckExportFileName(fileName)) return false;
  TExportOptions o = ExportOptionsOf(dm);
  o.ExportWithDisplayProfile = withDisplayProfile;
  const auto r = SimulateFabric(dm, OutputsRequest(dm, 12, false), false, MakeImageExportOutput(o, fileName, false));
  return OutputsDelivered(r);
}

bool SendSimulationToMapping(TDM& dm, bool withDisplayProfile, std::string& mappingFile) {
  TExportOptions o = ExportOptionsOf(dm);
  o.ExportWithDisplayProfile = withDisplayProfile;
  // Uses the same output as ExportSimulationImage, but with an empty name and the last argument
  // true. The path therefore comes from MappingFileName afterwards, and mappingFile stays
  // unchanged when the run fails.
  const auto r = SimulateFabric(dm, OutputsRequest(dm, 12, false), false, MakeImageExportOutput(o, {}, true));
  if (!OutputsDelivered(r)) return false;
  mappingFile = MappingFileName();
  return true;
}
