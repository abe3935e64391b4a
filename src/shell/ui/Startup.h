// The program's entry and exit: the desktop file type, the splash, the main
// window, the fine-adjustment form and the data module in that order, the
// fabric given on the command line, the message loop, and the shutdown.
#pragma once

#include <functional>

class TDM;
class TMainForm;

// Subsystems outside the shell attach their commands to the main window
// once the data module exists; the program's entry adds them before RunProgram.
using TCommandAttacher = std::function<void(TMainForm& form, TDM& dm)>;
void AddCommandAttacher(TCommandAttacher attacher);

int RunProgram(int argc, char** argv);
// Clear words instead of a crash deep in the windowing layer.
bool DisplayAvailable();
