// Each edit builds the new cells in a fresh grid and swaps it in, so a grid
// is never seen half changed; the fills and shifts work in place row by row.
#include "assistants/AnalyseGridEdits.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "assistants/WeaveAnalysis.h"

namespace {

// Edits a weave grid of one byte per cell. Resizing, inserting and deleting tell Rebuild, through
// a function from new cell to old cell, where each cell comes from, and a source outside the old
// grid leaves the cell empty. Column and pick positions are given from 1, and picks count up from
// the bottom row, while rows are stored from the top. The twill and satin fills take the bottom
// row as their model.
std::uint8_t* Row(TZDataBitMap& g, int y) { return g.Rows()[std::size_t(y)]; }
const std::uint8_t* RowOf(const TZDataBitMap& g, int y) { return g.Rows()[std::size_t(y)]; }

// A grid of width x height whose cell (x, y) is taken from the old one at
// from(x, y), or left empty where from gives a negative column or row.
template <class F>
void Rebuild(TZDataBitMap& grid, int width, int height, F from) {
  TZDataBitMap out;
  AllocateGrid(out, width, height);
  if (GridHoldsCells(out))
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // The upper bounds matter as much as the negative test: a growing grid asks for columns
        // the old one does not have.
        const auto [sx, sy] = from(x, y);
        if (sx >= 0 && sy >= 0 && sx < grid.Width() && sy < grid.Height()) Row(out, y)[x] = RowOf(grid, sy)[sx];
      }
  grid.Swap(out);
}

}  // namespace

// All four edges are inclusive. With width 10, Left 12 and Right -3 are first swapped, then cut to
// 0 and 9. On false the rectangle lies wholly outside, but its edges may already have been
// swapped.
bool ClipSelectionRect(TRect& r, int width, int height) {
  if (r.Left > r.Right) std::swap(r.Left, r.Right);
  if (r.Top > r.Bottom) std::swap(r.Top, r.Bottom);
  if (r.Left > width - 1 || r.Top > height - 1 || r.Right < 0 || r.Bottom < 0) return false;
  r.Left = std::max(0, r.Left);
  r.Top = std::max(0, r.Top);
  r.Right = std::min(r.Right, width - 1);
  r.Bottom = std::min(r.Bottom, height - 1);
  return true;
}

void ResizeGridWidth(TZDataBitMap& grid, int width) {
  if (!GridHoldsCells(grid)) return;
  width = std::clamp(width, 1, AnalyseMaxSide);
  // Columns keep their numbers, so the grid grows and shrinks at its right side.
  Rebuild(grid, width, grid.Height(), [](int x, int y) { return std::pair{x, y}; });
}

void ResizeGridHeight(TZDataBitMap& grid, int height) {
  if (!GridHoldsCells(grid)) return;
  height = std::clamp(height, 1, AnalyseMaxSide);
  // Keeps the bottom row in place, as picks count from there. From height 4 to 6 the shift is -2:
  // new row 2 takes old row 0, and rows 0 and 1 stay empty. From 4 to 3 it is 1, and the top row
  // goes.
  const int shift = grid.Height() - height;
  Rebuild(grid, grid.Width(), height, [shift](int x, int y) { return std::pair{x, y + shift}; });
}

// A start of width + 1 appends. The count is cut to the room left below AnalyseMaxSide, and a full
// grid gives false.
bool InsertColumns(TZDataBitMap& grid, int start, int count) {
  if (!GridHoldsCells(grid) || count < 1 || start < 1 || start > grid.Width() + 1) return false;
  count = std::min(count, AnalyseMaxSide - grid.Width());
  if (count < 1) return false;
  const int s = start - 1;
  Rebuild(grid, grid.Width() + count, grid.Height(), [s, count](int x, int y) {
    // With start 3 and count 2, s is 2: columns 0 and 1 stay, 2 and 3 are empty, and 4 takes old
    // column 2.
    return std::pair{x < s ? x : x < s + count ? -1 : x - count, y};
  });
  return true;
}

bool DeleteColumns(TZDataBitMap& grid, int start, int count) {
  if (!GridHoldsCells(grid) || count < 1 || start < 1 || start > grid.Width()) return false;
  count = std::min(count, grid.Width() - start + 1);
  // One column must remain. In a grid 5 wide, start 1 and count 9 become count 5, then 4, and the
  // last column survives.
  if (count >= grid.Width()) count = grid.Width() - 1;
  if (count < 1) return false;
  const int s = start - 1;
  Rebuild(grid, grid.Width() - count, grid.Height(), [s, count](int x, int y) {
    return std::pair{x < s ? x : x + count, y};
  });
  return true;
}

// Picks count from the bottom: pick q (0-based) is row H-1-q.
bool InsertPicks(TZDataBitMap& grid, int start, int count) {
  if (!GridHoldsCells(grid) || count < 1 || start < 1 || start > grid.Height() + 1) return false;
  count = std::min(count, AnalyseMaxSide - grid.Height());
  if (count < 1) return false;
  const int s = start - 1, oldH = grid.Height(), newH = oldH + count;
  Rebuild(grid, grid.Width(), newH, [=](int x, int y) {
    // Rows are turned into picks, moved, and turned back. With height 4, start 2 and count 1, new
    // row 4 takes old row 3, row 3 is empty, and row 2 takes old row 2.
    const int q = newH - 1 - y;
    const int from = q < s ? q : q < s + count ? -1 : q - count;
    return std::pair{x, from < 0 ? -1 : oldH - 1 - from};
  });
  return true;
}

