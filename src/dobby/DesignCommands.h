// The main window's commands of the 2D design and of the sequence entry:
// "ActShowDesigner" opens (or brings forward) the design window in the
// document area, "ActKeybd" and "ActClavier" show the entry form,
// "ActGradient" the dithered gradient, "ActGradientSeq" and
// "ActShowDobOpenForm" the floating gradient-stripe and sequence import forms.
#pragma once

class TMainWindow;

void AttachDesignCommands(TMainWindow& form);
