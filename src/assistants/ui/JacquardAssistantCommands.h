// The main window's commands of the jacquard assistant ("Assistant" of the
// "Lattage" group) and of the jacquard weave to design converter.
#pragma once

class TDM;
class TMainWindow;

void AttachJacquardAssistantCommands(TMainWindow& form, TDM& dm);
