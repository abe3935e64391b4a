// The region layer's mask of 100 polygons over 4000 x 4000 against Qt's
// aliased odd-even fill of the same polygons into an 8-bit image.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <random>
#include <vector>

#include "imaging/ZDataBitMap.h"
#include "imaging/zview/ZRegionLayer.h"

namespace {

constexpr int MaskSide = 4000;

std::vector<std::vector<TZDoublePoint>> MaskBenchPolygons() {
  // The fixed seed gives both benchmarks the same 100 polygons, although each calls this function
  // for itself.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> at(0, MaskSide - 1);
  std::uniform_int_distribution<int> corners(3, 12);
  std::vector<std::vector<TZDoublePoint>> polygons(100);
  for (auto& p : polygons) {
    int n = corners(rng);
    for (int i = 0; i < n; ++i) p.push_back({at(rng), at(rng)});
  }
  // The corners of the area, so that both fill the same 4000 x 4000.
  polygons[0].push_back({0, 0});
  // The random corners stay below 3999, so without these two added points the bounds could fall
  // short of the full side; columns 0 to 3999 make the width of 4000 that BM_RegionBuildMask
  // checks.
  polygons[1].push_back({MaskSide - 1, MaskSide - 1});
  return polygons;
}

void BM_RegionBuildMask(benchmark::State& state) {
  TZRegionLayer layer;
  for (const auto& poly : MaskBenchPolygons()) {
    TZMarkerObject& o = layer.Objects().Add();
    o.OType = otPolygon;
    for (const auto& p : poly) o.Marker().push_back(TZMarker{p.X, p.Y});
  }
  for (auto _ : state) {
    layer.FreeMask();
    TZDataBitMap* mask = layer.BuildMask();
    benchmark::DoNotOptimize(mask);
    if (!mask || mask->Width() != MaskSide) state.SkipWithError("no mask of the full size");
  }
}

void BM_QtFillPathOddEven(benchmark::State& state) {
  QPainterPath path;
  // All polygons share one path, so overlaps count together: a pixel inside two polygons stays
  // empty, one inside three is filled.
  path.setFillRule(Qt::OddEvenFill);
  for (const auto& poly : MaskBenchPolygons()) {
    QPolygonF q;
    // Qt gets whole coordinates: a corner at 1200.7, 35.2 goes in as 1200, 35.
    for (const auto& p : poly) q << QPointF(std::trunc(p.X), std::trunc(p.Y));
    path.addPolygon(q);
    path.closeSubpath();
  }
  for (auto _ : state) {
    // Making and clearing the image is part of the timed pass, so each fill starts from an empty
    // mask.
    QImage image(MaskSide, MaskSide, QImage::Format_Grayscale8);
    image.fill(0);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillPath(path, Qt::white);
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}

}  // namespace

BENCHMARK(BM_RegionBuildMask)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtFillPathOddEven)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
