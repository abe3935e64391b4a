#include "production/ui/CardImportCommands.h"

#include <QAction>
#include <QPointer>
#include <memory>

#include "document/DM.h"
#include "production/ui/ImportCardF.h"
#include "shell/ui/MainActions.h"
#include "shell/ui/MainForm.h"

void AttachCardImportCommands(TMainForm& form, TDM& dm) {
  TMainActions& a = form.Actions();
  auto window = std::make_shared<QPointer<TImportCardFrom>>();
  a.Attach("ActOpenCard", [&form, &dm, window](QAction*) {
    if (!*window) *window = new TImportCardFrom(form, dm, &form);
    (*window)->show();
    (*window)->raise();
    (*window)->activateWindow();
  });
  a.AttachUpdate("ActOpenCard", [&dm](QAction* act) { act->setEnabled(dm.Doc().JacquardMode); });
}
