// The main window's card commands: the redistribution of lats, "Générer"
// (F5), "Valider" and the lattage check, over one jacquard design that also
// answers the fabric save's question about the card; the rest of the
// "Jacquard" page comes with them (JacquardRibbonCommands.h).
#pragma once

class TDM;
class TMainWindow;
class TJacquardDesign;
class TJacquardFrom;

// Attaches the handlers; the design lives as long as the form.
void AttachJacquardCommands(TMainWindow& form, TDM& dm);
// The design attached to form, or null.
TJacquardDesign* JacquardDesignOf(TMainWindow& form);
// Opens the point-paper window, or brings the open one forward.
TJacquardFrom* ShowPointPaperForm(TMainWindow& form, TDM& dm);
