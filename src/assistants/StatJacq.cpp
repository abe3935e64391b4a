/*
 * Tallies the weft insertions of a jacquard pick strip by walking each pick's lat slots up to its
 * end code; the overload for a document checks that design image and strip hold data, then takes
 * the number of picks from the image's height.
 */
#include "assistants/StatJacq.h"

#include <algorithm>

#include "document/FabricDocument.h"
#include "document/formats/RasterParts.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/JacquardDesign.h"

TLatStatistics CountLatUsage(const TZDataBitMap& pickStrip, int picks) {
  TLatStatistics s;
  const int rows = pickStrip.Height();
  const int slots = std::min(LatSlotColumns, pickStrip.Width());
  if (slots <= 0) return s;
  std::array<std::int64_t, 256> keys{};
  int largest = -1;
  for (int k = 0; k < std::min(picks, rows); ++k) {
    const int row = rows - 1 - k;
    int n = 0;
    while (n < slots) {
      const std::uint8_t code = pickStrip.GetByte(n, row);
      if (code == StripCodeEnd) break;
      if (code >= LatCodeBase && code < LatCodeBase + 16) ++s.LatPicks[std::size_t(code - LatCodeBase)];
      ++n;
    }
    // n also counts codes outside the 16 lats, so Total can exceed the sum of LatPicks.
    s.Total += n;
    const std::uint8_t key = pickStrip.GetByte(0, row);
    keys[key] += n;
    largest = std::max(largest, int(key));
  }
  // When no pick was read, largest is still -1 and the list stays empty.
  s.KeyPicks.assign(keys.begin(), keys.begin() + (largest + 1));
  return s;
}

TLatStatistics CountLatUsage(const TFabricDocument& d) {
  if (!RasterHoldsData(d.DesignImage.get()) || !RasterHoldsData(d.DesignPickStrip.get())) return {};
  return CountLatUsage(*d.DesignPickStrip, d.DesignImage->Height());
}
