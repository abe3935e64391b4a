#include "shell/DataModuleLink.h"

#include "document/DM.h"
#include "platform/UserInterface.h"

namespace {

template <class D>
concept HasLoadFabricFile = requires(D& dm, const std::string& path) { dm.LoadFabricFile(path); };

template <class D>
bool LoadThrough(D& dm, const std::string& path) {
  if constexpr (HasLoadFabricFile<D>) {
    using R = decltype(dm.LoadFabricFile(path));
    if constexpr (std::is_same_v<R, void>) {
      dm.LoadFabricFile(path);
      return true;
    } else {
      return static_cast<bool>(dm.LoadFabricFile(path));
    }
  } else {
    UI().ShowMessage("Opening fabric files is not available in this version: " + path, TMsgKind::Warning);
    return false;
  }
}

}  // namespace

bool TDataModuleLink::LoadFabricFile(const std::string& path) { return LoadThrough(dm_, path); }

int TDataModuleLink::WeftColourway() const { return dm_.Doc().WeftColourway; }

std::string TDataModuleLink::ColourwayWeftName(int colourway) const {
  const auto& names = dm_.Doc().ColourwayWeftNames;
  if (colourway < 0 || colourway >= static_cast<int>(names.size())) return {};
  return names[static_cast<std::size_t>(colourway)];
}
