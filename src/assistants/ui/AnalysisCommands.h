// The main window's commands of the weave analyser, the fabric statistics
// and the picture-to-drafting converter.
#pragma once

class TDM;
class TMainWindow;

void AttachAnalysisCommands(TMainWindow& form, TDM& dm);
