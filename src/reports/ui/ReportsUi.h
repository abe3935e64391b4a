// What the reports' windows bring to the main window, in one call:
// the technical sheet's print, preview and XML export.
#pragma once

class TDM;
class TMainWindow;

// Attaches the handlers to the main window's actions; form and dm outlive them.
void RegisterReportsUi(TMainWindow& form, TDM& dm);
