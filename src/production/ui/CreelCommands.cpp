/*
 * Ties one main window action to a creel window that is made on demand and reused while open.
 */
#include "production/ui/CreelCommands.h"

#include <QAction>
#include <QPointer>
#include <memory>

#include "document/DM.h"
#include "production/ui/EncantrageF.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainWindow.h"

void AttachCreelCommands(TMainWindow& form, TDM& dm) {
  TMainActions& a = form.Actions();
  // One creel table, brought to the front; closing it frees it.
  auto creel = std::make_shared<QPointer<TEncantrageForm>>();
  a.Attach("ActEncantrage", [&form, &dm, creel](QAction*) {
    // The QPointer turns null when the window is deleted, and a new one is then made.
    if (!*creel) *creel = new TEncantrageForm(dm, &form);
    (*creel)->show();
    (*creel)->raise();
    (*creel)->activateWindow();
  });
}
