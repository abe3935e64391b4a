// The main window's warp tools: the warp centring ("Centrer l'ourdissage"),
// the beam assignment ("Rouleaux"), the warping grid ("Optimisation en
// Ourdissage Classique") and the Picanol controller table.
#pragma once

class TDM;
class TMainWindow;

void AttachWarpCommands(TMainWindow& form, TDM& dm);
