#include "simulation/SimulationOutputs.h"

#include "colour/CMProfile.h"
#include "document/DM.h"
#include "document/SharedPictures.h"
#include "platform/UserInterface.h"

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
  return o;
}

std::shared_ptr<TDibImage> SimulateFilePreview(TDM& dm) {
  TSimulationRequest rq;
  rq.Mode = 6;
  rq.Resolution = 200;
  rq.YarnSize = 6;
  rq.RoundFloatEnds = true;
  TDeliveryOptions options = ScreenDeliveryOptions(dm);
  // A save shows no simulation message; the drawdown stands in for a failure.
  options.OnConversionFailed = nullptr;
  options.StepProgress = nullptr;
  std::shared_ptr<TDibImage> preview;
  const TSimulationResult r = SimulateFabric(dm, rq, false, MakeFilePreviewOutput(options, preview));
  if (!r.Completed || r.SimulationAbort) return nullptr;
  return preview;
}

void InstallSimulationPreview(TDM& dm) {
  dm.SimulatePreview = [&dm] { return SimulateFilePreview(dm); };
}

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
