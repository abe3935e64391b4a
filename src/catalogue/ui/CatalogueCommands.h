// The main window's commands that open the catalogue's windows: the fabric
// search ("Rechercher...") and the fabric explorer ("&Parcourir...").
#pragma once

class TDM;
class TMainForm;
class TSearchForm;
class TThumbform;

void AttachCatalogueCommands(TMainForm& form, TDM& dm);
// Brings the search window to the front, or opens a new one.
TSearchForm* ShowSearchForm(TMainForm& form, TDM& dm);
// Brings the one explorer to the front, or opens it maximised.
TThumbform* ShowFabricExplorer(TMainForm& form, TDM& dm);
