// How the program wires its window: every subsystem's commands on the main
// window and the hooks between subsystems. The program's entry and the tests
// that walk a user's road through the whole window share it.
#pragma once

class TMainForm;
class TDM;

// The hooks between subsystems that hold for the whole process (once).
void InstallProgramHooks();
// Every subsystem's commands on a new main window, in the program's order.
void AttachProgramCommands(TMainForm& form, TDM& dm);
