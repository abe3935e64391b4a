// What the jacquard design's windows bring to the main window, in one call:
// the jacquard design's, the weave library's and the point-paper files' commands.
#pragma once

class TDM;
class TMainWindow;

// Attaches the handlers to the main window's actions; form and dm outlive them.
void RegisterJacquardUi(TMainWindow& form, TDM& dm);
