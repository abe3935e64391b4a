// What the 3D views' windows bring to the main window, in one call:
// the 3D views' commands.
#pragma once

class TDM;
class TMainWindow;

// Attaches the handlers to the main window's actions; form and dm outlive them.
void RegisterView3DUi(TMainWindow& form, TDM& dm);
