// The main window's simulation commands: "Simulation" (F9) renders the open
// fabric into the simulation window, and the data module's saves get the
// simulation as their preview.
#pragma once

class TDM;
class TMainForm;

void AttachSimulationCommands(TMainForm& form, TDM& dm);
// The screen simulation of the open fabric: opens (or reuses) the window,
// renders the shown area and puts the picture into it. False when the run
// stopped before the picture was delivered.
bool RunScreenSimulation(TMainForm& form, TDM& dm);
