/*
 * Binds two actions of the main window to their dialogs, each with an update handler that decides
 * when it is enabled. The document's jacquard mode is read at each call, not at attach time.
 */
#include "production/ui/ProductionCommands.h"

#include <QAction>
#include <QPointer>

#include "document/DM.h"
#include "production/ui/DB1ImportF.h"
#include "production/ui/JacquardExport.h"
#include "production/ui/MachineF.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainWindow.h"

void AttachProductionCommands(TMainWindow& form, TDM& dm) {
  TMainActions& a = form.Actions();
  auto* jacquard = new TJacquardExport(form, dm);
  a.Attach("ActExportMachineSmall", [&form, &dm, jacquard](QAction*) {
    // A jacquard fabric goes to the one jacquard export dialog.
    if (dm.Doc().JacquardMode) {
      jacquard->OpenMecanicForm();
      return;
    }
    // A new dialog each time, shown modally and freed when closed.
    auto* dialog = new TMachineForm(dm, &form);
    dialog->exec();
  });
  a.AttachUpdate("ActExportMachineSmall", [&a](QAction* act) { act->setEnabled(a.Find("ActSaveAs")->isEnabled()); });
  // The handler's copies share this one pointer. It turns null when the window is destroyed, so
  // the next click builds a new one; otherwise the existing window is brought forward.
  auto converter = std::make_shared<QPointer<TDB1Importer>>();
  a.Attach("ActDB1Converter", [&form, &dm, converter](QAction*) {
    if (!*converter) *converter = new TDB1Importer(dm, &form);
    (*converter)->show();
    (*converter)->raise();
    (*converter)->activateWindow();
  });
  a.AttachUpdate("ActDB1Converter", [&dm](QAction* act) { act->setEnabled(!dm.Doc().JacquardMode); });
}
