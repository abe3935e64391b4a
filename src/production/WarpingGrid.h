// The warping grid of direct beaming: which beam counts fit the creel and
// the warp colour repeat, and for a chosen count the grid of one beam
// repeat per beam with the colour letters each beam is fed, the ends of
// each colour per beam and the yarn legend; saved as a ".bms" layout.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "document/FabricTypes.h"

struct TFabricDocument;

// One beam count the evaluation keeps. Divides: the repeat splits evenly
// and E, R, S are set; otherwise Add and Remove say how many ends the
// repeat needs more or less to split.
struct TBeamOption {
  int Beams = 0;
  bool Divides = true;
  int RepeatEnds = 0;  // E, ends of one beam repeat
  int Repeats = 0;     // R, whole beam repeats per beam
  int Rest = 0;        // S
  int Add = 0, Remove = 0;
};

// "Evaluer": beam counts 1..maxBeams that divide the ends and stay within the spindles.
std::vector<TBeamOption> EvaluateBeamCounts(int totalEnds, int warpRepeat, int maxBeams, int maxSpindles);
// "Evaluer avec multiples": every multiple of the repeat up to the spindles that splits the ends whole.
std::vector<TBeamOption> EvaluateBeamMultiples(int totalEnds, int warpRepeat, int maxBeams, int maxSpindles);

// The values of the last calculation, shared by the cell colouring and the printed title.
struct TWarpingValues {
  int Beams = 0;       // N
  int BeamEnds = 0;    // P
  int RepeatEnds = 0;  // E
  int Repeats = 0;     // R
  int Rest = 0;        // S
  int TotalEnds = 0;
  int Colours = 0;     // n, warp colours used
};

struct TWarpingGrid {
  int Rows = 0, Columns = 0;
  std::vector<std::string> Cells;  // row by row
  TWarpingValues Values;
  std::string& At(int row, int column) { return Cells[std::size_t(row * Columns + column)]; }
  const std::string& At(int row, int column) const { return Cells[std::size_t(row * Columns + column)]; }
};

// The grid beyond this many cells is refused, as is an empty beam repeat.
inline constexpr std::int64_t MaxWarpingGridCells = 4'000'000;

// "Calculer" with N beams and the multiplier of the repeat; nullopt when
// the beam repeat would be empty (no beams, or more beams than ends in the
// repeat) or the grid too large.
std::optional<TWarpingGrid> CalculateWarpingGrid(const TFabricDocument& d, int beams, double multiplier, int colourCount);

// The end of the warp (0-based) that beam cell (column u from 1, beam D from
// 1) shows: the ends are dealt to the beams in turn from the last end.
inline std::int64_t WarpingGridEnd(const TWarpingValues& v, int u, int beam) {
  return std::int64_t(v.TotalEnds) - std::int64_t(u - 1) * v.Beams - beam;
}
// The cell is the first end of a beam repeat counted from the last end.
inline bool WarpingGridRepeatStart(const TWarpingValues& v, int u, int beam) {
  return v.RepeatEnds > 0 && (std::int64_t(u - 1) * v.Beams + beam - 1) % v.RepeatEnds == 0;
}

std::vector<std::uint8_t> WriteWarpingGridFile(const TWarpingGrid& grid);
// nullopt for a file that is not a ".bms" layout of ours or is damaged.
std::optional<TWarpingGrid> ReadWarpingGridFile(const std::vector<std::uint8_t>& bytes);
