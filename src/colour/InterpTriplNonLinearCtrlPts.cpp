// Reading of control-point sets, and the mapping through them: the nearest
// measured point in each octant around the value, the tetrahedron of those
// points that encloses it and ranks best, and the displacement interpolated
// on the section of that tetrahedron through the value. Every step is in
// Single, as the stored mappings were computed.
#include "colour/InterpTriplNonLinearCtrlPts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "colour/ColourDifference.h"
#include "platform/BinaryStream.h"

void TInterpTriplNonLinearCtrlPts::LoadFromStream(TBinaryReader& stream) {
  stream.ReadI32();
  TInterpTriplNonLinearCtrlPts read;
  read.Flag1 = stream.ReadU8() != 0;
  read.Flag2 = stream.ReadU8() != 0;
  read.PointCount = stream.ReadI32();
  if (read.PointCount < 0 || static_cast<std::uint64_t>(read.PointCount) * 24 > stream.Remaining())
    stream.Fail("control-point count " + std::to_string(read.PointCount) + " past the end");
  // The interpolation falls back on the eight corners; a set without them cannot map.
  if (read.PointCount < CornerCount)
    stream.Fail("control-point set of " + std::to_string(read.PointCount) + " points lacks the eight corners");
  read.Sources.resize(static_cast<std::size_t>(read.PointCount));
  read.Targets.resize(static_cast<std::size_t>(read.PointCount));
  for (std::int32_t i = 0; i < read.PointCount; ++i) {
    TSingleTriplet& s = read.Sources[static_cast<std::size_t>(i)];
    TSingleTriplet& t = read.Targets[static_cast<std::size_t>(i)];
    s.X = stream.ReadSingle();
    s.Y = stream.ReadSingle();
    s.Z = stream.ReadSingle();
    t.X = stream.ReadSingle();
    t.Y = stream.ReadSingle();
    t.Z = stream.ReadSingle();
  }
  *this = std::move(read);
}

namespace {

using TCpVec = TSingleTriplet;

TCpVec CpSub(const TCpVec& a, const TCpVec& b) { return {a.X - b.X, a.Y - b.Y, a.Z - b.Z}; }
TCpVec CpAdd(const TCpVec& a, const TCpVec& b) { return {a.X + b.X, a.Y + b.Y, a.Z + b.Z}; }
TCpVec CpScale(const TCpVec& a, float k) { return {a.X * k, a.Y * k, a.Z * k}; }
float CpDot(const TCpVec& a, const TCpVec& b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }
TCpVec CpCross(const TCpVec& a, const TCpVec& b) {
  return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}
float CpLength(const TCpVec& a) { return std::sqrt(CpDot(a, a)); }
// A vector of length 0 stays as it is.
TCpVec CpNormalise(const TCpVec& a) {
  const float n = CpLength(a);
  return n == 0.0f ? a : CpScale(a, 1.0f / n);
}

// Upper side of each axis, a point on the plane through the value counting as upper.
int CpOctant(const TCpVec& p, const TCpVec& s) {
  return (p.X >= s.X ? 4 : 0) + (p.Z >= s.Z ? 2 : 0) + (p.Y >= s.Y ? 1 : 0);
}

bool CpContains(const std::array<TCpVec, 4>& p, const TCpVec& s) {
  TCpVec lo{100000000.0f, 100000000.0f, 100000000.0f}, hi{-100000000.0f, -100000000.0f, -100000000.0f};
  for (const TCpVec& v : p) {
    lo = {std::min(lo.X, v.X), std::min(lo.Y, v.Y), std::min(lo.Z, v.Z)};
    hi = {std::max(hi.X, v.X), std::max(hi.Y, v.Y), std::max(hi.Z, v.Z)};
  }
  if (s.X < lo.X || s.X > hi.X || s.Y < lo.Y || s.Y > hi.Y || s.Z < lo.Z || s.Z > hi.Z) return false;
  // first, second, third, opposite, reference
  static constexpr int faces[4][5] = {{0, 1, 2, 3, 0}, {0, 1, 3, 2, 0}, {0, 3, 2, 1, 0}, {3, 1, 2, 0, 3}};
  for (const auto& f : faces) {
    const TCpVec& first = p[f[0]];
    const TCpVec& second = p[f[1]];
    const TCpVec& third = p[f[2]];
    TCpVec q = CpCross(CpSub(second, first), CpSub(first, third));
    if (CpDot(CpSub(p[f[3]], first), q) <= 0.0f) q = CpCross(CpSub(third, first), CpSub(first, second));
    if (!(CpDot(CpNormalise(q), CpNormalise(CpSub(s, p[f[4]]))) > -0.000001f)) return false;
  }
  return true;
}

float CpDeltaE(const TCpVec& a, const TCpVec& b) { return DeltaE2000(a.X, a.Y, a.Z, b.X, b.Y, b.Z); }

}  // namespace

