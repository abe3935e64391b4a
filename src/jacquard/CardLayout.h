// The card being generated, kept aside until it is whole; shared by the
// generators of every kind.
#pragma once

#include <cstdint>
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
