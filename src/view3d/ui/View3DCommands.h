// Start-up of the 3D views: the weave library window gets its 3D weave view,
// the point-paper window its 3D object, and the main window the fabric 3D view
// dialog, which a fabric read closes.
#pragma once

class TMainWindow;
class TDM;

void AttachView3DCommands(TMainWindow& form, TDM& dm);
