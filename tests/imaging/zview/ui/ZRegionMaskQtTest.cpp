/*
 * Checks the mask that TZRegionLayer::BuildMask fills from polygon objects against Qt's own fill
 * of the same polygons. Each case goes into a layer as polygon markers, and the layer's mask
 * origin and size then set up the Qt image, so both pictures cover the same pixels. Pixels that
 * differ are sorted into ties on an edge, which are tolerated in small number, and real
 * differences, which fail.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <string>
#include <vector>

#include "imaging/ZDataBitMap.h"
#include "imaging/zview/ZRegionLayer.h"

namespace {

// Qt's aliased odd-even fill of the same polygons, on pixel corners shifted by origin.
QImage RegionMaskByQt(const std::vector<std::vector<TZDoublePoint>>& polygons, TPoint origin, int w, int h) {
  QImage image(w, h, QImage::Format_Grayscale8);
  image.fill(0);
  QPainterPath path;
  // Under this rule an area covered twice is left empty, as where the second case's triangle
  // overlaps its rectangle.
  path.setFillRule(Qt::OddEvenFill);
  for (const auto& poly : polygons) {
    QPolygonF q;
    // Nodes are cut to whole pixels before the shift, so (2.7, 3.9) counts as (2, 3).
    // RegionMaskOnEdge has to cut them the same way, or it would look at other edges.
    for (const auto& p : poly) q << QPointF(std::trunc(p.X) - origin.X, std::trunc(p.Y) - origin.Y);
    path.addPolygon(q);
    path.closeSubpath();
  }
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.fillPath(path, Qt::white);
  return image;
}

// Whether (x, y) lies on an edge of the polygons: there the two fills may round either way.
bool RegionMaskOnEdge(const std::vector<std::vector<TZDoublePoint>>& polygons, TPoint origin, double x, double y) {
  for (const auto& poly : polygons)
    for (std::size_t i = 0; i < poly.size(); ++i) {
      double ax = std::trunc(poly[i].X) - origin.X, ay = std::trunc(poly[i].Y) - origin.Y;
      double bx = std::trunc(poly[(i + 1) % poly.size()].X) - origin.X;
      double by = std::trunc(poly[(i + 1) % poly.size()].Y) - origin.Y;
      double dx = bx - ax, dy = by - ay, len = std::hypot(dx, dy);
      // Two nodes may fall on one pixel after the cut; such an edge has no direction, and its zero
      // length would be divided by below.
      if (len == 0) continue;
      // t is the place along the edge nearest to the point, 0 at its start and 1 at its end. The
      // cross product over the length is the distance: for the edge (0, 0)-(30, 0) and the point
      // (10.5, 0.5), t is 0.35 and the distance 0.5, so not on the edge.
      double t = ((x - ax) * dx + (y - ay) * dy) / (len * len);
      if (t < 0 || t > 1) continue;
      if (std::abs((x - ax) * dy - (y - ay) * dx) / len < 1e-6) return true;
    }
  return false;
}

}  // namespace

TEST(ZRegionMaskQt, TheMaskFillMatchesQtsOddEvenFillPixelForPixel) {
  const std::vector<std::vector<std::vector<TZDoublePoint>>> cases = {
      {{{3, 2}, {40, 5}, {30, 37}, {6, 30}}},
      {{{0, 0}, {30, 0}, {30, 20}, {0, 20}}, {{10, 5}, {45, 12}, {20, 40}}},
      {{{5, 5}, {50, 5}, {5, 50}, {50, 50}}},  // a bow tie crossing itself
      {{{2.7, 3.9}, {61.2, 10.5}, {33.3, 44.8}, {40.1, 20.2}, {8.6, 58.4}}, {{20, 15}, {25, 15}, {25, 60}}},
  };
  for (std::size_t c = 0; c < cases.size(); ++c) {
    TZRegionLayer layer;
    for (const auto& poly : cases[c]) {
      TZMarkerObject& o = layer.Objects().Add();
      o.OType = otPolygon;
      for (const auto& p : poly) o.Marker().push_back(TZMarker{p.X, p.Y});
    }
    TZDataBitMap* mask = layer.BuildMask();
    ASSERT_NE(mask, nullptr) << c;
    QImage qt = RegionMaskByQt(cases[c], layer.MaskOrigin(), mask->Width(), mask->Height());
    // Pixels whose centre lies exactly on an edge go either way with Qt's fixed-point rounding; no other may differ.
    int differ = 0, ties = 0, filled = 0;
    std::string first;
    for (int y = 0; y < mask->Height(); ++y)
      for (int x = 0; x < mask->Width(); ++x) {
        bool ours = mask->Rows()[static_cast<std::size_t>(y)][x] != 0;
        // Without antialiasing Qt leaves only 0 or 255 here, so any threshold between them would
        // do.
        bool theirs = qt.pixelColor(x, y).value() > 127;
        filled += ours;
        if (ours == theirs) continue;
        if (RegionMaskOnEdge(cases[c], layer.MaskOrigin(), x + 0.5, y + 0.5)) {
          ++ties;
        } else if (differ++ == 0) {
          // Only the first real difference is kept for the message, while differ goes on counting.
          first = std::to_string(x) + "," + std::to_string(y);
        }
      }
    EXPECT_EQ(differ, 0) << "case " << c << " first at " << first;
    // Ties must stay below one fiftieth of the filled pixels. An empty mask fails here too, as 0 <
    // 0 is false.
    EXPECT_LT(ties * 50, filled) << "case " << c;
  }
}
