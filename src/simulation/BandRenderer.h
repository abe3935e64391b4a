// The band renderer: the fixed sequence of steps that turns one zone of the
// fabric into finished Lab pixels (clear, yarns, floats and overhangs,
// crossing, then the finishing effects that are switched on), and the zone
// loop that renders a whole picture zone by zone.
#pragma once

#include <cstdint>
#include <functional>

#include "simulation/SimulationContext.h"
#include "simulation/YarnDrawing.h"

// A finishing step on the band whose first picture row is yTop.
using TBandStep = std::function<void(TSimulationContext& run, TDibImage& band, std::int64_t yTop)>;

// The finishing effects, each run when its switch is on and it is given;
// the relief is there from the start, the others come with their effects.
struct TBandEffects {
  TBandStep Relief, Delavage, DelavageAll, Pile, Feutrage, AllOverPile, Seersucker, TowelLoops, Surimpression,
      Pressure, Ombrage, Economic;
};

// Each step given in from replaces that of into; the others stay as they are,
// so a caller's own steps never wipe the renderer's effects.
void OverrideBandEffects(TBandEffects& into, const TBandEffects& from);

// The switches the band renderer reads that the fabric options do not carry.
struct TBandSwitches {
  bool EconomicOn = false;
};

class TBandRenderer {
public:
  explicit TBandRenderer(TSimulationContext& run);

  // StepProgress(k, n) of the data module; the band renderer asks for k of
  // 14 when the picture has a single zone, the zone loop for z of zones - 1.
  std::function<void(std::int64_t, std::int64_t)> StepProgress;
  TBandEffects Effects;
  TBandSwitches Switches;
  // Called as each step ends (1 clear, 2 yarns, 3 floats, 4 crossing, 15 the
  // effects): what a profile of the band needs, nothing else.
  std::function<void(int step)> StepDone;

  // Renders picks firstPick <= p < endPick (run indexes) of the zone whose
  // first picture row is yTop into the zone buffers.
  void RenderSimulationBand(std::int64_t firstPick, std::int64_t endPick, std::int64_t yTop);

  // Every zone, then the partial one; after each band handle(yTop) takes
  // the band. False when the run was aborted (or a buffer could not be
  // made for the partial zone) before the end.
  bool RenderZones(const std::function<void(std::int64_t yTop)>& handle);

  bool SingleZone() const;

private:
  void Progress(int step);
  void Done(int step);

  TSimulationContext& run_;
};
