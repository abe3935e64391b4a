// What the simulation's windows bring to the main window, in one call:
// the simulation's commands, the slideshow and the links to the sibling programs.
#pragma once

class TDM;
class TMainWindow;

// Attaches the handlers to the main window's actions; form and dm outlive them.
void RegisterSimulationUi(TMainWindow& form, TDM& dm);
