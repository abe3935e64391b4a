// The main window's simulation commands: "Simulation" (F9) renders the open
// fabric into the simulation window, and the data module's saves get the
// simulation as their preview.
#pragma once

#include <functional>

class QWidget;
class TDM;
class TMainWindow;

void AttachSimulationCommands(TMainWindow& form, TDM& dm);
// The screen simulation of the open fabric: opens (or reuses) the window,
// renders the shown area and puts the picture into it. False when the run
// stopped before the picture was delivered.
bool RunScreenSimulation(TMainWindow& form, TDM& dm);
// "Rapport entier": the choice of real scale (100), full resolution (101)
// or cancel (102), then the full-repeat simulation shown in its window.
int AskFullRepeatMode(QWidget* parent);
// Tests answer the choice here instead of the dialog.
inline std::function<int(QWidget*)> FullRepeatModeHook;
bool RunFullRepeatSimulation(TMainWindow& form, TDM& dm, int renderMode);
