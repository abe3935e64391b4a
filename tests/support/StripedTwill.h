// A 2/2 twill on 8 shafts, straight-drafted over 2400 ends, with colour
// stripes in both directions: every pixel of a 2D design view changes colour
// often. Shared by the design window's tests and its repaint bench.
#pragma once

#include <cstdint>

#include "document/DM.h"

inline void MakeStripedTwill(TDM& dm) {
  auto& d = dm.Doc();
  d.JacquardMode = false;
  d.ShaftCount = 8;
  d.PegPlanPicks = 8;
  ResizeMatrix(d.PegPlan, 8, 8);
  for (int p = 0; p < 8; ++p)
    for (int s = 0; s < 8; ++s) d.PegPlan[p][s] = (s - p + 8) % 4 < 2 ? 0 : 1;
  d.DraftingRepeat = 2400;
  for (int e = 0; e < 2400; ++e) d.Drafting[e] = e % 8 + 1;
  d.WarpRepeat = 2400;
  d.WeftRepeat = 1800;
  for (int i = 0; i < 2400; ++i) d.WarpSequence[i] = std::uint8_t(i / 6 % 6);
  for (int i = 0; i < 1800; ++i) d.WeftSequence[i] = std::uint8_t(i / 5 % 5);
  for (int k = 0; k < 8; ++k) {
    d.WarpColours[k] = RGBColor(std::uint8_t(30 * k), std::uint8_t(200 - 20 * k), 90);
    d.WeftColours[k] = RGBColor(200, std::uint8_t(25 * k), std::uint8_t(60 + 15 * k));
  }
  d.WarpColourCount = 6;
  d.WeftColourCount = 5;
  dm.RepeatAllSequences();
}
