#include "colour/InterpTriplNonLinearCtrlPts.h"

#include <cmath>
#include <cstring>
#include <random>

#include <gtest/gtest.h>

#include "platform/BinaryStream.h"
#include "platform/Errors.h"

namespace {

using TCpTriplet = TSingleTriplet;

struct TCpPair {
  TCpTriplet Source, Target;
};

TCpTriplet CpPlus(const TCpTriplet& a, const TCpTriplet& b) { return {a.X + b.X, a.Y + b.Y, a.Z + b.Z}; }

// Corner i of the box L 0..100, a and b -100..100, moved by shift(i).
template <class F>
std::vector<TCpPair> CpCorners(F shift) {
  std::vector<TCpPair> corners;
  for (int i = 0; i < 8; ++i) {
    const TCpTriplet p{i & 4 ? 100.0f : 0.0f, i & 1 ? 100.0f : -100.0f, i & 2 ? 100.0f : -100.0f};
    corners.push_back({p, CpPlus(p, shift(i))});
  }
  return corners;
}

TInterpTriplNonLinearCtrlPts CpSet(std::vector<TCpPair> corners, const std::vector<TCpPair>& measured) {
  TInterpTriplNonLinearCtrlPts set;
  corners.insert(corners.end(), measured.begin(), measured.end());
  for (const auto& p : corners) {
    set.Sources.push_back(p.Source);
    set.Targets.push_back(p.Target);
  }
  set.PointCount = static_cast<std::int32_t>(corners.size());
  return set;
}

TCpPair CpMoved(TCpTriplet p, TCpTriplet shift) { return {p, CpPlus(p, shift)}; }

void CpExpectNear(const TCpTriplet& got, const TCpTriplet& want, float tolerance, const std::string& what) {
  EXPECT_NEAR(got.X, want.X, tolerance) << what;
  EXPECT_NEAR(got.Y, want.Y, tolerance) << what;
  EXPECT_NEAR(got.Z, want.Z, tolerance) << what;
}

}  // namespace

TEST(InterpTriplNonLinearCtrlPts, MapsByTheEnclosingTetrahedron) {
  const auto shifted = CpCorners([](int) { return TCpTriplet{1, 2, 3}; });
  const auto still = CpCorners([](int) { return TCpTriplet{}; });
  // Four measured points around S = (50, 0, 0), one in each of the octants
  // 1, 2, 6 and 7, so that they form the only candidate tetrahedron; S is the
  // midpoint of its edge from the first to the third vertex.
  const TCpTriplet s{50, 0, 0};
  const TCpTriplet v0{40, 10, -10}, v1{40, -10, 10}, v2{60, -10, 10}, v3{60, 10, 10};
  // A far point of octant 0: its tetrahedra with the edge v0 v2 come first
  // and enclose S too, but rank worse than the compact one.
  const TCpTriplet far{20, -40, -40};
  // As far from S as v0 and in its octant.
  const TCpTriplet tie{36, 2, -10};
  // Four points in the plane a* = 0 around S: a flat tetrahedron.
  const TCpTriplet f0{40, 0, -10}, f1{40, 0, 10}, f2{60, 0, -10}, f3{60, 0, 10};
  // The flat winner cuts at t = -1: section points 2A - B, 2A - C, 2A - D at
  // distances sqrt(1000), sqrt(1000), sqrt(1800) from S, displacements -U1, -U2, -U3.
  const double w1 = 1 / std::sqrt(1000.0), w3 = 1 / std::sqrt(1800.0), wsum = 2 * w1 + w3;
  const TCpTriplet flat{static_cast<float>(50 - 6 * w1 / wsum), static_cast<float>(-6 * w1 / wsum),
                        static_cast<float>(-6 * w3 / wsum)};
  struct {
    const char* what;
    TInterpTriplNonLinearCtrlPts set;
    TCpTriplet source, expected;
    float tolerance;
  } cases[] = {
      {"within 0.01 of a measured source gives its target",
       CpSet(shifted, {CpMoved({50, 10, -20}, {5, -5, 25})}), {50.005f, 10, -20}, {55, 5, 5}, 0},
      {"within 0.01 of a corner interpolates", CpSet(shifted, {}), {0.005f, -99.995f, -99.995f},
       {1.005f, -97.995f, -96.995f}, 1e-4f},
      {"eight corners only", CpSet(shifted, {}), {30, 20, -40}, {31, 22, -37}, 1e-4f},
      {"S on the section point M2 takes E2",
       CpSet(still, {CpMoved(v0, {}), CpMoved(v1, {0, 4, 0}), CpMoved(v2, {0, 0, 6}), CpMoved(v3, {8, 0, 0})}), s,
       {50, 0, 3}, 1e-5f},
      {"the best-ranked enclosing tetrahedron wins",
       CpSet(still, {CpMoved(far, {5, 5, 5}), CpMoved(v0, {}), CpMoved(v1, {0, 7, 0}), CpMoved(v2, {}),
                     CpMoved(v3, {0, 0, 9})}),
       s, s, 1e-5f},
      {"of two points at one distance the lower index stays",
       CpSet(still, {CpMoved(v0, {2, 0, 0}), CpMoved(tie, {}), CpMoved(v1, {}), CpMoved(v2, {}), CpMoved(v3, {})}), s,
       {51, 0, 0}, 1e-5f},
      {"the lower index stays, the other way round",
       CpSet(still, {CpMoved(tie, {}), CpMoved(v0, {2, 0, 0}), CpMoved(v1, {}), CpMoved(v2, {}), CpMoved(v3, {})}), s,
       {50, 0, 0}, 1e-5f},
      {"a flat winner cuts at t = -1",
       CpSet(still, {CpMoved(f0, {}), CpMoved(f1, {6, 0, 0}), CpMoved(f2, {0, 6, 0}), CpMoved(f3, {0, 0, 6})}), s, flat,
       1e-4f},
  };
  for (const auto& c : cases) {
    TCpTriplet got;
    EXPECT_TRUE(c.set.Interpolate(c.source, got)) << c.what;
    if (c.tolerance == 0)
      EXPECT_EQ(got, c.expected) << c.what;
    else
      CpExpectNear(got, c.expected, c.tolerance, c.what);
  }
}

