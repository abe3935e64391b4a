/*
 * Scan-converts polygons into a bitmap of one byte per pixel. Both public overloads pass to one
 * template, which turns the sides of all polygons into a single edge list, sorts it by first row
 * and walks down the rows with the edges that cross the current one. The crossings of a row are
 * sorted and filled in pairs, so overlap between polygons cancels just as overlap within one does.
 */
#include "imaging/zview/ZPolygonFill.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "imaging/ZBitmap.h"

namespace {

struct TPolyFillEdge {
  int Top, Bottom;  // rows Top .. Bottom - 1 cross it
  // The upper end as given, not cut to the bitmap, so that Slope, in x per row, still finds the
  // true crossing of a side that starts far above row 0.
  double X0, Y0, Slope;
};

template <class TPolygons>
void FillEvenOdd(TZBitmap& map, const TPolygons& polygons, std::uint8_t value) {
  if (!map.Allocated() || map.BytesPerPixel() != 1 || map.Width() <= 0 || map.Height() <= 0) return;
  const int width = map.Width(), height = map.Height();
  std::vector<TPolyFillEdge> edges;
  for (const auto& poly : polygons) {
    const std::size_t n = poly.size();
    if (n < 2) continue;
    for (std::size_t i = 0; i < n; ++i) {
      auto a = poly[i], b = poly[(i + 1) % n];
      if (a.Y == b.Y) continue;
      if (a.Y > b.Y) std::swap(a, b);
      // Rows whose centre y + 0.5 lies in [a.Y, b.Y).
      int top = static_cast<int>(std::clamp(std::ceil(double(a.Y) - 0.5), 0.0, double(height)));
      // A side from y 1.5 to 4 gets top 1 and bottom 4, so rows 1 to 3; a side going on from 4
      // starts at row 4, and no row counts their shared corner twice.
      int bottom = static_cast<int>(std::clamp(std::ceil(double(b.Y) - 0.5), 0.0, double(height)));
      if (top >= bottom) continue;
      edges.push_back({top, bottom, double(a.X), double(a.Y), double(b.X - a.X) / double(b.Y - a.Y)});
    }
  }
  std::sort(edges.begin(), edges.end(), [](const TPolyFillEdge& l, const TPolyFillEdge& r) { return l.Top < r.Top; });
  std::vector<const TPolyFillEdge*> active;
  std::vector<double> xs;
  std::size_t next = 0;
  for (int y = 0; y < height; ++y) {
    while (next < edges.size() && edges[next].Top <= y) active.push_back(&edges[next++]);
    active.erase(std::remove_if(active.begin(), active.end(), [y](const TPolyFillEdge* e) { return e->Bottom <= y; }),
                 active.end());
    if (active.empty()) {
      if (next >= edges.size()) break;
      continue;
    }
    const double yc = y + 0.5;
    xs.clear();
    for (const TPolyFillEdge* e : active) xs.push_back(e->X0 + (yc - e->Y0) * e->Slope);
    std::sort(xs.begin(), xs.end());
    std::uint8_t* row = map.Rows()[static_cast<std::size_t>(y)];
    for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
      // Pixels whose centre x + 0.5 lies in (xa, xb], as Qt's aliased fill takes them.
      double l = std::floor(xs[i] - 0.5) + 1, r = std::floor(xs[i + 1] - 0.5) + 1;
      // Crossings at 0.5 and 3.5 give from 1 and to 4, so pixels 1 to 3.
      int from = static_cast<int>(std::clamp(l, 0.0, double(width)));
      int to = static_cast<int>(std::clamp(r, 0.0, double(width)));
      if (from < to) std::memset(row + from, value, static_cast<std::size_t>(to - from));
    }
  }
}

}  // namespace

void FillPolygonsEvenOdd(TZBitmap& map, const TPoint2DArray& polygons, std::uint8_t value) {
  FillEvenOdd(map, polygons, value);
}

void FillPolygonsEvenOdd(TZBitmap& map, const TFillPolygons& polygons, std::uint8_t value) {
  FillEvenOdd(map, polygons, value);
}
