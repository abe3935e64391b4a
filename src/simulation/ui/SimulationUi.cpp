/*
 * Passes the main window and data module to three attach functions, one for each group of
 * commands.
 */
#include "simulation/ui/SimulationUi.h"

#include "simulation/ui/SiblingLinkCommands.h"
#include "simulation/ui/SimulationCommands.h"
#include "simulation/ui/SlideshowCommands.h"

void RegisterSimulationUi(TMainWindow& form, TDM& dm) {
  AttachSimulationCommands(form, dm);
  AttachSlideshowCommands(form, dm);
  AttachSiblingLinkCommands(form, dm);
}
