// The main window's commands that open the catalogue's windows: the fabric
// search ("Rechercher...") and the fabric explorer ("&Parcourir...").
#pragma once

class TDM;
class TMainWindow;
class TSearchForm;
class TThumbform;

void AttachCatalogueCommands(TMainWindow& form, TDM& dm);
// Brings the search window to the front, or opens a new one.
TSearchForm* ShowSearchForm(TMainWindow& form, TDM& dm);
// Brings the one explorer to the front, or opens it maximised.
TThumbform* ShowFabricExplorer(TMainWindow& form, TDM& dm);
