// The editing tools of the weave analyser on one grid (the weave or the
// selected part copied out of it): resizing, inserting and deleting ends and
// picks, fills, cyclic shifts, inversion and the tiled paste. Columns count
// from the left, rows from the top; picks (row inserts) from the bottom.
#pragma once

#include <cstdint>

#include "imaging/ZDataBitMap.h"

// The spin edits' largest number of ends or picks.
inline constexpr int AnalyseMaxSide = 5000;

// The selection normalised (Left <= Right, Top <= Bottom) and cut to a grid of
// width x height; false when it starts beyond the last column or row.
bool ClipSelectionRect(TRect& r, int width, int height);

// Cells keep their place: columns cut or added at the right.
void ResizeGridWidth(TZDataBitMap& grid, int width);
// Aligned on the bottom row: rows cut or added at the top.
void ResizeGridHeight(TZDataBitMap& grid, int height);

// start is 1-based (an end, or a pick from the bottom). Counts below 1 and
// starts outside the grid change nothing; deletions keep one end or pick and
// insertions stop at AnalyseMaxSide. False when nothing changed.
bool InsertColumns(TZDataBitMap& grid, int start, int count);
bool DeleteColumns(TZDataBitMap& grid, int start, int count);
bool InsertPicks(TZDataBitMap& grid, int start, int count);
bool DeletePicks(TZDataBitMap& grid, int start, int count);

// Plain: set where row + column is odd.
void FillPlain(TZDataBitMap& grid);
// Twill: every row above the bottom one is the bottom row moved one end per row.
void FillTwill(TZDataBitMap& grid);
// Satin: the step is the column of the first set cell of the row above the
// bottom; false (nothing changed) without one.
bool FillSatin(TZDataBitMap& grid);

// Cyclic shifts by one column or row.
void ShiftColumns(TZDataBitMap& grid, bool right);
void ShiftRows(TZDataBitMap& grid, bool down);
// 0 and 255 swap: every cell complemented bit by bit.
void InvertGrid(TZDataBitMap& grid);

// A new grid of the cells of r (inclusive, inside the grid).
void CopyGridRect(const TZDataBitMap& grid, const TRect& r, TZDataBitMap& out);
// Cells (left + i, top + j) for i < columns, j < rows take the source tiled
// from its top-left corner; cells past the grid are skipped.
void PasteTiled(TZDataBitMap& grid, int left, int top, int columns, int rows, const TZDataBitMap& source);
