// The main window's commands of the fabric assistants: the new dobby and
// jacquard fabric assistants behind the new-fabric commands, the drafting
// assistant and the drafting library.
#pragma once

class TDM;
class TMainForm;

void AttachFabricAssistantCommands(TMainForm& form, TDM& dm);
