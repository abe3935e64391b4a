// The program's entry and exit: the desktop file type, the splash, the main
// window, the fine-adjustment form and the data module in that order, the
// fabric given on the command line, the message loop, and the shutdown.
#pragma once

#include <functional>

class TDM;
class TMainForm;

int RunProgram(int argc, char** argv);

// Clear words instead of a crash deep in the windowing layer.
bool DisplayAvailable();
// Commands of the tool windows, attached once the main window and the data
// module exist (the program's entry registers them before RunProgram).
void AddMainFormSetup(std::function<void(TMainForm&, TDM&)> setup);
// The language stored by the flags: the store takes it and its flag is
// checked; a value that is no language (not a number, outside 1..8) starts in French.
void ApplyStoredLanguage(TMainForm& form);
