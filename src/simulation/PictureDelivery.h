// Delivery of a simulation picture held in memory: the zones of a prepared
// run resampled strip by strip into the target picture, the cut-edge
// overlay, the conversion to RGB through the display profile and the
// orientation (first end at the left unless FirstEndAtRight, first pick at
// the bottom). Mode 0 hands the picture to the simulation window, mode 6
// makes the fabric file's preview.
#pragma once

#include <functional>
#include <memory>

#include "simulation/BandRenderer.h"
#include "simulation/CutEdges.h"
#include "simulation/SimulationContext.h"

class TCMProfile;

inline constexpr int FilePreviewSize = 123;

struct TDeliveryOptions {
  bool FirstEndAtRight = false;
  bool HighQualityResampling = true;
  bool CutEdgeOverlay = false;
  TCutEdgePictures Borders;
  const TCMProfile* DisplayProfile = nullptr;
  // Shows IDS_1248; the picture is then delivered unconverted.
  std::function<void()> OnConversionFailed;
  std::function<void(std::int64_t, std::int64_t)> StepProgress;
  TBandEffects Effects;
  TBandSwitches Switches;
};

// A delivery's band renderer: its progress, the caller's effects over the
// renderer's own, and its switches.
void SetUpDeliveryRenderer(TBandRenderer& renderer, const TDeliveryOptions& options);

// Rows of the target that the band starting at picture row yTop covers.
TDibRect StripRows(const TSimulationState& s, std::int64_t yTop, int bandHeight, int targetWidth, int targetHeight);

// Mirrors left to right when asked, then flips top to bottom.
void OrientPicture(TDibImage& picture, bool firstEndAtRight);

// All zones of the run into target (already sized), each band after the
// cut-edge overlay when one is given. False when the run stopped early.
bool RenderZonesInto(TSimulationContext& run, TDibImage& target, const TDeliveryOptions& options,
                     const TCutEdges* cutEdges);

// Mode 0: a picture of the shown size, converted and oriented, handed to show.
TSimulationOutput MakeWindowOutput(TDeliveryOptions options, std::function<void(TDibImage& picture)> show);
// Mode 6: a 123 x 123 32-bit preview into preview.
TSimulationOutput MakeFilePreviewOutput(TDeliveryOptions options, std::shared_ptr<TDibImage>& preview);
