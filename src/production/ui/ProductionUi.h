// What the production's windows bring to the main window, in one call:
// the loom files', creel's, warping's, floppies' and card import's commands.
#pragma once

class TDM;
class TMainWindow;

// Attaches the handlers to the main window's actions; form and dm outlive them.
void RegisterProductionUi(TMainWindow& form, TDM& dm);
