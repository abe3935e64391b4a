// The main window's commands of the 2D design and of the sequence entry:
// "ActShowDesigner" opens (or brings forward) the design window in the
// document area, "ActKeybd" and "ActClavier" show the entry form.
#pragma once

class TMainForm;

void AttachDesignCommands(TMainForm& form);
