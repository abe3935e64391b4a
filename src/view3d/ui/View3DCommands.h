// Start-up of the 3D views: the weave library window gets its 3D weave view.
#pragma once

class TMainForm;
class TDM;

void AttachView3DCommands(TMainForm& form, TDM& dm);
