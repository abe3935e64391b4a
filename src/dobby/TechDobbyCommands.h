// The main window's commands of the technical section: "Technique" opens
// it, the display switches of the "Technique" page redraw it, and a fabric
// opened from the ribbon shows in it.
#pragma once

class TDM;
class TMainForm;
class TTechDobbyForm;

void AttachTechDobbyCommands(TMainForm& form, TDM& dm);
// Shows the one technical section, made on first use, in the document area.
TTechDobbyForm* ShowTechDobbyForm(TMainForm& form, TDM& dm);
// The cell size of the ribbon's zoom bar and the colour mode of "N et B".
int TechZoomCellSize(const TMainForm& form);
bool TechColourMode(const TMainForm& form);
