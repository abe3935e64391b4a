#include "assistants/ui/FabricAssistantCommands.h"

#include "assistants/ui/DobbyWF.h"
#include "assistants/ui/JacquardWF.h"
#include "shell/ui/MainForm.h"

void AttachFabricAssistantCommands(TMainForm& form, TDM& dm) {
  // The new-fabric commands ask about unsaved edits first, run the assistant
  // and finish the fabric when it ends with OK.
  form.NewDobbyAssistant = [&form, &dm] {
    TDobbyWizardFrom wizard(dm, form.Folders().AppDataProductFolder, &form);
    return NewFabricDialogRunner()(wizard) == QDialog::Accepted;
  };
  form.NewJacquardAssistant = [&form, &dm] {
    TNewJacForm wizard(dm, form.Folders().AppDataProductFolder, &form);
    return NewFabricDialogRunner()(wizard) == QDialog::Accepted;
  };
}
