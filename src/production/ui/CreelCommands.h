// The main window's warp preparation commands: "Visualiser l'encantrage"
// opens the creel loading table of a dobby fabric.
#pragma once

class TDM;
class TMainWindow;

void AttachCreelCommands(TMainWindow& form, TDM& dm);
