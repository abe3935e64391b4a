// The main window's face and back 3D view (act3D): the two textures of the
// 2D simulation, then the 3D simulation viewer.
#pragma once

class TMainWindow;
class TDM;

void AttachSim3DCommands(TMainWindow& form, TDM& dm);
// Makes the face and back textures and opens the viewer (or gives the open
// one the new textures). False when a run stopped: no viewer then.
bool ShowSim3DView(TMainWindow& form, TDM& dm);
// Opens the viewer on the pictures in Sim3DFrontPicture and Sim3DBackPicture
// as a window of the document area, or gives the open one those pictures.
void OpenSim3DViewer(TMainWindow& form);
