/*
 * Passes the same main window and TDM to seven attach functions in turn. No state is kept here, so
 * the arguments must stay valid for as long as the handlers bound by those functions.
 */
#include "assistants/ui/AssistantsUi.h"

#include "assistants/ui/AnalysisCommands.h"
#include "assistants/ui/FabricAssistantCommands.h"
#include "assistants/ui/JacquardAssistantCommands.h"
#include "assistants/ui/KeyboardEntryCommands.h"
#include "assistants/ui/StatJacqF.h"
#include "assistants/ui/TowelWizardCommands.h"
#include "assistants/ui/WeaveRepeatF.h"

void RegisterAssistantsUi(TMainWindow& form, TDM& dm) {
  AttachAnalysisCommands(form, dm);
  AttachJacquardAssistantCommands(form, dm);
  AttachStatJacqCommands(form, dm);
  AttachKeyboardEntryCommands(form, dm);
  AttachFabricAssistantCommands(form, dm);
  AttachTowelWizardCommands(form, dm);
  AttachWeaveRepeatCommands(form, dm);
}
