/*
 * Draws a towel loop as a thick shaded stroke. The control points become a rounded spline, the
 * spline becomes a closed out-and-back outline, and the outline is grown by a distance and filled
 * row by row. TPileShape::Draw makes the outline once, then grows and fills it three times, each
 * fill painting over the one before. The steps share no state beyond the points and polygons
 * handed on, but growing relies on repeated points having been removed, and filling relies on the
 * winding that growing leaves.
 */
#include "simulation/PileShape.h"

#include <algorithm>
#include <cmath>

#include "imaging/DibImage.h"

namespace {

// In the default rounding mode a tie goes to the even number: 2.5 gives 2 and 3.5 gives 4.
int PileRound(float v) { return int(std::nearbyint(v)); }

// Drops a point equal to the one before it and, for a closed path, end points equal to the first.
// GrowPolygon divides by the length of each edge, so an edge of length 0 must not get through.
TPolygonPath PileWithoutRepeats(const TPolygonPath& p, bool closed) {
  TPolygonPath out;
  for (const TFloatPoint& q : p)
    if (out.empty() || !(out.back() == q)) out.push_back(q);
  while (closed && out.size() > 1 && out.back() == out.front()) out.pop_back();
  return out;
}

// Shoelace sum: the square (0,0), (1,0), (1,1), (0,1) gives +1, and the reverse order gives -1. An
// out-and-back outline cancels to 0.
double PileSignedArea(const TPolygonPath& p) {
  double a = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const TFloatPoint &u = p[i], &v = p[(i + 1) % p.size()];
    a += u.X * v.Y - v.X * u.Y;
  }
  return a / 2;
}

TFloatPoint PileRotated(TFloatPoint v, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return {v.X * c - v.Y * s, v.X * s + v.Y * c};
}

}  // namespace

void AppendCardinalSegment(std::vector<TPoint>& out, TPoint q0, TPoint q1, TPoint q2, TPoint q3, int steps,
                           float tension) {
  if (steps < 1) return;
  const float s = tension, h = 1.0f / float(steps);
  const float h2 = h * h, h3 = h2 * h;
  struct TAxis {
    float p, d1, d2, d3;
  };
  // Writes one coordinate as a t^3 + b t^2 + c t + v1 and returns its value at t = 0 with the
  // first, second and third differences for step h.
  const auto axis = [&](float v0, float v1, float v2, float v3) {
    const float a = -s * v0 + (2 - s) * v1 + (s - 2) * v2 + s * v3;
    const float b = 2 * s * v0 + (s - 3) * v1 + (3 - 2 * s) * v2 - s * v3;
    const float c = s * (v2 - v0);
    return TAxis{v1, a * h3 + b * h2 + c * h, 6 * a * h3 + 2 * b * h2, 6 * a * h3};
  };
  TAxis x = axis(float(q0.X), float(q1.X), float(q2.X), float(q3.X));
  TAxis y = axis(float(q0.Y), float(q1.Y), float(q2.Y), float(q3.Y));
  // Each value must take the difference below it before that one moves on. For coordinates 0, 0,
  // 10, 10, two steps and tension 0.5, the start is p 0, d1 5, d2 0, d3 -7.5, and p runs through 5
  // and 10.
  for (int i = 0; i < steps; ++i) {
    for (TAxis* t : {&x, &y}) {
      t->p += t->d1;
      t->d1 += t->d2;
      t->d2 += t->d3;
    }
    // Only the output is rounded; the running values stay fractional, so rounding errors do not
    // add up along the segment.
    out.push_back({PileRound(x.p), PileRound(y.p)});
  }
}

std::vector<TPoint> CardinalSplinePoints(const std::vector<TPoint>& c, int steps, float tension) {
  const std::size_t n = c.size();
  if (n < 2) return c;
  // Segments leave out their starting point, so the first control point is put in here. Three
  // controls at 20 steps give 1 + 2 x 20 = 41 points.
  std::vector<TPoint> out{c[0]};
  for (std::size_t i = 0; i + 1 < n; ++i)
    AppendCardinalSegment(out, c[i == 0 ? 0 : i - 1], c[i], c[i + 1], c[i + 2 < n ? i + 2 : n - 1], steps, tension);
  return out;
}

