// The program's entry and exit: the desktop file type, the splash, the main
// window, the fine-adjustment form and the data module in that order, the
// fabric given on the command line, the message loop, and the shutdown.
#pragma once

class IDocumentServices;

// The data module's part of the start-up: made after the main window, it
// returns the services the shell uses (nullptr: none yet).
using TDataModuleFactory = IDocumentServices* (*)();

int RunProgram(int argc, char** argv, TDataModuleFactory makeDataModule = nullptr);
// Clear words instead of a crash deep in the windowing layer.
bool DisplayAvailable();
