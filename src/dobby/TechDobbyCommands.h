// The main window's commands of the technical section: "Technique" opens
// it, the display switches of the "Technique" page redraw it, and a fabric
// opened from the ribbon shows in it.
#pragma once

class TDM;
class TMainWindow;
class TTechDobbyForm;

void AttachTechDobbyCommands(TMainWindow& form, TDM& dm);
// Shows the one technical section, made on first use, in the document area.
TTechDobbyForm* ShowTechDobbyForm(TMainWindow& form, TDM& dm);
// The cell size of the ribbon's zoom bar and the colour mode of "N et B".
int TechZoomCellSize(const TMainWindow& form);
bool TechColourMode(const TMainWindow& form);
