/*
 * Passes form and dm to three attach functions, one after another, and keeps no state of its own.
 */
#include "jacquard/ui/JacquardUi.h"

#include "jacquard/ui/JacquardCommands.h"
#include "jacquard/ui/PointPaperFileCommands.h"
#include "jacquard/ui/WeaveLibraryCommands.h"

void RegisterJacquardUi(TMainWindow& form, TDM& dm) {
  AttachJacquardCommands(form, dm);
  AttachWeaveLibraryCommands(form, dm);
  AttachPointPaperFileCommands(form, dm);
}
