// A table of the production windows written as a spreadsheet (".xlsx"):
// the cells' texts, whole numbers as numbers, their background and text
// colours, underlines and merged ranges, on one named sheet.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "document/FabricTypes.h"

struct TSpreadsheetCell {
  std::string Text;
  std::optional<TColor> Background;
  std::optional<TColor> Foreground;
  bool Underline = false;
};

struct TSpreadsheetMerge {
  int Row = 0, Column = 0, LastRow = 0, LastColumn = 0;
};

struct TSpreadsheetGrid {
  int Rows = 0, Columns = 0;
  std::vector<TSpreadsheetCell> Cells;  // row by row
  std::vector<TSpreadsheetMerge> Merges;
  std::string SheetName;
  TSpreadsheetCell& At(int row, int column) { return Cells[std::size_t(row * Columns + column)]; }
};

// A sheet name the spreadsheet takes: at most 31 characters, none of
// []:*?/\ and no apostrophe at either end; "Sheet1" for an empty one.
std::string SpreadsheetSheetName(const std::string& wanted);

// Writes through a temporary file and a rename; false, the old file
// whole, when it could not be written.
bool WriteGridSpreadsheet(const TSpreadsheetGrid& grid, const std::string& fileName);
