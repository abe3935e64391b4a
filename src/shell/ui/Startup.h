// The program's entry and exit: the desktop file type, the splash, the main
// window, the fine-adjustment form and the data module in that order, the
// fabric given on the command line, the message loop, and the shutdown.
#pragma once

int RunProgram(int argc, char** argv);

class TMainForm;
// The tool subsystems attach their commands to the main window once it and
// the data module exist; the program's entry adds them before RunProgram.
using TCommandAttacher = void (*)(TMainForm& form);
void AddCommandAttacher(TCommandAttacher attach);
// Clear words instead of a crash deep in the windowing layer.
bool DisplayAvailable();
