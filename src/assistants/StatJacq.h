// How the weft pattern of a jacquard design uses its lats: insertions per
// lat, in all, and per pattern key (the code in a pick's first lat slot).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

class TZDataBitMap;
struct TFabricDocument;

// A pick reads at most this many lat slots; the strip's last columns are marks.
inline constexpr int LatSlotColumns = 10;

struct TLatStatistics {
  std::array<std::int64_t, 16> LatPicks{};  // lat i: insertions of code 200 + i
  std::int64_t Total = 0;                    // every slot before a pick's end code
  std::vector<std::int64_t> KeyPicks;        // key 0 up to the largest key seen
};

// Counts the first `picks` picks of the strip (pick 1 in its last row). Rows
// the strip lacks count as nothing.
TLatStatistics CountLatUsage(const TZDataBitMap& pickStrip, int picks);
// The design's picks over its weft pattern; empty figures without either.
TLatStatistics CountLatUsage(const TFabricDocument& d);
