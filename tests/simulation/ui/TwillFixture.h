// A small dobby fabric whose yarns all have pictures (blue-grey warp, red
// weft in two shades), saved to a file so that it can be opened like any.
#pragma once

#include <memory>
#include <string>

#include "document/DM.h"
#include "imaging/DibImage.h"

namespace simfixture {

inline void SolidYarn(TParamYarnImage& y, std::uint8_t L, std::uint8_t a, std::uint8_t b) {
  y.Picture = std::make_shared<TDibImage>();
  CreateDib32(*y.Picture, 60, 12);
  for (int r = 0; r < 12; ++r) {
    auto* row = reinterpret_cast<std::uint32_t*>(y.Picture->GetScanLine(r));
    // Darker towards the yarn's edges, as a round yarn looks.
    const int edge = std::abs(2 * r - 11);
    const std::uint8_t l = std::uint8_t(std::max(0, L - 6 * edge));
    for (int x = 0; x < 60; ++x) row[x] = l | std::uint32_t(a) << 8 | std::uint32_t(b) << 16 | 0xFF000000u;
  }
  y.Nm = 30;
  y.Density = 26;  // material factor: about 0.2 mm for Nm 30
}

inline void GiveYarnsPictures(TDM& dm) {
  auto& d = dm.Doc();
  for (int i = 0; i < MaxColourSlots; ++i) {
    SolidYarn(d.WarpYarnParams[std::size_t(d.WarpColourway)][std::size_t(i)], std::uint8_t(150 + (i % 2) * 40), 120,
              100);
    SolidYarn(d.WeftYarnParams[std::size_t(d.WeftColourway)][std::size_t(i)], std::uint8_t(140 + (i % 2) * 50), 180,
              160);
  }
}

// A 2/2 twill with two warp and two weft colours alternating.
inline void MakeTwill(TDM& dm) {
  dm.NewDobbyFabric();
  auto& d = dm.Doc();
  for (int p = 0; p < d.PegPlanPicks; ++p)
    for (int s = 0; s < d.ShaftCount; ++s) d.PegPlan[std::size_t(p)][std::size_t(s)] = ((s - p + 4) % 4 < 2) ? 0 : 1;
  dm.ComposeWeaveMatrix();
  d.WarpColourCount = d.WeftColourCount = 2;
  d.WarpRepeat = d.WeftRepeat = 2;
  d.WarpSequence[0] = d.WeftSequence[0] = 0;
  d.WarpSequence[1] = d.WeftSequence[1] = 1;
  dm.RepeatWarpSequence();
  dm.RepeatWeftSequence();
  GiveYarnsPictures(dm);
}

}  // namespace simfixture
