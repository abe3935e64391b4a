// The main window's openers of the terry, denim, crinkle, loop-height,
// weft-mixer, random-stripe and blanket assistants, and the blanket's print
// choice for the report run.
#pragma once

#include <QDialog>
#include <functional>

class TDM;
class TMainWindow;

void AttachTowelWizardCommands(TMainWindow& form, TDM& dm);

// Runs an assistant modally; tests replace it to work the form and close it.
std::function<int(QDialog&)>& TowelWizardDialogRunner();
