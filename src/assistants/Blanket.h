// The blanket (every warp colourway crossed with every weft colourway)
// without its windows: the names shown for colourways and cells, the check
// commands, and the crossings chosen for a blanket print.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct TFabricDocument;

// The colourway's name, or "[Col " + index + 1 + "]" when it has none.
std::string BlanketWarpName(const TFabricDocument& d, int colourway);
std::string BlanketWeftName(const TFabricDocument& d, int colourway);
// The caption of a check cell: the warp of its column, the weft of its row.
std::string BlanketCheckCaption(const TFabricDocument& d, int warp, int weft);
// The check state after "Tout cocher" (tag 0), "Tout décocher" (1) or "Inverser" (2).
bool BlanketCheckAfter(int tag, bool checked);

// The crossings of a blanket print, (warp colourway, weft colourway) in list order.
struct TBlanketPrintChoice {
  static constexpr int Capacity = 100;  // the report's table of pairs
  std::vector<std::pair<std::int32_t, std::int32_t>> Pairs;
  // False (nothing added) when the list is full.
  bool Add(std::int32_t warp, std::int32_t weft);
  // Every warp with every weft, warp first, up to the capacity; false when cut.
  bool All(int colourways);
  void Remove(int index);
};
