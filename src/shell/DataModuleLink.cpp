/*
 * Passes the shell's requests on to the data module.
 */
#include "shell/DataModuleLink.h"

#include "document/DM.h"

bool TDataModuleLink::LoadFabricFile(const std::string& path) { return dm_.LoadFabricFile(path); }

int TDataModuleLink::WeftColourway() const { return dm_.Doc().WeftColourway; }

std::string TDataModuleLink::ColourwayWeftName(int colourway) const {
  const auto& names = dm_.Doc().ColourwayWeftNames;
  // A negative number means no colourway and gets an empty name, as does one past the table.
  if (colourway < 0 || colourway >= static_cast<int>(names.size())) return {};
  return names[static_cast<std::size_t>(colourway)];
}