TPolygonPath OutlinePath(const TPolygonPath& open) {
  TPolygonPath out = PileWithoutRepeats(open, false);
  // The way back leaves out both ends: A B C becomes A B C B, and the closing edge from B to A is
  // implied.
  for (std::size_t i = out.size(); i-- > 2;) out.push_back(out[i - 1]);
  return out;
}

TPolygonPath GrowPolygon(const TPolygonPath& polygon, double delta, double edgeSharpness) {
  const TPolygonPath p = PileWithoutRepeats(polygon, true);
  // The negated test also catches a NaN delta; the polygon then comes back ungrown, though without
  // its repeats.
  if (!(delta > 0) || p.empty()) return p;
  // Rounded corners (and the disc of a single point) with chords no more
  // than a fifth of a pixel from the arc.
  const double arcStep = 2 * std::acos(std::clamp(1 - 0.2 / delta, -1.0, 1.0));
  TPolygonPath out;
  const auto arc = [&](TFloatPoint at, TFloatPoint from, double angle) {
    // For delta 10 the step is about 0.4 radians, so a quarter turn takes 4 chords. The lower
    // bound of 1e-3 keeps the division finite.
    const int k = std::max(1, int(std::ceil(std::abs(angle) / std::max(arcStep, 1e-3))));
    for (int j = 0; j <= k; ++j) {
      const TFloatPoint n = PileRotated(from, angle * j / k);
      out.push_back({at.X + delta * n.X, at.Y + delta * n.Y});
    }
  };
  if (p.size() == 1) {
    arc(p[0], {1, 0}, 2 * M_PI);
    // A full turn ends where it began, so the last point would repeat the first.
    out.pop_back();
    return out;
  }
  const std::size_t n = p.size();
  // Outward is to the right of each edge for a positive area; an outline,
  // of no area, grows on both sides whichever hand is taken.
  const double hand = PileSignedArea(p) < 0 ? -1 : 1;
  std::vector<TFloatPoint> dir(n), normal(n);
  for (std::size_t i = 0; i < n; ++i) {
    const TFloatPoint &u = p[i], &v = p[(i + 1) % n];
    const double len = std::hypot(v.X - u.X, v.Y - u.Y);
    dir[i] = {(v.X - u.X) / len, (v.Y - u.Y) / len};
    normal[i] = {hand * dir[i].Y, -hand * dir[i].X};
  }
  // Sharpness 0.5 gives a limit of 2, which mitres turns below 120 degrees; a right angle needs
  // only about 1.41.
  const double miterLimit = 1 / std::max(1 - edgeSharpness, 1e-6);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t prev = (i + n - 1) % n;
    const TFloatPoint v = p[i], d0 = dir[prev], d1 = dir[i], n0 = normal[prev], n1 = normal[i];
    const double cross = d0.X * d1.Y - d0.Y * d1.X, dot = d0.X * d1.X + d0.Y * d1.Y;
    const double turn = hand * cross;
    // A reversal also has a cross product of 0, so dot must be positive to count as straight on.
    // The tips of an outline fall through to the last branch and get a half-circle cap.
    if (std::abs(cross) < 1e-12 && dot > 0) {
      out.push_back({v.X + delta * n0.X, v.Y + delta * n0.Y});
    } else if (turn < -1e-12) {
      // Concave: through the vertex; the loop it leaves winds the same way.
      out.push_back({v.X + delta * n0.X, v.Y + delta * n0.Y});
      out.push_back(v);
      out.push_back({v.X + delta * n1.X, v.Y + delta * n1.Y});
    } else {
      const double angle = std::atan2(std::abs(cross), dot);
      if (1 / std::cos(angle / 2) <= miterLimit && 1 + dot > 1e-12) {
        // At a right angle dot is 0, so the corner moves by delta along both normals.
        const double f = delta / (1 + dot);
        out.push_back({v.X + f * (n0.X + n1.X), v.Y + f * (n0.Y + n1.Y)});
      } else {
        arc(v, n0, hand * angle);
      }
    }
  }
  return out;
}

