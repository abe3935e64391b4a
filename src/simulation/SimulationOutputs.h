// The simulation runs that the data module and the main window start: the
// screen simulation (mode 0) and the fabric file's preview (mode 6), with
// their delivery options taken from the data module's settings.
#pragma once

#include <functional>
#include <memory>

#include "simulation/PictureDelivery.h"
#include "simulation/SimulateFabric.h"

class TDM;

// Options of a picture for the screen: orientation, resampling, the cut
// edges, the display profile and IDS_1248 on a failed conversion.
TDeliveryOptions ScreenDeliveryOptions(TDM& dm);

// Mode 6 at 200 dpi, yarn size 6, silently: null when no picture was made
// (a yarn without picture, a refused fabric, a stopped run).
std::shared_ptr<TDibImage> SimulateFilePreview(TDM& dm);
// Makes the data module's saves store the simulation as their preview.
void InstallSimulationPreview(TDM& dm);

// Mode 0 of the shown area (screen pixels) from the start end and pick at
// the main window's zoom; show receives the finished RGB picture.
TSimulationResult SimulateForWindow(TDM& dm, int shownWidth, int shownHeight, std::int32_t startEnd,
                                    std::int32_t startPick, const std::function<void(TDibImage&)>& show,
                                    double zoomFactor = 1.0);
