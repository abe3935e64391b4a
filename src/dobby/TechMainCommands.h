// The main window's commands on the technical section: clipboard, selection,
// block moves, mirror and flip, drafts and shaft tools, colour-sequence
// copies, clearing and undo, and the selection pop-up ("Selectionpopup")
// that offers the section's own block commands.
#pragma once

class QMenu;
class TDM;
class TMainWindow;
class TTechMainEdit;

void AttachTechMainCommands(TMainWindow& form, TDM& dm);
// The editing core behind the commands (its clipboard), null before attaching.
TTechMainEdit* TechMainEdit(TMainWindow& form);
// The pop-up with its items bound to the open section's commands.
QMenu* BindSelectionTools(TMainWindow& form);
