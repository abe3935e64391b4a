// Each (colour, lat) pair walks its own sequence, line after line from the
// bottom, one step per occurrence; a line showing two chosen colours is
// written by each in colour order, so the higher colour's lats stay.
#include "jacquard/LattageRedistribution.h"

#include <algorithm>

#include "document/DM.h"
#include "document/formats/MecPart.h"
#include "document/formats/RasterParts.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/DesignStrips.h"
#include "jacquard/JacquardDesign.h"

std::optional<std::vector<std::int32_t>> ParseRedistText(std::string_view text) {
  std::vector<std::int32_t> lats;
  int count = 0, letter = 0;
  for (char ch : text) {
    if (ch >= '0' && ch <= '9') {
      // saturates just past the limit, so a long number cannot overflow
      count = std::min(count * 10 + (ch - '0'), MaxJacquardLayers + 1);
      continue;
    }
    const char up = (ch >= 'a' && ch <= 'z') ? char(ch - 'a' + 'A') : ch;
    if (up >= 'A' && up < 'A' + RedistLatCount) letter = up - 'A';
    if (std::size_t(count) + lats.size() > std::size_t(MaxJacquardLayers)) return std::nullopt;
    lats.insert(lats.end(), std::size_t(count), letter);
    count = 0;
  }
  if (lats.empty() && !text.empty()) lats.push_back(letter);
  return lats;
}

void ApplyLattageRedistribution(TJacquardDesign& design, const std::array<std::vector<std::int32_t>, RedistLatCount>& lists,
                                const std::vector<bool>& selected) {
  TDM& dm = design.Dm();
  auto& d = dm.Doc();
  if (!RasterHoldsData(d.DesignImage.get())) return;
  const int n = std::clamp(d.DesignColourCount, 0, 256);
  BuildColourUsageMaps(dm);
  const TZDataBitMap& image = *d.DesignImage;
  const TZDataBitMap* usage = d.WeftColourUsageMap.get();
  // With too many colours the usage map is one column wide: read the design.
  const bool usageWhole = RasterHoldsData(usage) && usage->Width() >= n && usage->Height() == image.Height();
  const int h = image.Height();
  std::vector<std::array<std::int32_t, RedistLatCount>> counters(256, std::array<std::int32_t, RedistLatCount>{});
  std::vector<std::uint8_t> present(256);
  for (int u = 0; u < h && std::size_t(u) < d.LatTable.size(); ++u) {
    const int row = h - 1 - u;
    std::fill(present.begin(), present.end(), 0);
    if (usageWhole) {
      for (int j = 0; j < n; ++j) present[std::size_t(j)] = usage->GetByte(n - 1 - j, row) == j;
    } else {
      const std::uint8_t* cells = image.Rows()[std::size_t(row)];
      for (int x = 0; x < image.Width(); ++x) present[cells[x]] = 1;
    }
    const int m = std::min<int>(design.GetLatCount(row), int(d.LatTable[std::size_t(u)].size()));
    for (int j = 0; j < n; ++j) {
      if (std::size_t(j) >= selected.size() || !selected[std::size_t(j)] || !present[std::size_t(j)]) continue;
      for (int q = 0; q < m; ++q) {
        const int t = design.GetLatCode(row, q);
        if (t < 0 || t >= RedistLatCount || lists[std::size_t(t)].empty()) continue;
        auto& c = counters[std::size_t(j)][std::size_t(t)];
        const auto& list = lists[std::size_t(t)];
        d.LatTable[std::size_t(u)][std::size_t(q)] = list[std::size_t(c) % list.size()];
        ++c;
      }
    }
  }
  dm.NotifyObservers([](IFabricObserver& o) { o.DrawWeftPatternView(); });
}
