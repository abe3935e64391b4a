/*
 * Passes the same form and dm to five attach functions, one for each group of production commands,
 * and keeps no state itself.
 */
#include "production/ui/ProductionUi.h"

#include "production/ui/CardImportCommands.h"
#include "production/ui/CreelCommands.h"
#include "production/ui/FloppyExport.h"
#include "production/ui/ProductionCommands.h"
#include "production/ui/WarpCommands.h"

void RegisterProductionUi(TMainWindow& form, TDM& dm) {
  AttachProductionCommands(form, dm);
  AttachCreelCommands(form, dm);
  AttachWarpCommands(form, dm);
  AttachFloppyCommands(form, dm);
  AttachCardImportCommands(form, dm);
}
