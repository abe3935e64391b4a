#include "production/ui/CreelCommands.h"

#include <QAction>
#include <QPointer>
#include <memory>

#include "document/DM.h"
#include "production/ui/EncantrageF.h"
#include "shell/ui/MainActions.h"
#include "shell/ui/MainForm.h"

void AttachCreelCommands(TMainForm& form, TDM& dm) {
  TMainActions& a = form.Actions();
  // One creel table, brought to the front; closing it frees it.
  auto creel = std::make_shared<QPointer<TEncantrageForm>>();
  a.Attach("ActEncantrage", [&form, &dm, creel](QAction*) {
    if (!*creel) *creel = new TEncantrageForm(dm, &form);
    (*creel)->show();
    (*creel)->raise();
    (*creel)->activateWindow();
  });
}