bool TInterpTriplNonLinearCtrlPts::Interpolate(const TSingleTriplet& source, TSingleTriplet& target) const {
  const TCpVec s = source;
  const std::size_t n = std::min({static_cast<std::size_t>(std::max(PointCount, 0)), Sources.size(), Targets.size()});
  const std::size_t corners = std::min<std::size_t>(n, CornerCount);

  // 1. The nearest measured point of each octant.
  std::array<float, 8> bestDistance;
  bestDistance.fill(100000000.0f);
  std::array<int, 8> best;
  best.fill(-1);
  int nearest = -1;
  float nearestDistance = 0;
  for (std::size_t i = CornerCount; i < n; ++i) {
    const float d = CpLength(CpSub(Sources[i], s));
    if (d < 0.01f) {
      target = Targets[i];
      return true;
    }
    const int o = CpOctant(Sources[i], s);
    if (d < bestDistance[o]) {
      bestDistance[o] = d;
      best[o] = static_cast<int>(i);
    }
    if (nearest < 0 || d < nearestDistance) {
      nearest = static_cast<int>(i);
      nearestDistance = d;
    }
  }

  // 2 to 4. Enclosing tetrahedra of the candidates; when there is none, the
  // corners fill the empty octants once. A second failure cannot change by
  // repeating, so the value lies outside the map.
  std::vector<int> candidates;
  TTab_Tetraedre tetrahedra;
  for (int pass = 0; pass < 2 && tetrahedra.empty(); ++pass) {
    if (pass == 1) {
      for (std::size_t c = 0; c < corners; ++c) {
        const int o = CpOctant(Sources[c], s);
        // Several corners in one octant: the highest index wins.
        if (best[o] < 0 || best[o] < CornerCount) best[o] = static_cast<int>(c);
      }
    }
    candidates.clear();
    for (int o = 0; o < 8; ++o)
      if (best[o] >= 0) candidates.push_back(best[o]);
    const int m = static_cast<int>(candidates.size());
    for (int a = 0; a < m; ++a)
      for (int b = a + 1; b < m; ++b)
        for (int c = b + 1; c < m; ++c)
          for (int d = c + 1; d < m; ++d) {
            const std::array<TCpVec, 4> p = {Sources[candidates[a]], Sources[candidates[b]], Sources[candidates[c]],
                                             Sources[candidates[d]]};
            if (CpContains(p, s)) tetrahedra.push_back(TTetraedre{{a, b, c, d}});
          }
  }

  if (tetrahedra.empty()) {
    if (nearest < 0) {
      for (std::size_t c = 0; c < corners; ++c) {
        const float d = CpLength(CpSub(Sources[c], s));
        if (nearest < 0 || d < nearestDistance) {
          nearest = static_cast<int>(c);
          nearestDistance = d;
        }
      }
    }
    target = nearest < 0 ? s : CpAdd(s, CpSub(Targets[nearest], Sources[nearest]));
    return false;
  }

  // 5. Ranking: close to the value in CIEDE2000, and compact.
  float bestScore = 1000000000.0f;
  std::size_t winner = 0;
  for (std::size_t k = 0; k < tetrahedra.size(); ++k) {
    const TTetraedre& t = tetrahedra[k];
    const TCpVec& a = Sources[candidates[t.P[0]]];
    const TCpVec& b = Sources[candidates[t.P[1]]];
    const TCpVec& c = Sources[candidates[t.P[2]]];
    const TCpVec& d = Sources[candidates[t.P[3]]];
    const float m = std::min({CpDeltaE(s, a), CpDeltaE(s, b), CpDeltaE(s, c), CpDeltaE(s, d)});
    const float e = CpLength(CpSub(b, a)) + CpLength(CpSub(c, b)) + CpLength(CpSub(d, c)) + CpLength(CpSub(a, d)) +
                    CpLength(CpSub(d, b));
    const float score = 9.0f * m + e;
    if (score < bestScore) {
      bestScore = score;
      winner = k;
    }
  }

  // 6. The section through the value parallel to the face opposite the apex.
  const TTetraedre& w = tetrahedra[winner];
  std::array<TCpVec, 4> p, u;
  for (int v = 0; v < 4; ++v) {
    const int i = candidates[w.P[v]];
    p[v] = Sources[i];
    u[v] = CpSub(Targets[i], Sources[i]);
  }
  const TCpVec normal = CpNormalise(CpCross(CpSub(p[2], p[1]), CpSub(p[3], p[1])));
  const float height = CpDot(normal, CpSub(p[1], p[0]));
  const float t = std::abs(height) < 0.0001f ? -1.0f : CpDot(normal, CpSub(s, p[0])) / height;
  std::array<TCpVec, 3> section, shift;
  std::array<float, 3> dist;
  for (int k = 0; k < 3; ++k) {
    section[k] = CpAdd(p[0], CpScale(CpSub(p[k + 1], p[0]), t));
    shift[k] = CpAdd(u[0], CpScale(CpSub(u[k + 1], u[0]), t));
    dist[k] = CpLength(CpSub(s, section[k]));
  }
  TCpVec displacement;
  if (dist[0] < 0.0001f) {
    displacement = shift[0];
  } else if (dist[1] < 0.0001f) {
    displacement = shift[1];
  } else if (dist[2] < 0.0001f) {
    displacement = shift[2];
  } else {
    const float sum = dist[0] + dist[1] + dist[2];
    std::array<float, 3> weight;
    for (int k = 0; k < 3; ++k) weight[k] = sum / dist[k];
    const float total = weight[0] + weight[1] + weight[2];
    displacement = CpAdd(CpAdd(CpScale(shift[0], weight[0] / total), CpScale(shift[1], weight[1] / total)),
                         CpScale(shift[2], weight[2] / total));
  }
  target = CpAdd(s, displacement);
  return true;
}
