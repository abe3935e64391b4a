// The main window's commands that open the catalogue's windows: the fabric
// search ("Rechercher...").
#pragma once

class TDM;
class TMainForm;
class TSearchForm;

void AttachCatalogueCommands(TMainForm& form, TDM& dm);
// Brings the search window to the front, or opens a new one.
TSearchForm* ShowSearchForm(TMainForm& form, TDM& dm);
