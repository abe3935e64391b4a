// The jacquard export of machine type "Staübli 1933 Puncher": the card
// picture previewed, then punched over a serial port while the three lights
// of the "Exporter" toolbar show the line.
#pragma once

#include "production/ui/JacquardExport.h"

class TMainWindow;

// Registers the puncher export and darkens the toolbar's lights.
void RegisterPuncherExport(TMainWindow& form);

// True when the puncher took the whole card; false after "Annuler" in the
// preview or a failed transfer (its error number is shown).
bool SendCardToPuncher(TMainWindow& form, TCardExportContext& c);
