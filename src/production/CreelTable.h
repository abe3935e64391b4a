// The creel loading table: where each bobbin of the warp colour sequence
// goes on a warping creel of two sides of 8 spindle rows, and the creel file
// that keeps a filled table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "document/FabricTypes.h"

inline constexpr int CreelRows = 22;
inline constexpr int CreelSideRows = 8;
inline constexpr int CreelDefaultSpindles = 640;

// Creel positions for a spindle count (16 spindles each).
int CreelColumns(int spindles);
// Columns for a count typed in by the user: enough for every spindle.
int CreelColumnsFor(int spindles);
// The most whole repeats that fit: (capacity div repeat) x repeat.
int CreelSuggestedCount(int capacity, int warpRepeat);

struct TCreelSpindle {
  int Row = 0;
  int Column = 0;
  int End = 0;  // end of the warp sequence, before taking it modulo the repeat
};

// Places count spindles (clamped to the creel's capacity; an odd spindle is
// left out) on a creel of the given columns: the second side (rows 13 to 20)
// carries ends H-1 down to 0, the first side (rows 0 to 7) ends H upward.
std::vector<TCreelSpindle> PlaceCreelSpindles(int columns, int count);

// A cell of the table as the creel file keeps it.
struct TCreelCell {
  std::string Text;
  TColor Colour = 0xFFFFFF;
};

struct TCreelSheet {
  int Rows = 0;
  int Columns = 0;
  std::vector<TCreelCell> Cells;  // row by row
};

std::vector<std::uint8_t> WriteCreelSheet(const TCreelSheet& sheet);
// nullopt for a file that is not a creel file or is cut short.
std::optional<TCreelSheet> ReadCreelSheet(const std::vector<std::uint8_t>& bytes);
