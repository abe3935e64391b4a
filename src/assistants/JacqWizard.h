// The jacquard assistant without its window: per design colour the warps it
// binds and the lats it needs, typed as literal sequences, turned into the
// warp pattern (one column per end) and the weft pattern (one row per pick)
// of the whole design, with the density text, the regulator lats, the layer
// counts and the priority colours.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "document/FabricTypes.h"

class TDM;

struct TJacqWizardRow {
  TColor Colour = 0;
  std::string Warp, Weft;  // the colour's warps and lats as text
};

// What the window shows and edits; the spin edits' values as they stand
// (priorities 1-based).
struct TJacqWizardValues {
  std::vector<TJacqWizardRow> Rows;  // one per design colour
  std::string Density;
  std::array<bool, 16> Regulators{};
  int Warps = 1, Lats = 1;
  int WarpPriority = 1, WeftPriority = 1;
};

inline constexpr int JacqWizardMaxLayers = 16;
inline constexpr int JacqWizardMaxPriority = 255;
// Column of the weft pattern that holds a pick's density code (230 + index).
inline constexpr int PickStripDensityColumn = 10;

// The values of the open fabric.
TJacqWizardValues LoadJacqWizard(const TDM& dm);
// The row texts of the straight pattern: one run of each warp, one of each lat.
std::string StraightPatternText(int count);
// "Appliquer": fresh strips, the per-colour lists read from the rows, the
// patterns of every pick and end, then (even when the patterns fail) the
// densities, the layer counts raised in values, and the lat table.
void ApplyJacqWizard(TDM& dm, TJacqWizardValues& values);
// "OK" after the apply: lists, regulator lats, priorities and layer counts
// stored; a fabric with several warps or lats becomes complex, a complex one
// with one of each damask (a colour-shade design keeps its kind). True when
// the kind changed.
bool StoreJacqWizard(TDM& dm, const TJacqWizardValues& values);
