// The peg plan as numbers: for each pick the raised shafts as "1,3,4", in
// a grid of five pairs of columns (pair number, shaft list) and two picks
// per row pair. The form shows, prints and exports this grid.
#pragma once

#include <string>
#include <vector>

struct TFabricDocument;

struct TNumericPegPlanGrid {
  static constexpr int Columns = 10;
  int RowPairs = 0;
  // [row][column], 2 x RowPairs rows; number cells hold the pair number in
  // the upper row of their pair and are merged with the one below.
  std::vector<std::vector<std::string>> Cells;
};

TNumericPegPlanGrid BuildNumericPegPlan(const TFabricDocument& d);
// Writes the grid as a spreadsheet (".xlsx") through a temporary file and a
// rename; false, the old file whole, when it could not be written.
bool ExportNumericPegPlan(const TNumericPegPlanGrid& grid, const std::string& fileName);
