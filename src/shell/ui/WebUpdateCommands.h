// "Rechercher des mises à jours": the main window drives the update kit and
// answers its events with the translated questions and messages.
#pragma once

class TDM;
class TMainForm;

void AttachWebUpdateCommands(TMainForm& form, TDM& dm);
