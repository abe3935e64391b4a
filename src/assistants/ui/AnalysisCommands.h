// The main window's commands of the weave analyser, the fabric statistics
// and the picture-to-drafting converter.
#pragma once

class TDM;
class TMainForm;

void AttachAnalysisCommands(TMainForm& form, TDM& dm);
