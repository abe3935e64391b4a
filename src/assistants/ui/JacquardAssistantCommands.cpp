// Opening the jacquard assistant and the converter from the main window.
#include "assistants/ui/JacquardAssistantCommands.h"

#include <QAction>
#include <memory>

#include "assistants/ui/DepavageF.h"
#include "assistants/ui/JacqWizardF.h"
#include "document/DM.h"
#include "jacquard/JacquardDesignRules.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainWindow.h"

void AttachJacquardAssistantCommands(TMainWindow& form, TDM& dm) {
  TMainActions& A = form.Actions();
  A.Attach("ActLattageWizard", [&dm](QAction*) {
    // Owned by the application, not the main window, as every modal assistant.
    auto wizard = std::make_unique<TJacqWizardForm2>(dm);
    JacqWizardForm2 = wizard.get();
    AssistantDialogRunner()(*wizard);
  });
  A.AttachUpdate("ActLattageWizard",
                 [&dm](QAction* a) { a->setEnabled(TJacquardDesignRules::DesignAllocated(dm.Doc())); });
  A.Attach("ActDepavage", [&form, &dm](QAction*) { ShowDepavageForm(form, dm); });
  A.AttachUpdate("ActDepavage", [&dm](QAction* a) { a->setEnabled(TJacquardDesignRules::JacquardOnly(dm.Doc())); });
}
