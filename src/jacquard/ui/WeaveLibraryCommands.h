// The main window's weave library: the editor from the ribbon, the peg plan
// handed to it as a weave, and the library panel's tiles and name finder.
#pragma once

#include <memory>

class TDM;
class TMainWindow;
#include "imaging/ZDataBitMap.h"

void AttachWeaveLibraryCommands(TMainWindow& form, TDM& dm);
// The peg plan as a weave: pick 1 at the bottom, shaft 1 left unless the
// first shaft is at the right.
std::unique_ptr<TZDataBitMap> PegPlanWeave(TDM& dm);
