// The pile shape of a towel loop: a cardinal spline through the control
// points, evaluated by forward differences, whose outline is grown into
// three strokes of falling width and filled one over the other (a dark rim,
// the body and a light core). The polygon steps (outline of an open path,
// growth, non-zero filling) are small routines of our own.
#pragma once

#include <cstdint>
#include <vector>

#include "document/DMServices.h"
#include "document/ParamYarnImage.h"
#include "imaging/ZTypes.h"

class TDibImage;

struct TFloatPoint {
  double X = 0, Y = 0;
  friend bool operator==(const TFloatPoint&, const TFloatPoint&) = default;
};
using TPolygonPath = std::vector<TFloatPoint>;

// The points P(h), P(2h), ..., P(1) of the segment q1 -> q2 (neighbours q0
// and q3) with h = 1 / steps, by forward differences in single precision,
// each rounded; appended to out.
void AppendCardinalSegment(std::vector<TPoint>& out, TPoint q0, TPoint q1, TPoint q2, TPoint q3, int steps,
                           float tension = 0.5f);
// P0, then every segment of the control points (the end points doubled as
// their own neighbours). Fewer than two points give them back as they are.
std::vector<TPoint> CardinalSplinePoints(const std::vector<TPoint>& controls, int steps, float tension = 0.5f);

// The closed outline of an open path: forward, then back to its start.
TPolygonPath OutlinePath(const TPolygonPath& open);
// The closed polygon moved outward by delta: each edge by its normal, convex
// corners mitred while the miter stays within delta / (1 - sharpness), else
// rounded; concave corners pass through the vertex, which non-zero filling
// covers. An outline (no area) grows into a stroke 2 x delta wide.
TPolygonPath GrowPolygon(const TPolygonPath& polygon, double delta, double edgeSharpness = 0.5);
// Every pixel whose centre lies inside by the non-zero winding rule takes
// value; clipped to the bitmap (32-bit).
void FillPolygonNonZero(TDibImage& bitmap, const TPolygonPath& polygon, std::uint32_t value);

class TPileShape {
public:
  float Tension = 0.5f;
  int Steps = 20;        // spline steps per segment
  int StrokeWidth = 0;
  int ShadeDelta = 0;
  TLabBytes Colour{};    // L, a, b

  void AddPoint(int x, int y) { points_.push_back({x, y}); }
  const std::vector<TPoint>& Points() const { return points_; }
  // The spline outline through the points, offset; empty below 3 points.
  TPolygonPath Outline(int xOffset, int yOffset) const;
  // The three strokes in their shades, alpha 255; nothing below 3 points.
  void Draw(TDibImage& bitmap, int xOffset, int yOffset) const;

private:
  std::vector<TPoint> points_;
};

// The drawer that BuildPileShapeBitmap takes: a pile shape of the points.
TPileShapeDrawer PileShapeDrawer();
