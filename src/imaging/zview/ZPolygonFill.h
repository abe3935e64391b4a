// Fills polygons into an 8-bit raster with the even-odd rule: a pixel whose
// centre lies inside an odd number of the polygons' edges' crossings gets the
// value, so areas covered twice stay as they were. Points are pixel corners.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/ZTypes.h"

class TZBitmap;

void FillPolygonsEvenOdd(TZBitmap& map, const TPoint2DArray& polygons, std::uint8_t value);

// The same for points far outside the raster, which must keep their true
// edges rather than be pulled to its border.
struct TFillPoint {
  double X, Y;
};
using TFillPolygons = std::vector<std::vector<TFillPoint>>;
void FillPolygonsEvenOdd(TZBitmap& map, const TFillPolygons& polygons, std::uint8_t value);
