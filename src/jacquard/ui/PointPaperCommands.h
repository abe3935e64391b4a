// The main window's commands that act on the point-paper window: the
// lattage replication switch and the lisage print.
#pragma once

#include <functional>

class QPrinter;
class TDM;
class TJacquardFrom;
class TMainWindow;

void AttachPointPaperCommands(TMainWindow& form, TDM& dm);

// ActPrintLisage's dialogs: the print dialog, then on OK the preview of the
// open window's lisage. Tests put their own in place.
std::function<void(TJacquardFrom& form, QPrinter& printer)>& LisagePrintDialogs();
