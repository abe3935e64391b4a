#include "view3d/FilNormal.h"

#include <gtest/gtest.h>

#include "GLRecorder.h"
#include "YarnFixtures.h"

namespace {
TProprieteFil Flat() {
  TProprieteFil p;
  p.HalfWidth = 1.0;
  p.HalfThickness = 0.5;
  return p;
}
}  // namespace

// A straight warp along -z: side vector (1, 0, 0), tangent (0, 0, -1), so the
// ring's 0 degrees point up (y) by the half width and 90 degrees along x by
// the half thickness.
TEST(FilNormal, RingsOfAStraightWarpLieOnItsEllipse) {
  auto y = WarpWithPoints(StraightWarp(), {1.5f, 1.5f, 1.5f, 1.5f}, Flat());
  y->Interpolate();
  y->BuildTube();
  EXPECT_EQ(y->PathCount, 10);
  EXPECT_EQ(y->VertexCount, 90);
  ASSERT_EQ(y->Vertices.size(), 92u);
  const TSommet& top = y->Vertices[0];
  EXPECT_NEAR(top.x, 0, 1e-6);
  EXPECT_NEAR(top.y, 1.0, 1e-6);
  EXPECT_NEAR(top.z, 20, 1e-6);
  const TSommet& side = y->Vertices[2];
  EXPECT_NEAR(side.x, 0.5, 1e-6);
  EXPECT_NEAR(side.y, 0, 1e-6);
  EXPECT_NEAR(side.nx, 1, 1e-6);
  EXPECT_EQ(y->Vertices[8].u, 1.0f);
  EXPECT_NEAR(y->Vertices[8].y, y->Vertices[0].y, 1e-6);
  // v grows by one hundredth of the path length per ring.
  EXPECT_NEAR(y->Vertices[9].v - y->Vertices[0].v, 0.01 * ModelPointDistance(y->Path[1], y->Path[2]), 1e-5);
}

TEST(FilNormal, SevenSidesStepTheRingByWholeDegrees) {
  auto y = WarpWithPoints(StraightWarp(), {1.5f, 1.5f, 1.5f, 1.5f}, Flat(), 10, 7);
  y->Interpolate();
  y->BuildTube();
  const TCosSin& t = TestTables();
  EXPECT_NEAR(y->Vertices[1].y, t.Cos(51), 1e-6);
  EXPECT_NEAR(y->Vertices[1].x, 0.5 * t.Sin(51), 1e-6);
  EXPECT_NEAR(y->Vertices[2].y, t.Cos(102), 1e-6);
}

TEST(FilNormal, DrawsOneStripWithMirroredZAndBothCapsWhenWhollyInside) {
  TGLRecorder gl;
  auto y = WarpWithPoints(StraightWarp(), {1.5f, 1.5f, 1.5f, 1.5f}, Flat());
  y->Draw({0.25f, 0.5f, 0.75f, 1.0f});
  ASSERT_EQ(gl.Materials.size(), 2u);
  EXPECT_EQ(gl.Materials[0], (std::array<float, 4>{0.25f, 0.5f, 0.75f, 1.0f}));
  // Rings FirstDrawn 0 .. LastDrawn - 2 = 9: nine quads bands of 8 sides.
  EXPECT_EQ(gl.Count(gl::TriangleStrip), 9 * 8 * 4);
  EXPECT_EQ(gl.Count(gl::Triangles), 2 * 8 * 3);
  EXPECT_NEAR(gl.Primitives[0].Vertices[0].z, -20, 1e-6);
  // The start cap's centre is pushed a tenth of the lead chord outwards.
  const auto& cap = gl.Primitives[1].Vertices[1];
  EXPECT_NEAR(cap.z, -(20 + 1.0), 1e-5);
  EXPECT_NEAR(cap.nz, -1, 1e-9);
  y->FreeMesh();
  EXPECT_TRUE(y->Path.empty());
  EXPECT_TRUE(y->Vertices.empty());
}

TEST(FilNormal, AYarnCutByTheWindowAtBothEndsHasNoCaps) {
  TGLRecorder gl;
  auto y = WarpWithPoints(StraightWarp(), {1.5f, 1.5f, 1.5f, 1.5f}, Flat(), 10, 8, 5, 15);
  y->Draw({1, 1, 1, 1});
  EXPECT_GT(gl.Count(gl::TriangleStrip), 0);
  EXPECT_EQ(gl.Count(gl::Triangles), 0);
}