void FillPolygonNonZero(TDibImage& bitmap, const TPolygonPath& polygon, std::uint32_t value) {
  if (!bitmap.IsValid() || bitmap.GetBitCount() != 32 || polygon.size() < 3) return;
  const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
  double minY = polygon[0].Y, maxY = minY;
  for (const TFloatPoint& q : polygon) {
    minY = std::min(minY, q.Y);
    maxY = std::max(maxY, q.Y);
  }
  const int y0 = std::max(0, int(std::floor(minY))), y1 = std::min(h - 1, int(std::ceil(maxY)));
  struct TCrossing {
    double X;
    int Dir;
  };
  std::vector<TCrossing> xs;
  const std::size_t n = polygon.size();
  for (int y = y0; y <= y1; ++y) {
    const double yc = y + 0.5;
    xs.clear();
    for (std::size_t i = 0; i < n; ++i) {
      const TFloatPoint &a = polygon[i], &b = polygon[(i + 1) % n];
      // The half-open test counts a vertex lying exactly on the row centre once where the path
      // passes through it. It also skips horizontal edges, which would divide by zero below.
      if ((a.Y <= yc) == (b.Y <= yc)) continue;
      xs.push_back({a.X + (yc - a.Y) * (b.X - a.X) / (b.Y - a.Y), b.Y > a.Y ? 1 : -1});
    }
    std::sort(xs.begin(), xs.end(), [](const TCrossing& l, const TCrossing& r) { return l.X < r.X; });
    auto* row = reinterpret_cast<std::uint32_t*>(bitmap.GetScanLine(y));
    int winding = 0;
    for (std::size_t k = 0; k + 1 < xs.size(); ++k) {
      winding += xs[k].Dir;
      if (winding == 0) continue;
      // Pixels whose centre lies in [x_k, x_k+1).
      const int from = int(std::clamp(std::ceil(xs[k].X - 0.5), 0.0, double(w)));
      const int to = int(std::clamp(std::ceil(xs[k + 1].X - 0.5), 0.0, double(w)));
      if (from < to) std::fill(row + from, row + to, value);
    }
  }
}

TPolygonPath TPileShape::Outline(int xOffset, int yOffset) const {
  if (points_.size() < 3) return {};
  TPolygonPath path;
  for (const TPoint& q : CardinalSplinePoints(points_, Steps, Tension))
    path.push_back({double(q.X + xOffset), double(q.Y + yOffset)});
  return OutlinePath(path);
}

void TPileShape::Draw(TDibImage& bitmap, int xOffset, int yOffset) const {
  const TPolygonPath outline = Outline(xOffset, yOffset);
  if (outline.empty()) return;
  const auto pixel = [&](int l) {
    return std::uint32_t(std::clamp(l, 0, 255)) | std::uint32_t(Colour[1]) << 8 | std::uint32_t(Colour[2]) << 16 |
           0xFF000000u;
  };
  const int l = Colour[0];
  // A dark rim, the body, a light core: growth of 12, 8 and 3 24ths of the
  // stroke width, in 16.16 fixed point.
  const std::pair<int, int> layers[] = {{12, l - ShadeDelta}, {8, l}, {3, l + ShadeDelta}};
  for (const auto& [parts, lightness] : layers) {
    // A stroke width of 6 grows the outline by 3, 2 and 0.75 pixels, so each layer leaves a border
    // of the one before it visible.
    const double grow = std::nearbyint(double(StrokeWidth) * parts / 24 * 65536) / 65536;
    FillPolygonNonZero(bitmap, GrowPolygon(outline, grow, 0.5), pixel(lightness));
  }
}

// Each call builds its own shape, so nothing carries over between drawings; the tension stays at
// the default of TPileShape.
TPileShapeDrawer PileShapeDrawer() {
  return [](TDibImage& bitmap, const std::vector<TPoint>& points, int steps, const TLabBytes& colour, int delta,
            int width, int x, int y) {
    TPileShape shape;
    shape.Steps = steps;
    shape.Colour = colour;
    shape.ShadeDelta = delta;
    shape.StrokeWidth = width;
    for (const TPoint& q : points) shape.AddPoint(q.X, q.Y);
    shape.Draw(bitmap, x, y);
  };
}
