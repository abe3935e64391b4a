// The main window's commands of the fabric assistants: the new dobby and
// jacquard fabric assistants behind the new-fabric commands, the drafting
// assistant and the drafting library.
#pragma once

#include <functional>

class QDialog;
class TDM;
class TMainWindow;

void AttachFabricAssistantCommands(TMainWindow& form, TDM& dm);

// Runs an assistant modally; tests replace it to fill the fields and press a button.
std::function<int(QDialog&)>& FabricAssistantDialogRunner();
