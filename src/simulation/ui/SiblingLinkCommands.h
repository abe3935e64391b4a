// The links of the main window to its sibling programs: the module switcher
// "MS" with the print spooler's entry, and "Envoyer la simulation vers
// ZO-Zadev", which renders the fabric and hands it to the garment-mapping
// program's service as a design file.
#pragma once

#include <cstdint>
#include <string>

class QAction;
class TDM;
class TMainWindow;
class TModuleSwitcher;

// The process that must run before a simulation is sent ("DARidivAvi");
// tests name a stand-in of their own, since the process list is the machine's.
std::string& MappingProgramName();

void AttachSiblingLinkCommands(TMainWindow& form, TDM& dm);
// The main window's switcher and the action of its entry index, or null.
TModuleSwitcher* MainModuleSwitcher(TMainWindow& form);
QAction* ModuleSwitcherAction(TMainWindow& form, int index);
// Offers each entry's action exactly while its program can be reached or
// started (also done every two seconds).
void RefreshModuleSwitcherActions(TMainWindow& form);

// The repeat simulated for the mapping program: the smallest multiple of
// commonRepeat that is at least 300.
std::int32_t MappingSimulationRepeat(std::int32_t commonRepeat);
// The fabric file's name less its extension, "_" and the colourway's name
// ("Main Colorway" when it has none).
std::string MappingDesignName(const std::string& fabricFileName, const std::string& colourwayName);