TEST(InterpTriplNonLinearCtrlPts, OutsideTheCornersReturnsWithTheNearestDisplacementAndTheFlag) {
  const auto corners = CpCorners([](int i) { return TCpTriplet{static_cast<float>(i), 0, 0}; });
  TCpTriplet got;
  // The nearest measured point moves it ...
  const auto measured = CpSet(corners, {CpMoved({90, 0, 0}, {0, 0, 5}), CpMoved({10, 0, 0}, {0, 5, 0})});
  EXPECT_FALSE(measured.Interpolate({120, 0, 0}, got));
  EXPECT_EQ(got, (TCpTriplet{120, 0, 5}));
  // ... or, without any, the nearest corner (7: L 100, a 100, b 100).
  EXPECT_FALSE(CpSet(corners, {}).Interpolate({120, 90, 90}, got));
  EXPECT_EQ(got, (TCpTriplet{127, 90, 90}));
  // Corners missing altogether: nothing to move by.
  EXPECT_FALSE(TInterpTriplNonLinearCtrlPts().Interpolate({1, 2, 3}, got));
  EXPECT_EQ(got, (TCpTriplet{1, 2, 3}));
}

TEST(InterpTriplNonLinearCtrlPts, EveryTetrahedronKeepsIdentityAndConstantShifts) {
  std::mt19937 rng(47);
  std::uniform_real_distribution<float> l(1, 99), ab(-99, 99), count(0, 40);
  for (int round = 0; round < 40; ++round) {
    const TCpTriplet c = round % 2 ? TCpTriplet{} : TCpTriplet{ab(rng) / 10, ab(rng) / 10, ab(rng) / 10};
    std::vector<TCpPair> measured;
    for (int i = 0, n = static_cast<int>(count(rng)); i < n; ++i) measured.push_back(CpMoved({l(rng), ab(rng), ab(rng)}, c));
    const auto set = CpSet(CpCorners([&](int) { return c; }), measured);
    for (int k = 0; k < 25; ++k) {
      const TCpTriplet s{l(rng), ab(rng), ab(rng)};
      TCpTriplet got;
      EXPECT_TRUE(set.Interpolate(s, got)) << round << " " << k;
      CpExpectNear(got, CpPlus(s, c), 1e-4f, std::to_string(round) + " " + std::to_string(k));
    }
  }
}

TEST(InterpTriplNonLinearCtrlPts, StreamNeedsTheEightCorners) {
  auto stream = [](std::uint8_t n) {
    TBytes b = {0x2A, 0x00, 0x00, 0x00,  // unused
                0x01, 0x00,              // Flag1, Flag2
                n,    0x00, 0x00, 0x00};
    for (int i = 0; i < n; ++i) {
      // source (i, 0.5, -2), target (1, 2, 3)
      const std::uint8_t pair[24] = {0, 0, 0, 0, 0, 0, 0, 0x3F, 0, 0, 0, 0xC0, 0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0x40, 0x40};
      b.insert(b.end(), pair, pair + 24);
      const float x = static_cast<float>(i);
      std::memcpy(&b[b.size() - 24], &x, 4);
    }
    return b;
  };
  TInterpTriplNonLinearCtrlPts set;
  {
    const TBytes eight = stream(8);
    TBinaryReader r(eight);
    set.LoadFromStream(r);
  }
  ASSERT_EQ(set.PointCount, 8);
  EXPECT_TRUE(set.Flag1);
  EXPECT_FALSE(set.Flag2);
  EXPECT_EQ(set.Sources[7], (TCpTriplet{7, 0.5f, -2}));
  EXPECT_EQ(set.Targets[7], (TCpTriplet{1, 2, 3}));
  for (std::uint8_t n : {0, 1, 7}) {
    const TBytes bytes = stream(n);
    TBinaryReader r(bytes);
    EXPECT_THROW(set.LoadFromStream(r), EStreamError) << int(n);
    EXPECT_EQ(set.PointCount, 8);
    EXPECT_EQ(set.Sources.size(), 8u);
  }
}