bool DeletePicks(TZDataBitMap& grid, int start, int count) {
  if (!GridHoldsCells(grid) || count < 1 || start < 1 || start > grid.Height()) return false;
  count = std::min(count, grid.Height() - start + 1);
  // Asked to delete all picks, it keeps the topmost one, since deletion runs upwards from the
  // start.
  if (count >= grid.Height()) count = grid.Height() - 1;
  if (count < 1) return false;
  const int s = start - 1, oldH = grid.Height(), newH = oldH - count;
  Rebuild(grid, grid.Width(), newH, [=](int x, int y) {
    const int q = newH - 1 - y;
    // With height 4, start 2 and count 1, new rows 2, 1 and 0 take old rows 3, 1 and 0, so old row
    // 2 is gone.
    return std::pair{x, oldH - 1 - (q < s ? q : q + count)};
  });
  return true;
}

void FillPlain(TZDataBitMap& grid) {
  if (!GridHoldsCells(grid)) return;
  for (int r = 0; r < grid.Height(); ++r)
    for (int c = 0; c < grid.Width(); ++c) Row(grid, r)[c] = (r + c) % 2 == 1 ? GridSet : GridEmpty;
}

void FillTwill(TZDataBitMap& grid) {
  if (!GridHoldsCells(grid)) return;
  const int w = grid.Width(), h = grid.Height();
  // A copy of the bottom row, which the loop leaves as it is. With width and height 4 and only
  // column 0 set there, rows 0, 1 and 2 get columns 3, 2 and 1.
  const std::vector<std::uint8_t> model(RowOf(grid, h - 1), RowOf(grid, h - 1) + w);
  for (int r = 0; r < h - 1; ++r)
    for (int c = 0; c < w; ++c) Row(grid, r)[c] = model[std::size_t((c + r + 1) % w)];
}

// The step is the column of the first set cell in the row above the bottom; without one nothing
// changes and the result is false. A single row needs no fill and gives true.
bool FillSatin(TZDataBitMap& grid) {
  if (!GridHoldsCells(grid)) return false;
  const int w = grid.Width(), h = grid.Height();
  if (h < 2) return true;
  const std::uint8_t* stepRow = RowOf(grid, h - 2);
  const auto it = std::find(stepRow, stepRow + w, GridSet);
  if (it == stepRow + w) return false;
  // Must be read before the loop overwrites that row. With width and height 5, the bottom set at
  // column 0 and a step of 2, rows 0 to 3 get columns 3, 1, 4 and 2. The wide type also keeps the
  // product below from overflowing an int.
  const long long n = it - stepRow;
  const std::vector<std::uint8_t> model(RowOf(grid, h - 1), RowOf(grid, h - 1) + w);
  for (int r = 0; r < h - 1; ++r)
    for (int c = 0; c < w; ++c) Row(grid, r)[c] = model[std::size_t((c + (r + 1) * n) % w)];
  return true;
}

// The column pushed out at one side comes in at the other, so no cells are lost.
void ShiftColumns(TZDataBitMap& grid, bool right) {
  if (!GridHoldsCells(grid)) return;
  for (int y = 0; y < grid.Height(); ++y) {
    std::uint8_t* row = Row(grid, y);
    if (right)
      std::rotate(row, row + grid.Width() - 1, row + grid.Width());
    else
      std::rotate(row, row + 1, row + grid.Width());
  }
}

void ShiftRows(TZDataBitMap& grid, bool down) {
  if (!GridHoldsCells(grid)) return;
  const int w = grid.Width(), h = grid.Height();
  // The rows are rotated as copies and their bytes written back, so the grid's own row pointers
  // stay as they are.
  std::vector<std::vector<std::uint8_t>> rows(static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) rows[std::size_t(y)].assign(RowOf(grid, y), RowOf(grid, y) + w);
  if (down)
    std::rotate(rows.begin(), rows.end() - 1, rows.end());
  else
    std::rotate(rows.begin(), rows.begin() + 1, rows.end());
  for (int y = 0; y < h; ++y) std::memcpy(Row(grid, y), rows[std::size_t(y)].data(), std::size_t(w));
}

// Flips the bits of each cell, so a second call restores the grid.
void InvertGrid(TZDataBitMap& grid) {
  if (!GridHoldsCells(grid)) return;
  for (int y = 0; y < grid.Height(); ++y)
    for (int x = 0; x < grid.Width(); ++x) Row(grid, y)[x] = std::uint8_t(~Row(grid, y)[x]);
}

// The edges are inclusive, so 2 to 4 gives three columns. The rectangle must lie inside the grid,
// as ClipSelectionRect leaves it, because the copy checks no bounds; out must be a different grid,
// as it is allocated first.
void CopyGridRect(const TZDataBitMap& grid, const TRect& r, TZDataBitMap& out) {
  AllocateGrid(out, r.Right - r.Left + 1, r.Bottom - r.Top + 1);
  if (!GridHoldsCells(out)) return;
  for (int y = 0; y < out.Height(); ++y)
    std::memcpy(Row(out, y), RowOf(grid, r.Top + y) + r.Left, std::size_t(out.Width()));
}

// The source repeats from the paste corner, not from the grid's edge, and cells outside the grid
// are skipped. With left -1 and a source 3 wide, grid column 0 gets source column 1.
void PasteTiled(TZDataBitMap& grid, int left, int top, int columns, int rows, const TZDataBitMap& source) {
  if (!GridHoldsCells(grid) || !GridHoldsCells(source)) return;
  for (int j = 0; j < rows && top + j < grid.Height(); ++j) {
    if (top + j < 0) continue;
    for (int i = 0; i < columns && left + i < grid.Width(); ++i)
      if (left + i >= 0) Row(grid, top + j)[left + i] = RowOf(source, j % source.Height())[i % source.Width()];
  }
}
