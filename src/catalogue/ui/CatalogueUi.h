// What the catalogue's windows bring to the main window, in one call:
// the technical data form, the fabric search and explorer, the catalogue, the Colorweave converter
// and the multi-fabric prints.
#pragma once

class TDM;
class TMainWindow;

// Attaches the handlers to the main window's actions; form and dm outlive them.
void RegisterCatalogueUi(TMainWindow& form, TDM& dm);
