// The colour chart pages of the picker without widgets: the computed grey
// and hue charts, the pages of the chart file, the cell under the pointer,
// chart codes (page number, column letter, row letter), the cell a code
// stands for and the cell nearest a colour. A chart file holds 60 pages of
// 16 x 16 byte-encoded Lab cells, page p cell k at p x 768 + k x 3.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "colourtools/PickerColour.h"

class TCMProfile;

inline constexpr int ChartAreaSize = 240;
inline constexpr int ChartFilePages = 60;
inline constexpr int ChartPageCells = 256;
inline constexpr std::size_t ChartFileBytes = ChartFilePages * ChartPageCells * 3;
inline constexpr int OptimizedCellSize = 15;
inline constexpr int ChartRowsDefault = 12;
inline constexpr int ChartRowsMinimum = 3;
inline constexpr int ChartRowsMaximum = 25;
// Items of the page list in standard mode: one a degree of hue, 0 to 360.
inline constexpr int StandardChartListItems = 361;

// Whole L*, a*, b* of a computed chart cell.
struct TChartLab {
  int L = 0, A = 0, B = 0;
  friend bool operator==(const TChartLab&, const TChartLab&) = default;
  TLabBytes Bytes() const;
};

// The rows of a computed chart: the row spin value rounded, 12 outside 3..25.
int ChartRowCount(double spinValue);
int ChartCellSize(int rows);
// Hue of the selected page list item: the index in 1..360, else 0.
int StandardHueAngle(int listIndex);

// Row q, column o, both from 0: lightness falls from 100 at the top left
// to 0 at the bottom right.
TChartLab GreyChartCell(int rows, int row, int column);
// Row and column from 0; L* from the top, chroma growing to the right.
TChartLab StandardHueCell(int rows, int hue, int row, int column);
// The list thumbnail of a hue: 25 rows, row and column from 1.
TChartLab StandardThumbnailCell(int hue, int row, int column);

struct TChartCell {
  int Column = 0, Row = 0;
  friend bool operator==(const TChartCell&, const TChartCell&) = default;
};
// The cell under (x, y) of a chart of rows x rows cells of cellSize pixels;
// nothing beyond the last cell.
std::optional<TChartCell> CellUnderPointer(int x, int y, int cellSize, int rows);

// Cell (row, column) of page p (from 0) of a chart file's bytes.
TLabBytes ChartFileCell(std::span<const std::uint8_t> chart, int page, int row, int column);

// The code of a cell: page number (from 1), column letter, row letter;
// empty when a letter would lie past "P".
std::string ChartCode(int page, int column, int row);

// A typed chart code.
struct TChartCodeEntry {
  enum TKind { Empty, Valid, WrongValue, Unreadable } Kind = Empty;
  int Page = 0;  // from 0
  int Column = 0, Row = 0;
};
// Upper-cased; the page is all but the last two characters. A page part that
// does not read as a number is Unreadable; pages outside 1..62 and letters
// outside "A".."P" are WrongValue.
TChartCodeEntry ParseChartCode(const std::string& text);

// The colour of the cell a code stands for (page from 0): pages 60 and 61
// are the 16-row grey chart; other pages are the chart file's when one is
// given, else hue page p x 6 degrees of the 12-row layout.
TLabBytes SelectChartCellBytes(int page, int column, int row, std::span<const std::uint8_t> chart);

struct TChartPosition {
  int Page = 0, Column = 0, Row = 0;  // page from 0
  friend bool operator==(const TChartPosition&, const TChartPosition&) = default;
};
// The cell nearest (L, a, b) by CIEDE2000; a later cell wins only when
// strictly nearer. With a chart file its 15360 cells, else the hue pages 0
// to 59 of the 12-row layout and the grey page 60 of 16 rows, as its code
// gives it. inGamutOnly keeps the cells inside the printer's gamut (no
// filter without a printer); nothing when no cell is left.
std::optional<TChartPosition> FindNearestChartCell(float L, float a, float b, bool inGamutOnly,
                                                   const TCMProfile* printer, std::span<const std::uint8_t> chart);

// A chart file of the printer's gamut: page p of hue p x 6 degrees, rows of
// falling L* and columns of growing chroma up to the most the printer
// reproduces at that hue and lightness; every cell inside the gamut.
std::vector<std::uint8_t> MakeColourChartBytes(const TCMProfile& printer);
