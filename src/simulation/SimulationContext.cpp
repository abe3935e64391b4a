/*
 * The worker pool is made on demand; a changed thread count invalidates earlier references.
 */
#include "simulation/SimulationContext.h"

TBandWorkerPool& TSimulationContext::Workers() {
  if (!Pool || Pool->ThreadCount() != SimulationThreadCount(Settings.ThreadCount))
    Pool = std::make_unique<TBandWorkerPool>(Settings.ThreadCount);
  return *Pool;
}
