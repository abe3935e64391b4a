// Path interpolation: a cubic Hermite curve per segment of control points,
// whose tangents are the chords scaled by the points' tensions (0 and -10
// are markers, see below).
#include "view3d/Fil.h"

#include <algorithm>
#include <chrono>
#include <random>

#include "view3d/GLCallTable.h"
#include "view3d/YarnMesh.h"

namespace {
std::mt19937& Generator() {
  static std::mt19937 g(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
  return g;
}
}  // namespace

int View3DRandom(int range) {
  if (range <= 1) return 0;
  return std::uniform_int_distribution<int>(0, range - 1)(Generator());
}

void SeedView3DRandom(unsigned seed) { Generator().seed(seed); }

TFil::TFil(const TProprieteFil&, int pointCapacity, int subdivisions, int sides, const TCosSin& cosSin, bool isWarp,
           int clipLow, int clipHigh)
    : PointCapacity(pointCapacity), Subdivisions(subdivisions), Sides(sides), CosSin(&cosSin), IsWarp(isWarp),
      ClipLow(clipLow), ClipHigh(clipHigh) {}

namespace {

// The cubic Hermite basis at the k-th of s - 1 steps through a segment.
struct THermite {
  double h00, h01, h10, h11;
};

THermite HermiteAt(int k, int s) {
  const double u = static_cast<double>(k) / (s - 1);
  const double u2 = u * u, u3 = u2 * u;
  return {2 * u3 - 3 * u2 + 1, -2 * u3 + 3 * u2, u3 - 2 * u2 + u, u3 - u2};
}

double HermitePoint(const THermite& h, double a, double b, double ta, double tb) {
  return h.h00 * a + h.h01 * b + h.h10 * ta + h.h11 * tb;
}

}  // namespace

void TFil::SegmentTangents(int j, TModelPoint& t1, TModelPoint& t2) const {
  const auto& cp = ControlPoints;
  const auto& t = Tensions;
  t1 = ModelPointScale(ModelPointSub(cp[j + 1], cp[j]), t[j + 1]);
  t2 = ModelPointScale(ModelPointSub(cp[j + 3], cp[j + 2]), t[j + 2]);
  t1.y = 0;
  t2.y = 0;
  // Tension 0: half the chord, keeping its slope, for the shaped floats.
  if (t[j + 1] == 0) t1 = ModelPointScale(ModelPointSub(cp[j + 1], cp[j]), 0.5);
  if (t[j + 2] == 0) t2 = ModelPointScale(ModelPointSub(cp[j + 3], cp[j + 2]), 0.5);
  // Tension -10: a pile loop's turn, twice the chord and flat along z.
  if (t[j + 1] == -10) {
    t1 = ModelPointScale(ModelPointSub(cp[j + 1], cp[j]), 2);
    if (t1.y == 0) t1 = ModelPointScale(ModelPointSub(cp[j + 2], cp[j + 1]), 2);
    t1.z = 0;
  }
  if (t[j + 2] == -10) {
    t2 = ModelPointScale(ModelPointSub(cp[j + 3], cp[j + 2]), 2);
    if (t2.y == 0) t2 = ModelPointScale(ModelPointSub(cp[j + 2], cp[j + 1]), 2);
    t2.z = 0;
  }
}

void TFil::Interpolate() { Interpolate(true); }

void TFil::InterpolateWindow() { Interpolate(false); }

void TFil::Interpolate(bool keepPath) {
  const int n = std::min<int>(ControlPointCount, static_cast<int>(ControlPoints.size()));
  const int s = Subdivisions;
  Path.clear();
  PathCount = 0;
  if (n < 4 || s < 2 || static_cast<int>(Tensions.size()) < n) return;
  const auto& cp = ControlPoints;
  if (keepPath) {
    Path.resize(static_cast<std::size_t>(n - 3) * (s - 1) + 3);
    Path[0] = cp[0];
    Path[1] = cp[1];
  }
  if (ClipLow > Along(cp[0]))
    LastDrawn = 0;
  else if (ClipLow > Along(cp[1]))
    LastDrawn = 1;
  std::vector<THermite> basis(static_cast<std::size_t>(s));
  for (int k = 1; k <= s - 1; ++k) basis[static_cast<std::size_t>(k)] = HermiteAt(k, s);
  int i = 2;
  for (int j = 0; j <= n - 4; ++j) {
    TModelPoint t1, t2;
    SegmentTangents(j, t1, t2);
    const TModelPoint &a = cp[j + 1], &b = cp[j + 2];
    for (int k = 1; k <= s - 1; ++k) {
      const THermite& h = basis[static_cast<std::size_t>(k)];
      double along;
      if (keepPath) {
        TModelPoint p;
        p.x = HermitePoint(h, a.x, b.x, t1.x, t2.x);
        p.y = HermitePoint(h, a.y, b.y, t1.y, t2.y);
        p.z = HermitePoint(h, a.z, b.z, t1.z, t2.z);
        Path[i] = p;
        along = Along(p);
      } else {
        // The window needs the coordinate along the yarn alone.
        along = IsWarp ? HermitePoint(h, a.z, b.z, t1.z, t2.z) : HermitePoint(h, a.x, b.x, t1.x, t2.x);
      }
      if (ClipHigh < along) FirstDrawn = i;
      if (ClipLow < along) LastDrawn = i - 1;
      ++i;
    }
  }
  if (keepPath) Path[i] = cp[n - 1];
  if (ClipLow < Along(cp[n - 1])) LastDrawn = i;
  PathCount = i + 1;
}

TModelPoint TFil::SideVector(int ring, double ref, bool& first) const {
  if (!IsWarp) return {0, 0, 1};
  const int n = std::min<int>(ControlPointCount, static_cast<int>(ControlPoints.size()));
  const auto& cp = ControlPoints;
  const int c = Subdivisions > 0 ? (ring + 1) / Subdivisions : 0;
  if (c + 2 < n && cp[c + 1].x != ref) {
    if (first && cp[c + 1].y > 0)
      return ModelPointCross(ModelPointSub(cp[c], cp[c + 1]), ModelPointSub(cp[c + 1], cp[c + 2]));
    return ModelPointCross(ModelPointSub(cp[c], cp[c + 1]), ModelPointSub(cp[c + 2], cp[c + 1]));
  }
  if (c >= 1 && c + 1 < n && cp[c].x != ref) {
    first = false;
    return ModelPointCross(ModelPointSub(cp[c], cp[c - 1]), ModelPointSub(cp[c], cp[c + 1]));
  }
  return {1, 0, 0};
}

void TFil::AppendStrip(TYarnMesh& mesh, const std::vector<TSommet>& vertices, int rings) const {
  const int s = Sides;
  mesh.BeginPrimitive(gl::TriangleStrip);
  // Bands first .. last join ring j to ring j + 1. The immediate drawing sends
  // each quad whole, (j, k) (j + 1, k) (j, k + 1) (j + 1, k + 1), so that two
  // triangles of every four repeat a vertex and cover nothing: left out here,
  // the strip keeps every other triangle, in order and facing the same way.
  const auto [first, last] = StripRings(rings);
  if (last < first || vertices.size() < static_cast<std::size_t>(last + 2) * (s + 1)) return;
  std::uint32_t base = 0;
  for (int j = first; j <= last + 1; ++j)
    for (int k = 0; k <= s; ++k) {
      const std::uint32_t i = mesh.AddVertex(vertices[static_cast<std::size_t>(j) * (s + 1) + k]);
      if (j == first && k == 0) base = i;
    }
  const auto ring = static_cast<std::uint32_t>(s + 1);
  for (int j = 0; j <= last - first; ++j)
    for (int k = 0; k <= s; ++k) {
      const std::uint32_t a = base + static_cast<std::uint32_t>(j) * ring + static_cast<std::uint32_t>(k);
      mesh.AddIndex(a);
      mesh.AddIndex(a + ring);
    }
}
