// The terry (towel) assistant without its window: the three terry base
// weaves, and the generation that turns an open jacquard point paper into a
// pile fabric (warp order, lats, loop marks and one cell weave per design
// colour, pile warp and lat).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "imaging/ZTypes.h"

class TDM;
struct TFabricDocument;

// Cells of a base weave: 0 and 255 are weave points, 254 marks a loop pick (column 4).
inline constexpr std::uint8_t TerryLoopMark = 254;
inline constexpr int TerryBaseWeaveCount = 3;
inline constexpr int TerryBaseWeaveWidth = 5;

struct TTerryBaseWeave {
  int Picks = 0;
  std::array<std::array<std::uint8_t, TerryBaseWeaveWidth>, 8> Rows{};
};
// 0 "Reps 2/1", 1 "Cannelé 2/2", 2 "Armure sur 8 duites"; out of range gives the first.
const TTerryBaseWeave& TerryBaseWeave(int index);
// Lats that carry the base weave's pick pattern: 3 for "Reps 2/1", else 4.
int TerryPatternLats(int baseWeave);
// Grey ramp with entry 254 pure red.
TPalArray TerryBaseWeavePalette();

enum class TPileFace { Front, Back, BothSides, None };

struct TTerryChoices {
  int BaseWeave = 0;
  int PileWarps = 1;  // 1 or 2
  int FirstYarn = 0;  // 0 ground first, 1 pile first
  int Lats = 1;
  std::array<bool, 256> FlatColours{};
  // Per design colour, the face of pile 1 and pile 2.
  std::vector<std::array<TPileFace, 2>> Faces;
};

// Warp order, lats and loop marks of the design (the towel layer must be there).
void WriteTerryLayout(TFabricDocument& d, const TTerryChoices& c);
// The cell weaves of every design colour that is not flat.
void WriteTerryCellWeaves(TFabricDocument& d, const TTerryChoices& c);
// The whole generation; switchTowelMode turns towel mode on and initialises
// the towel layer, as the main window's towel actions do.
void GenerateTerry(TDM& dm, const TTerryChoices& c, const std::function<void()>& switchTowelMode);
