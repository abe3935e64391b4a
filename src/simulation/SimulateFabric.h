// The entry of every simulation run: the checks made before any pixel is
// drawn, the run's private copy of the fabric (needle-loom pick doubling,
// mode-12 widening and the back-side inversion are made on that copy), the
// geometry, then the renderer's output stage, and the clean-up whatever the
// outcome. One run at a time: a second call while one is active is refused.
#pragma once

#include <cstdint>

#include "simulation/SimulationContext.h"

class TDM;
struct TMemoryFacts;

// The output stage that SimulateFabric runs when none is given.
void SetSimulationOutput(TSimulationOutput output);
const TSimulationOutput& SimulationOutput();

// True while a run is active: a command that edits the fabric waits for
// the end of the run (the run itself works on its own copy).
bool IsSimulationRunning();

// The settings of a run, from the data module's settings and options.
TSimulationSettings SimulationSettingsOf(const TDM& dm);
// The run's copy of the open fabric.
void CopySimulationFabric(const TFabricDocument& doc, TSimulationFabric& fabric);

// Needle loom: every pick inserted twice (on the run's copy).
void DoublePicksForNeedleLoom(TSimulationFabric& fabric, std::int32_t mode);
// Mode 12: warp and weft repeats widened to at least 300 (on the copy).
void WidenRepeatsForExport(TSimulationFabric& fabric);
// Back side: every weave point inverted (on the copy).
void InvertWeaveForBackSide(TSimulationFabric& fabric);

struct TSimulationResult {
  bool Completed = false;      // the output stage was reached
  bool SimulationAbort = false;
};

// Runs one simulation of the open fabric. Messages go through the user
// interface (none in mode 6); the document is read, never written.
// invertWeave: the back-side run of the report and the 3D view.
TSimulationResult SimulateFabric(TDM& dm, const TSimulationRequest& request, bool invertWeave = false,
                                 const TSimulationOutput& output = {});
// The same with given settings and memory facts; the output stage sees the
// prepared run (tests read it there).
TSimulationResult SimulateFabric(const TFabricDocument& doc, const TSimulationSettings& settings,
                                 const TMemoryFacts& memory, const TSimulationRequest& request, bool invertWeave,
                                 const TSimulationOutput& output);
