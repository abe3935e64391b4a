// The simulation runs that the data module and the main window start: the
// screen simulation (mode 0) and the fabric file's preview (mode 6), with
// their delivery options taken from the data module's settings.
#pragma once

#include <functional>
#include <memory>

#include "simulation/PictureDelivery.h"
#include "simulation/SimulateFabric.h"
#include "simulation/SimulationExports.h"
#include "simulation/SimulationPictures.h"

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

// The entry points of the other modes, each a whole run of the open fabric
// (the document is read, never written). False when the run stopped before
// its picture or file was delivered; file errors throw EFileError.

// Options of the export modes: those of the screen plus the printer profile
// and the mapping divisor.
TExportOptions ExportOptionsOf(TDM& dm);
// Mode 5: the 3D view's face (backSide false) or back picture into target,
// from the start end and pick.
bool SimulateView3DPicture(TDM& dm, bool backSide, std::shared_ptr<TDibImage>& target, std::int32_t startEnd = 0,
                           std::int32_t startPick = 0);
// Mode 7: the picture of the colourway table, the colourway sheet and the
// card files, of the given millimetres at the screen scale.
std::shared_ptr<TDibImage> SimulateFormPicture(TDM& dm, double widthMm, double heightMm);
// Mode 14 (100 real scale, 101 full resolution) into the full-repeat files.
bool SimulateFullRepeat(TDM& dm, int renderMode, TFullRepeatFiles& files);
// Mode 4, the wave switches taken from the fabric's options, at the
// printer resolution and the given zoom (percent / 100).
bool SimulateReportPicture(TDM& dm, double widthMm, double heightMm, bool backSide, bool resampled, bool forScreen,
                           TReportPicture& out, double zoomFactor = 1.0);
// Mode 8: the ink-jet CIELab TIFF.
bool ExportSimulationForInkJet(TDM& dm, const std::string& fileName);
// Mode 11 and mode 12 to a picture file: an extension other than .png,
// .jpg, .jpeg, .tif, .tiff, .bmp and .dff is refused with a message before
// anything is rendered.
bool ExportSimulationLowResolution(TDM& dm, const std::string& fileName);
bool ExportSimulationImage(TDM& dm, const std::string& fileName, bool withDisplayProfile);
// Mode 12 to the garment-mapping program's "mapping.bmp"; its path into mappingFile.
bool SendSimulationToMapping(TDM& dm, bool withDisplayProfile, std::string& mappingFile);
// The refusal of an export name (IDS_7 of the simulation's texts); false for such a name.
bool CheckExportFileName(const std::string& fileName);
