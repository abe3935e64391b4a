/*
 * Builds the names and captions of colourway crossings, works out check states and keeps the
 * capped list of crossings to print.
 */
#include "assistants/Blanket.h"

#include <algorithm>

#include "document/FabricDocument.h"

namespace {

std::string BlanketName(const std::array<std::string, MaxColourways>& names, int colourway) {
  // An index outside the table takes its first or last entry; the fallback counts from 1, so index
  // 0 without a name gives "[Col 1]".
  const int i = std::clamp(colourway, 0, MaxColourways - 1);
  return names[std::size_t(i)].empty() ? "[Col " + std::to_string(i + 1) + "]" : names[std::size_t(i)];
}

}  // namespace

std::string BlanketWarpName(const TFabricDocument& d, int colourway) { return BlanketName(d.ColourwayWarpNames, colourway); }
std::string BlanketWeftName(const TFabricDocument& d, int colourway) { return BlanketName(d.ColourwayWeftNames, colourway); }

std::string BlanketCheckCaption(const TFabricDocument& d, int warp, int weft) {
  return BlanketWarpName(d, warp) + " / " + BlanketWeftName(d, weft) + " ";
}

bool BlanketCheckAfter(int tag, bool checked) {
  switch (tag) {
    case 0: return true;
    case 1: return false;
    default: return !checked;
  }
}

bool TBlanketPrintChoice::Add(std::int32_t warp, std::int32_t weft) {
  if (int(Pairs.size()) >= Capacity) return false;
  Pairs.emplace_back(warp, weft);
  return true;
}

bool TBlanketPrintChoice::All(int colourways) {
  Pairs.clear();
  // With 11 colourways there are 121 crossings: warps 0 to 8 give 99 pairs, (9, 0) is the
  // hundredth, and Add refuses (9, 1), which ends both loops.
  for (int w = 0; w < colourways; ++w)
    for (int f = 0; f < colourways; ++f)
      if (!Add(w, f)) return false;
  return true;
}

void TBlanketPrintChoice::Remove(int index) {
  if (index >= 0 && index < int(Pairs.size())) Pairs.erase(Pairs.begin() + index);
}
