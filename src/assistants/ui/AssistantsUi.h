// What the assistants' windows bring to the main window, in one call:
// the analysis, the design assistants, the keyboard entries and the weave repeat.
#pragma once

class TDM;
class TMainWindow;

// Attaches the handlers to the main window's actions; form and dm outlive them.
void RegisterAssistantsUi(TMainWindow& form, TDM& dm);
