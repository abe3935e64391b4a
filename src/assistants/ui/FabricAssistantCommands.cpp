/*
 * Connects the main window's fabric commands to their assistants. A command builds its dialog on
 * the stack and passes it to one replaceable runner, so the dialog is gone when the command ends.
 * The callbacks keep references to the window and the data module, which must outlive them.
 */
#include "assistants/ui/FabricAssistantCommands.h"

#include "assistants/ui/DobbyWF.h"
#include "assistants/ui/DraftWF.h"
#include "assistants/ui/JacquardWF.h"
#include "assistants/ui/RentrageF.h"
#include "document/DM.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainWindow.h"

// Returns a reference to one static function, so a replacement stays in force for later calls
// until it is set back.
std::function<int(QDialog&)>& FabricAssistantDialogRunner() {
  static std::function<int(QDialog&)> run = [](QDialog& d) { return d.exec(); };
  return run;
}

void AttachFabricAssistantCommands(TMainWindow& form, TDM& dm) {
  // The new-fabric commands ask about unsaved edits first, run the assistant
  // and finish the fabric when it ends with OK.
  form.NewDobbyAssistant = [&form, &dm] {
    TDobbyWizardFrom wizard(dm, form.Folders().AppDataProductFolder, &form);
    return FabricAssistantDialogRunner()(wizard) == QDialog::Accepted;
  };
  form.NewJacquardAssistant = [&form, &dm] {
    TNewJacForm wizard(dm, form.Folders().AppDataProductFolder, &form);
    return FabricAssistantDialogRunner()(wizard) == QDialog::Accepted;
  };

  // The drafting tools of the dobby workspace, shown modally.
  TMainActions& A = form.Actions();
  A.Attach("ActDraftingWizard", [&form, &dm](QAction*) {
    TDraftWizardForm wizard(dm, &form);
    // The result is ignored: entries are already in the fabric, whichever way the dialog closes.
    FabricAssistantDialogRunner()(wizard);
  });
  A.AttachUpdate("ActDraftingWizard", [&dm](QAction* a) { a->setEnabled(!dm.Doc().JacquardMode); });
  A.Attach("ActDraftingLibrary", [&form, &dm](QAction*) {
    TRentrageForm library(dm, &form);
    FabricAssistantDialogRunner()(library);
  });
  A.AttachUpdate("ActDraftingLibrary",
                 [&dm](QAction* a) { a->setEnabled(!dm.Doc().JacquardMode && dm.DatabaseOpen()); });
}
