#include "simulation/PileShape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "imaging/DibImage.h"

namespace {

std::uint32_t ShapeAt(const TDibImage& b, int x, int y) { return reinterpret_cast<const std::uint32_t*>(b.GetScanLine(y))[x]; }

int ShapeCount(const TDibImage& b, std::uint32_t v) {
  int n = 0;
  for (int y = 0; y < b.GetHeight(); ++y)
    for (int x = 0; x < b.GetWidth(); ++x) n += ShapeAt(b, x, y) == v;
  return n;
}

// P(t) = a t^3 + b t^2 + c t + q1 of the cardinal segment, in double.
TPoint ShapeDirect(TPoint q0, TPoint q1, TPoint q2, TPoint q3, double t, double s = 0.5) {
  const auto axis = [&](double v0, double v1, double v2, double v3) {
    const double a = -s * v0 + (2 - s) * v1 + (s - 2) * v2 + s * v3;
    const double b = 2 * s * v0 + (s - 3) * v1 + (3 - 2 * s) * v2 - s * v3;
    const double c = s * (v2 - v0);
    return int(std::nearbyint(((a * t + b) * t + c) * t + v1));
  };
  return {axis(q0.X, q1.X, q2.X, q3.X), axis(q0.Y, q1.Y, q2.Y, q3.Y)};
}

}  // namespace

TEST(PileShape, ForwardDifferencesOfAThreePointShapeMatchDirectEvaluation) {
  const std::vector<TPoint> c = {{3, 41}, {27, 7}, {66, 35}};
  for (int steps : {3, 7, 20}) {
    const std::vector<TPoint> got = CardinalSplinePoints(c, steps);
    ASSERT_EQ(got.size(), std::size_t(1 + 2 * steps)) << steps;
    EXPECT_EQ(got.front(), c[0]);
    // Segment 0 doubles P0 as its predecessor, segment 1 doubles P2 as its successor.
    for (int i = 1; i <= steps; ++i) {
      const double t = double(i) / steps;
      EXPECT_EQ(got[std::size_t(i)], ShapeDirect(c[0], c[0], c[1], c[2], t)) << steps << " " << i;
      EXPECT_EQ(got[std::size_t(steps + i)], ShapeDirect(c[0], c[1], c[2], c[2], t)) << steps << " " << i;
    }
    // Each segment ends exactly on its control point.
    EXPECT_EQ(got[std::size_t(steps)], c[1]);
    EXPECT_EQ(got.back(), c[2]);
  }
}

TEST(PileShape, GrowingASquareMitresItsCornersEitherWayRound) {
  const TPolygonPath clockwise = {{4, 4}, {14, 4}, {14, 14}, {4, 14}};
  const TPolygonPath anticlockwise = {{4, 4}, {4, 14}, {14, 14}, {14, 4}};
  for (const TPolygonPath* square : {&clockwise, &anticlockwise}) {
    TDibImage b;
    ASSERT_TRUE(CreateDib32(b, 20, 20));
    FillPolygonNonZero(b, GrowPolygon(*square, 2), 7);
    // 14 x 14 pixels, corners included: (2, 2) to (15, 15).
    EXPECT_EQ(ShapeCount(b, 7), 14 * 14);
    EXPECT_EQ(ShapeAt(b, 2, 2), 7u);
    EXPECT_EQ(ShapeAt(b, 15, 15), 7u);
    EXPECT_EQ(ShapeAt(b, 1, 8), 0u);
    EXPECT_EQ(ShapeAt(b, 16, 8), 0u);
  }
  // Not grown, it fills its own 10 x 10.
  TDibImage b;
  CreateDib32(b, 20, 20);
  FillPolygonNonZero(b, clockwise, 1);
  EXPECT_EQ(ShapeCount(b, 1), 100);
}

TEST(PileShape, GrowingTheOutlineOfAThinLoopGivesAStrokeWithNoHoles) {
  // A hairpin: up, across and down, its outline grown 3 either side.
  const TPolygonPath loop = {{10, 40}, {10, 10}, {14, 6}, {18, 10}, {18, 40}};
  TDibImage b;
  ASSERT_TRUE(CreateDib32(b, 40, 50));
  FillPolygonNonZero(b, GrowPolygon(OutlinePath(loop), 3), 9);
  // Both legs 6 wide around x = 10 and x = 18, the gap between them open.
  for (int y = 12; y < 38; ++y) {
    for (int x = 7; x < 13; ++x) EXPECT_EQ(ShapeAt(b, x, y), 9u) << x << "," << y;
    for (int x = 15; x < 21; ++x) EXPECT_EQ(ShapeAt(b, x, y), 9u) << x << "," << y;
    EXPECT_EQ(ShapeAt(b, 5, y), 0u);
    EXPECT_EQ(ShapeAt(b, 22, y), 0u);
  }
  // Round ends below the feet, the bend covered through its inner corners.
  EXPECT_EQ(ShapeAt(b, 10, 42), 9u);
  EXPECT_EQ(ShapeAt(b, 10, 44), 0u);
  for (int x = 11; x < 18; ++x) EXPECT_EQ(ShapeAt(b, x, 6), 9u) << x;
  // The right-angled apex is mitred: 3 x sqrt(2) above its point.
  EXPECT_EQ(ShapeAt(b, 14, 2), 9u);
  EXPECT_EQ(ShapeAt(b, 14, 1), 0u);
}

TEST(PileShape, FillsADarkRimABodyAndALightCore) {
  TPileShape shape;
  shape.Steps = 3;
  shape.StrokeWidth = 12;
  shape.ShadeDelta = 45;
  shape.Colour = {120, 140, 100};
  for (TPoint p : std::vector<TPoint>{{-10, 60}, {-20, 36}, {-16, 12}, {0, 0}, {16, 12}, {20, 36}, {10, 60}})
    shape.AddPoint(p.X, p.Y);
  TDibImage b;
  ASSERT_TRUE(CreateDib32(b, 70, 80));
  shape.Draw(b, 35, 8);
  const std::uint32_t rim = 75u | 140u << 8 | 100u << 16 | 0xFF000000u;
  const std::uint32_t body = 120u | 140u << 8 | 100u << 16 | 0xFF000000u;
  const std::uint32_t core = 165u | 140u << 8 | 100u << 16 | 0xFF000000u;
  std::set<std::uint32_t> seen;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 70; ++x) seen.insert(ShapeAt(b, x, y));
  EXPECT_EQ(seen, (std::set<std::uint32_t>{0, rim, body, core}));
  // Across the left leg at mid-height: rim, body, core, body, rim.
  std::vector<std::uint32_t> across;
  for (int x = 0; x < 35; ++x) {
    const std::uint32_t v = ShapeAt(b, x, 44);
    if (v && (across.empty() || across.back() != v)) across.push_back(v);
  }
  EXPECT_EQ(across, (std::vector<std::uint32_t>{rim, body, core, body, rim}));
  // The rim is the widest layer: 12 pixels across the leg, the core 3.
  int wide = 0, inner = 0;
  for (int x = 0; x < 35; ++x) {
    wide += ShapeAt(b, x, 44) != 0;
    inner += ShapeAt(b, x, 44) == core;
  }
  EXPECT_NEAR(wide, 12, 1);
  EXPECT_NEAR(inner, 3, 1);
  // Fewer than three points draw nothing.
  TPileShape two;
  two.StrokeWidth = 12;
  two.AddPoint(1, 1);
  two.AddPoint(20, 20);
  TDibImage empty;
  CreateDib32(empty, 30, 30);
  two.Draw(empty, 0, 0);
  EXPECT_EQ(ShapeCount(empty, 0), 900);
}
