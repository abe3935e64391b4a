// The main window's multi-fabric and batch prints: the multi-fabric list's
// print runs the several-fabrics sheet through the window's report run, and
// "MultiPrint" opens the batch print window.
#pragma once

class TDM;
class TMainWindow;

void AttachMultiPrintCommands(TMainWindow& form, TDM& dm);
