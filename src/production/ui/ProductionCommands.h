// The main window's production commands for dobby fabrics: "Production"
// opens the loom export dialog, "Convertisseur Staübli" the card converter.
#pragma once

class TDM;
class TMainForm;

void AttachProductionCommands(TMainForm& form, TDM& dm);
