// The program's wiring: each subsystem's windows register on the main window
// in one call, in the order their commands attach.
#include "ProgramSetup.h"

#include "assistants/ui/AssistantsUi.h"
#include "catalogue/ui/CatalogueUi.h"
#include "colourtools/ArgyllSpectro.h"
#include "dobby/DobbyUi.h"
#include "document/DM.h"
#include "jacquard/WeaveLibrary.h"
#include "jacquard/ui/JacquardUi.h"
#include "platform/Folders.h"
#include "production/ui/JC6Pictures.h"
#include "production/ui/ProductionUi.h"
#include "reports/ui/ReportsUi.h"
#include "shell/ui/MainForm.h"
#include "shell/ui/WebUpdateCommands.h"
#include "simulation/SimulationOutputs.h"
#include "simulation/ui/SimulationUi.h"
#include "view3d/ui/View3DUi.h"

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
  RegisterDobbyUi(form, dm);
  RegisterSimulationUi(form, dm);
  RegisterJacquardUi(form, dm);
  RegisterView3DUi(form, dm);
  RegisterCatalogueUi(form, dm);
  RegisterProductionUi(form, dm);
  RegisterAssistantsUi(form, dm);
  RegisterReportsUi(form, dm);
  AttachWebUpdateCommands(form, dm);
}
