// The main window's commands of the weave analyser and the fabric statistics.
#pragma once

class TDM;
class TMainForm;

void AttachAnalysisCommands(TMainForm& form, TDM& dm);
