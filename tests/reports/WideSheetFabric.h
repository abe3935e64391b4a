// A billion ends on 300 shafts in a straight drafting: a sheet fill that
// walked the ends one by one would never end. The test of the fill and its
// benchmark share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "document/DM.h"

inline void MakeWideSheetFabric(TDM& dm) {
  auto& d = dm.Doc();
  d.TotalEnds = 1'000'000'000;
  d.ShaftCount = 300;
  d.DraftingRepeat = 300;
  for (int e = 0; e < 300; ++e) d.Drafting[std::size_t(e)] = e;
  d.PegPlan.assign(4, std::vector<std::uint8_t>(300, 1));
  dm.RepeatDrafting();
}
