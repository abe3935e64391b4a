/*
 * Passes the window and the document to both command groups.
 */
#include "view3d/ui/View3DUi.h"

#include "view3d/ui/Sim3DCommands.h"
#include "view3d/ui/View3DCommands.h"

void RegisterView3DUi(TMainWindow& form, TDM& dm) {
  AttachView3DCommands(form, dm);
  AttachSim3DCommands(form, dm);
}
