// Program entry: the shell runs the start-up, the message loop and the shutdown.
#include "assistants/ui/AnalysisCommands.h"
#include "assistants/ui/FabricAssistantCommands.h"
#include "assistants/ui/JacquardAssistantCommands.h"
#include "assistants/ui/KeyboardEntryCommands.h"
#include "assistants/ui/StatJacqF.h"
#include "assistants/ui/TowelWizardCommands.h"
#include "assistants/ui/WeaveRepeatF.h"
#include "catalogue/ui/CatalogFormCommands.h"
#include "catalogue/ui/CatalogueCommands.h"
#include "catalogue/ui/CatalogueDataCommands.h"
#include "catalogue/ui/DataF.h"
#include "catalogue/ui/MultiPrintCommands.h"
#include "dobby/DesignCommands.h"
#include "dobby/TechDobbyCommands.h"
#include "jacquard/ui/JacquardCommands.h"
#include "jacquard/ui/PointPaperFileCommands.h"
#include "jacquard/ui/WeaveLibraryCommands.h"
#include "production/ui/CreelCommands.h"
#include "production/ui/FloppyExport.h"
#include "production/ui/JC6Pictures.h"
#include "production/ui/ProductionCommands.h"
#include "production/ui/WarpCommands.h"
#include "reports/TechnicalSheet.h"
#include "reports/ui/ReportCommands.h"
#include "shell/ui/Startup.h"
#include "shell/ui/WebUpdateCommands.h"
#include "simulation/SimulationOutputs.h"
#include "simulation/ui/SiblingLinkCommands.h"
#include "simulation/ui/SimulationCommands.h"
#include "simulation/ui/SlideshowCommands.h"
#include "view3d/ui/Sim3DCommands.h"
#include "view3d/ui/View3DCommands.h"

int main(int argc, char** argv) {
  AddMainFormSetup(AttachTechDobbyCommands);
  AddMainFormSetup([](TMainForm& form, TDM&) { AttachDesignCommands(form); });
  AddMainFormSetup(AttachSimulationCommands);
  AddMainFormSetup(AttachJacquardCommands);
  AddMainFormSetup(AttachWeaveLibraryCommands);
  AddMainFormSetup(AttachView3DCommands);
  AddMainFormSetup(AttachSim3DCommands);
  AddMainFormSetup(AttachCatalogueDataCommands);
  AddMainFormSetup(AttachProductionCommands);
  AddMainFormSetup(AttachCreelCommands);
  AddMainFormSetup(AttachWarpCommands);
  AddMainFormSetup(AttachFloppyCommands);
  AddMainFormSetup(AttachAnalysisCommands);
  AddMainFormSetup(AttachJacquardAssistantCommands);
  AddMainFormSetup(AttachStatJacqCommands);
  AddMainFormSetup(AttachKeyboardEntryCommands);
  AddMainFormSetup(AttachFabricAssistantCommands);
  AddMainFormSetup(AttachTowelWizardCommands);
  // JC6 cards carry pictures of the fabric's simulation.
  InstallJC6Pictures(SimulateFormPicture);
  // The XML export writes the technical sheet's rows.
  AddMainFormSetup([](TMainForm&, TDM& dm) { InstallReportTables(dm); });
  // Print, preview and XML export of the technical sheet.
  AddMainFormSetup([](TMainForm& form, TDM& dm) { AttachReportCommands(form, dm); });
  AddMainFormSetup(AttachWeaveRepeatCommands);
  AddMainFormSetup(AttachDataFormCommands);
  // The fabric search and the fabric explorer.
  AddMainFormSetup(AttachCatalogueCommands);
  // The fabric catalogue and the Colorweave converter.
  AddMainFormSetup(AttachCatalogFormCommands);
  // The multi-fabric list's print and the batch print.
  AddMainFormSetup(AttachMultiPrintCommands);
  AddMainFormSetup(AttachPointPaperFileCommands);
  AddMainFormSetup(AttachSlideshowCommands);
  AddMainFormSetup(AttachWebUpdateCommands);
  AddMainFormSetup(AttachSiblingLinkCommands);
  return RunProgram(argc, argv);
}
