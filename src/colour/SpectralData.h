// The CIE and ASTM tables of src/colour/data, compiled into the program by
// MakeSpectralData.cmake. Cells are the published strings read as Single.
#pragma once

#include <string_view>

struct TSpectralDataTable {
  const char* Name;             // file name without ".csv"
  int Columns;
  int Rows;
  const char* const* Heads;     // column names of the header row
  const char* const* Labels;    // first cell of each row, as written
  const float* Values;          // Rows x Columns, row after row; 0 for text cells

  float At(int row, int column) const { return Values[row * Columns + column]; }
  // Column index of a header name, -1 when absent.
  int ColumnOf(std::string_view head) const;
};

extern const TSpectralDataTable SpectralDataTables[];
extern const int SpectralDataTableCount;

// The table of that name; throws std::logic_error when it is not compiled in.
const TSpectralDataTable& SpectralDataTable(std::string_view name);
