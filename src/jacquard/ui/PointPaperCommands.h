// The main window's commands that act on the point-paper window: the
// lattage replication switch and the lisage print.
#pragma once

class TDM;
class TMainForm;

void AttachPointPaperCommands(TMainForm& form, TDM& dm);
