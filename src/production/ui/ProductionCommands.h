// The main window's production commands: "Production" opens the jacquard
// export dialog for a jacquard fabric and the loom export dialog otherwise,
// "Convertisseur Staübli" the card converter.
#pragma once

class TDM;
class TMainWindow;

void AttachProductionCommands(TMainWindow& form, TDM& dm);
