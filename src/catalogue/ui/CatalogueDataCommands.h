// The weave library panel's data-aware controls on the main window: the
// weave filter ("Recherche d'Armures"), the navigator bar, the name finder
// combo and the tiled picture of the current weave; and the task list command.
#pragma once

class TDM;
class TMainWindow;

void AttachCatalogueDataCommands(TMainWindow& form, TDM& dm);
