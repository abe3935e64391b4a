/*
 * Cuts rectangles in place to a raster's last column and row. A rectangle wholly outside, or a
 * bitmap of width 0 whose last column is -1, ends with crossed sides and gives false.
 */
#include "imaging/RectClip.h"

#include <algorithm>

#include "imaging/ZDataBitMap.h"

namespace {

bool Clip(TRect& r, int lastColumn, int lastRow) {
  r.Left = std::max(r.Left, 0);
  r.Top = std::max(r.Top, 0);
  r.Right = std::min(r.Right, lastColumn);
  r.Bottom = std::min(r.Bottom, lastRow);
  return r.Left <= r.Right && r.Top <= r.Bottom;
}

}  // namespace

bool ClipRectToBitmap(const TZBitmap& bitmap, TRect& rect) { return Clip(rect, bitmap.Width() - 1, bitmap.Height() - 1); }

bool ClipRectToDataBitmap(const TZDataBitMap& map, TRect& rect) { return Clip(rect, map.LastColumn(), map.LastRow()); }

void GetDataRect(const TZDataBitMap& map, TRect& rect) { rect = {0, 0, map.LastColumn(), map.LastRow()}; }
