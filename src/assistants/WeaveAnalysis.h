// The weave analyser's three grids and what turns them into a dobby
// construction: a drawn weave (one column per end, one row per pick, pick 1
// at the bottom) gives the fewest shafts, the drafting and the peg plan, and
// validation writes them into the fabric. Cells are 0 for a set point and 255
// for an empty one; 128 marks an end the analysis could give no shaft.
#pragma once

#include <cstdint>
#include <functional>

#include "imaging/ZDataBitMap.h"

class TDM;

inline constexpr std::uint8_t GridSet = 0;
inline constexpr std::uint8_t GridEmpty = 255;
inline constexpr std::uint8_t GridNoShaft = 128;

// A fresh 8-bit grid with the grey palette, every cell fill (0 x 0 leaves it empty).
void AllocateGrid(TZDataBitMap& grid, int width, int height, std::uint8_t fill = GridEmpty);
// Same size, palette and cells; an empty source empties the target.
void CopyGrid(const TZDataBitMap& from, TZDataBitMap& to);
bool GridHoldsCells(const TZDataBitMap& grid);
// The straight drafting of width ends over shafts: end i on shaft i mod shafts.
void StraightDraftingGrid(TZDataBitMap& grid, int width, int shafts);
// The text of a key of the analyser's translation table.
std::string AnalyseText(std::string_view key);

class TWeaveAnalysis {
public:
  // The grids of a new analyser: an empty 300 x 300 weave, a straight
  // drafting over 24 shafts and an empty peg plan of 300 picks.
  TWeaveAnalysis();

  TZDataBitMap WeaveGrid, DraftingGrid, PegPlanGrid;
  TZDataBitMap UndoWeaveGrid, UndoDraftingGrid, UndoPegPlanGrid;
  int MaxShafts = 24;
  // Set while a drag paints cells: the stroke's first cell took the undo copy.
  bool Painting = false;
  bool UndoAvailable = false;

  // One level: each copy replaces the previous one (skipped while Painting).
  void TakeLocalUndo();
  void Undo();

  // Keeps the bottom-left part up to the first blank row from the bottom and
  // the first blank column from the left; the drafting follows the width.
  void AutoCrop();
  // Shafts in order of first appearance from the left, at most maxShafts;
  // progress gets the percentage of ends done.
  void Analyse(int maxShafts, const std::function<void(int)>& progress = {});
  // Writes shafts, drafting and peg plan into the fabric; ask answers the
  // removal of the first inactive shaft. False (nothing written) when the
  // crop leaves no end or no pick.
  bool Validate(TDM& dm, const std::function<bool()>& askRemoveInactive);
  // The document's counts that the spin edits show before an import (dobby:
  // the weave is composed from drafting and peg plan first).
  static void PrepareImport(TDM& dm, int& ends, int& picks, int& shafts);
  // Grids of ends x picks x shafts from the document (cells outside skipped).
  void ImportFromDocument(const TDM& dm, int ends, int picks, int shafts);
};
