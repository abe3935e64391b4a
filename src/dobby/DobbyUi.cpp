/*
 * Attaches the technical commands, which need dm, then the design commands.
 */
#include "dobby/DobbyUi.h"

#include "dobby/DesignCommands.h"
#include "dobby/TechDobbyCommands.h"

void RegisterDobbyUi(TMainWindow& form, TDM& dm) {
  AttachTechDobbyCommands(form, dm);
  AttachDesignCommands(form);
}
