// The main window's "Importer un Carton Jacquard": the one card import
// window, created on first use and brought to the front; jacquard fabrics only.
#pragma once

class TDM;
class TMainWindow;

void AttachCardImportCommands(TMainWindow& form, TDM& dm);
