// The card being generated, kept aside until it is whole; shared by the
// generators of every kind.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "jacquard/JacquardDesign.h"

struct TJacquardDesign::TCardLayout {
  int W = 0, H = 0;
  std::vector<std::int32_t> EndDesign, EndWarpCode;       // per card end
  std::vector<std::int32_t> PickLine, PickRow, PickLat, PickCode;  // per card pick from the bottom; code 0..15 or 253
  std::vector<std::uint8_t> PickEmpty;
  std::shared_ptr<TZDataBitMap> Card, PickStrip, EndStrip, Preview;
};

// The cell-weave counters of a complex card, counted once per distinct index
// table: the colours that share a table share its counters.
struct TJacquardDesign::TCardCellCounters {
  explicit TCardCellCounters(const TCardLayout& card) : Card(card) {}
  // Per card pick, the counter of the pick's own cell lat under latTable
  // (lat code -> cell lat), after the pick has advanced it.
  const std::vector<std::int32_t>& Vertical(const std::array<std::int32_t, 16>& latTable);
  // Per card end, the counter of its cell warp under warpMap (warp code -> cell warp).
  const std::int32_t* Horizontal(const std::array<std::int32_t, 16>& warpMap);

  const TCardLayout& Card;
  std::map<std::array<std::int32_t, 16>, std::vector<std::int32_t>> ByLatTable, ByWarpMap;
};
