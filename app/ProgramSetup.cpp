// The program's wiring, in the order the subsystems' commands attach.
#include "ProgramSetup.h"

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
#include "colourtools/ArgyllSpectro.h"
#include "catalogue/ui/MultiPrintCommands.h"
#include "dobby/DesignCommands.h"
#include "dobby/TechDobbyCommands.h"
#include "document/DM.h"
#include "jacquard/WeaveLibrary.h"
#include "jacquard/ui/JacquardCommands.h"
#include "jacquard/ui/PointPaperFileCommands.h"
#include "jacquard/ui/WeaveLibraryCommands.h"
#include "platform/Folders.h"
#include "production/ui/CardImportCommands.h"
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

void InstallProgramHooks() {
  static const bool installed = [] {
    // JC6 cards carry pictures of the fabric's simulation.
    InstallJC6Pictures(SimulateFormPicture);
    // A new weave library starts with the basic weaves the program ships.
    NewWeaveLibraryHook() = [](TDataSet& weaves) {
      InstallStarterWeaves(weaves, ResourcesFolder() + "weaves/StarterWeaves.txt");
    };
    // The first instrument is measured through ArgyllCMS.
    RegisterArgyllSpectro();
    return true;
  }();
  (void)installed;
}

void AttachProgramCommands(TMainForm& form, TDM& dm) {
  AttachTechDobbyCommands(form, dm);
  AttachDesignCommands(form);
  AttachSimulationCommands(form, dm);
  AttachJacquardCommands(form, dm);
  AttachWeaveLibraryCommands(form, dm);
  AttachView3DCommands(form, dm);
  AttachSim3DCommands(form, dm);
  AttachCatalogueDataCommands(form, dm);
  AttachProductionCommands(form, dm);
  AttachCreelCommands(form, dm);
  AttachWarpCommands(form, dm);
  AttachFloppyCommands(form, dm);
  AttachCardImportCommands(form, dm);
  AttachAnalysisCommands(form, dm);
  AttachJacquardAssistantCommands(form, dm);
  AttachStatJacqCommands(form, dm);
  AttachKeyboardEntryCommands(form, dm);
  AttachFabricAssistantCommands(form, dm);
  AttachTowelWizardCommands(form, dm);
  // The XML export writes the technical sheet's rows.
  InstallReportTables(dm);
  // Print, preview and XML export of the technical sheet.
  AttachReportCommands(form, dm);
  AttachWeaveRepeatCommands(form, dm);
  AttachDataFormCommands(form, dm);
  // The fabric search and the fabric explorer.
  AttachCatalogueCommands(form, dm);
  // The fabric catalogue and the Colorweave converter.
  AttachCatalogFormCommands(form, dm);
  // The multi-fabric list's print and the batch print.
  AttachMultiPrintCommands(form, dm);
  AttachPointPaperFileCommands(form, dm);
  AttachSlideshowCommands(form, dm);
  AttachWebUpdateCommands(form, dm);
  AttachSiblingLinkCommands(form, dm);
}
