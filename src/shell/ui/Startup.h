// The program's entry and exit: the desktop file type, the splash, the main
// window, the fine-adjustment form and the data module in that order, the
// fabric given on the command line, the message loop, and the shutdown.
#pragma once

int RunProgram(int argc, char** argv);
// Clear words instead of a crash deep in the windowing layer.
bool DisplayAvailable();
