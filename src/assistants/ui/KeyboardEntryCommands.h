// The main window's commands that open the literal-sequence dialogs: the
// drafting and denting keyboard entry, the hook sequence of the jacquard
// machine, the lattage grid and the custom lattage, the regulator sequence,
// all modal, and the fabric scanning window. Each is freed when it closes.
#pragma once

class TDM;
class TMainWindow;

void AttachKeyboardEntryCommands(TMainWindow& form, TDM& dm);
