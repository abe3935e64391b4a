// The main window's commands on the technical section: clipboard, selection,
// block moves, mirror and flip, drafts and shaft tools, colour-sequence
// copies, clearing and undo, and the selection pop-up ("Selectionpopup")
// that offers the section's own block commands.
#pragma once

class QMenu;
class TDataSet;
class TDM;
class TMainWindow;
class TTechMainEdit;

void AttachTechMainCommands(TMainWindow& form, TDM& dm);
// The editing core behind the commands (its clipboard), null before attaching.
TTechMainEdit* TechMainEdit(TMainWindow& form);
// The weave library's current weave becomes the peg plan (the library
// tile's double-click); false on a jacquard fabric or an unreadable weave.
bool LibraryWeaveToPegPlan(TMainWindow& form, const TDataSet& weaves);
// The pop-up with its items bound to the open section's commands.
QMenu* BindSelectionTools(TMainWindow& form);
