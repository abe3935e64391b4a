// The two report objects that show the fabric as a picture: the realistic
// simulation rendered for the report ("3D Simulation") and the flat colour
// drawdown, one pixel per end and pick ("2D Simulation"). The run fills
// them before they are drawn.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "reports/ReportObjects.h"

class TDM;

class TReportSimulation3D : public TReportPictureObject {
public:
  double Scale = 100;        // per cent of the design zoom
  bool BackSide = false;
  bool RemoveScisors = false;
  bool OnlyOneRepeat = false;  // kept with the template only
  bool UseCustomBackGround = false;
  TReportColor CustomBackGroundColor = 0xFFFFFF;
  std::string Filename;      // the high-resolution file of the last fill
  // The template's size, which every fill renders; a needle-loom fill
  // resizes Box to the size simulated.
  double TemplateWidth = -1, TemplateHeight = -1;
  void Load(const TReportProps& props) override;
  void Draw(TReportContext& context, const TReportRect& box, TDisplayPage& page) override;
};

class TReportSimulation2D : public TReportPictureObject {
public:
  int Contrast = 0;  // darkening of the warp colours, 0..255
  void Load(const TReportProps& props) override;
};

// "simulation3d" and "simulation2d".
void RegisterSimulationReportObjects();

// Millimetres of a box side in report units: round(units x 0.2645833).
int ReportUnitsToMillimetres(double units);

// Fills a simulation object; other objects are left alone. The rendered
// file goes into tempFiles for the run to delete. The document is never
// written: the back side renders from the run's copy of the weave. The 3D
// picture is rendered at Scale per cent of designZoom (the main window's
// zoom, percent / 100).
void FillSimulationReportObject(TDM& dm, TReportObject& object, std::vector<std::string>& tempFiles,
                                double designZoom = 1.0);

class TReportRun;
// Registers the two kinds and adds their fill to the run's BeforePrint,
// after whatever filler it already has; designZoom gives the main window's
// zoom at each fill (none: 1).
void InstallSimulationReportFill(TReportRun& run, TDM& dm, std::function<double()> designZoom = nullptr);
