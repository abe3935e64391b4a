// What the dobby design's windows bring to the main window, in one call:
// the technical section's and the 2D design's commands.
#pragma once

class TDM;
class TMainWindow;

// Attaches the handlers to the main window's actions; form and dm outlive them.
void RegisterDobbyUi(TMainWindow& form, TDM& dm);
