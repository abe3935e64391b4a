// The 3D simulation viewer's cloth: grid, normals, wave, corner folds,
// animation, camera and drawing.
#include "view3d/Sim3DCloth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "GLRecorder.h"
#include "imaging/DibImage.h"

namespace {

TSim3DCloth Built(unsigned seed = 42) {
  TSim3DCloth c;
  c.BuildMeshes(seed);
  return c;
}

// How far each vertex moved from its rest position.
TSim3DVertex Moved(const TSim3DCloth& c, int r, int col) {
  const std::size_t i = std::size_t(r) * c.MeshCols + col;
  const auto& v = c.Vertices[i];
  const auto& rest = c.RestVertices[i];
  return {v.X - rest.X, v.Y - rest.Y, v.Z - rest.Z};
}

void ExpectNear(const TSim3DVertex& a, const TSim3DVertex& b, const std::string& where) {
  EXPECT_NEAR(a.X, b.X, 1e-5) << where;
  EXPECT_NEAR(a.Y, b.Y, 1e-5) << where;
  EXPECT_NEAR(a.Z, b.Z, 1e-5) << where;
}

}  // namespace

TEST(Sim3DCloth, BuildsAThirtyTwoGridWithSmallRandomHeightsAndTwoTrianglesACell) {
  const TSim3DCloth c = Built();
  ASSERT_EQ(c.RestVertices.size(), 1024u);
  EXPECT_EQ(c.Vertices, c.RestVertices);
  EXPECT_EQ(c.Triangles.size(), 31u * 31u * 2u);
  bool someHeight = false;
  for (int r = 0; r < 32; ++r)
    for (int col = 0; col < 32; ++col) {
      const auto& v = c.RestVertices[std::size_t(r) * 32 + col];
      EXPECT_EQ(v.X, r - 16);
      EXPECT_EQ(v.Z, col - 16);
      const double h = v.Y * 35.0;
      EXPECT_NEAR(h, std::round(h), 1e-4);
      EXPECT_GE(std::round(h), -5);
      EXPECT_LE(std::round(h), 4);
      someHeight = someHeight || v.Y != 0;
      const auto& uv = c.TexCoords[std::size_t(r) * 32 + col];
      EXPECT_FLOAT_EQ(uv[0], r / 32.0f);
      EXPECT_FLOAT_EQ(uv[1], col / 32.0f);
    }
  EXPECT_TRUE(someHeight);
  // Cell (1, 2): the two triangles of the grid's rule.
  const int C = 32, a = 1, b = 2;
  const std::size_t cell = std::size_t(a * 31 + b) * 2;
  EXPECT_EQ(c.Triangles[cell], (std::array<int, 3>{a * C + b, a * C + b + 1, (a + 1) * C + b}));
  EXPECT_EQ(c.Triangles[cell + 1], (std::array<int, 3>{a * C + b + 1, (a + 1) * C + b + 1, (a + 1) * C + b}));
  // Border vertices keep the normals they were made with.
  EXPECT_EQ(c.FrontNormals[5], (TSim3DVertex{0, 1, 0}));
  EXPECT_EQ(c.BackNormals[31 * 32 + 7], (TSim3DVertex{0, -1, 0}));
  // The seed decides the surface.
  EXPECT_EQ(Built(42).RestVertices, c.RestVertices);
  EXPECT_NE(Built(43).RestVertices, c.RestVertices);
}

TEST(Sim3DCloth, InteriorNormalsAreThoseOfThePlaneAndTheBackOnesMirrorY) {
  TSim3DCloth c = Built();
  // The plane y = x / 2 + z / 4: its normal is (-1/2, 1, -1/4) made unit.
  for (auto& v : c.Vertices) v.Y = v.X / 2 + v.Z / 4;
  c.ComputeVertexNormals();
  const double l = std::sqrt(0.25 + 1 + 0.0625);
  const TSim3DVertex n{float(-0.5 / l), float(1 / l), float(-0.25 / l)};
  for (int r = 1; r < 31; ++r)
    for (int col = 1; col < 31; ++col) {
      const std::size_t i = std::size_t(r) * 32 + col;
      ExpectNear(c.FrontNormals[i], n, "front " + std::to_string(i));
      ExpectNear(c.BackNormals[i], {n.X, -n.Y, n.Z}, "back " + std::to_string(i));
    }
  EXPECT_EQ(c.FrontNormals[0], (TSim3DVertex{0, 1, 0}));
  // A raised vertex tilts its neighbours' normals away from it.
  c.Vertices.assign(c.Vertices.size(), {});
  for (int i = 0; i < 1024; ++i) c.Vertices[std::size_t(i)] = {float(i / 32), 0, float(i % 32)};
  c.Vertices[10 * 32 + 10].Y = 1;
  c.ComputeVertexNormals();
  EXPECT_GT(c.FrontNormals[10 * 32 + 11].Z, 0);
  EXPECT_LT(c.FrontNormals[10 * 32 + 9].Z, 0);
  EXPECT_GT(c.FrontNormals[11 * 32 + 10].X, 0);
  EXPECT_LT(c.FrontNormals[9 * 32 + 10].X, 0);
  EXPECT_EQ(c.FrontNormals[10 * 32 + 20], (TSim3DVertex{0, 1, 0}));
}

TEST(Sim3DCloth, TheWaveMovesEveryVertexByTheSineOfItsRowColumnAndPhase) {
  TSim3DCloth c = Built();
  c.SetFrequency(2);  // 3
  c.SetAmplitude(6);  // 5/6
  const int revision = c.Revision;
  c.ApplyWave(0.7);
  EXPECT_GT(c.Revision, revision);
  for (int r = 0; r < 32; r += 5)
    for (int col = 0; col < 32; col += 3) {
      const double s = std::sin(r / 3.0 + 0.7 + col / 3.0) * (1 - 1.0 / 6);
      ExpectNear(Moved(c, r, col), {float(s / 4), float(s), float(s / 4)}, std::to_string(r) + "," + std::to_string(col));
    }
  // Frequency 4 (bar at 1) and amplitude 0 (bar at 1): the cloth rests.
  c.SetFrequency(1);
  c.SetAmplitude(1);
  EXPECT_EQ(c.WaveFrequency, 4);
  EXPECT_EQ(c.WaveAmplitude, 0);
  c.ApplyWave(1.3);
  EXPECT_EQ(c.Vertices, c.RestVertices);
}

// Each corner: the fold index of a vertex, the mirror image that its folded
// region lands on (in grid units), and its ramps (index -> displacement).
struct TFoldCase {
  TSim3DCorner Corner;
  const char* Name;
  std::function<int(int r, int c)> Index;
  std::function<bool(int k)> Folded;
  std::function<std::pair<int, int>(int r, int c)> Mirror;
  std::vector<std::pair<int, TSim3DVertex>> Ramps;
};

TEST(Sim3DCloth, EachCornerFoldMirrorsItsRegionLiftedByTwoAndRampsTheRowsBeforeTheLine) {
  const std::vector<TFoldCase> cases = {
      {TSim3DCorner::BottomRight, "bd", [](int r, int c) { return r + c; }, [](int k) { return k < 15; },
       [](int r, int c) { return std::pair{15 - c, 15 - r}; },
       {{15, {0.5f, 1.5f, 0.5f}}, {16, {0, 1, 0}}, {17, {0, 0.5f, 0}}}},
      {TSim3DCorner::TopLeft, "hg", [](int r, int c) { return r + c - 32; }, [](int k) { return k > 17; },
       [](int r, int c) { return std::pair{49 - c, 49 - r}; },
       {{15, {0, 0.5f, 0}}, {16, {0, 1, 0}}, {17, {-0.5f, 1.5f, -0.5f}}}},
      {TSim3DCorner::BottomLeft, "bg", [](int r, int c) { return r - c; }, [](int k) { return k > 18; },
       [](int r, int c) { return std::pair{c + 17, r - 17}; },
       // Row 18 is ramped, then moved by the mirror rule of the rows above 17.
       {{15, {0, 0.4f, 0}}, {16, {0, 0.8f, 0}}, {17, {-0.5f, 1.2f, 0.5f}}, {18, {-1.5f, 1.6f, 1.5f}}}},
      {TSim3DCorner::TopRight, "hd", [](int r, int c) { return c - r; }, [](int k) { return k > 18; },
       [](int r, int c) { return std::pair{c - 17, r + 17}; },
       {{15, {0, 0.4f, 0}}, {16, {0, 0.8f, 0}}, {17, {0.5f, 1.2f, -0.5f}}, {18, {1, 1.6f, -1}}}},
  };
  for (const auto& fc : cases) {
    TSim3DCloth c = Built();
    c.ApplyWave(2);  // a fold starts from the rest shape
    c.FoldCorner(fc.Corner);
    int folded = 0;
    for (int r = 0; r < 32; ++r)
      for (int col = 0; col < 32; ++col) {
        const std::string where = std::string(fc.Name) + " " + std::to_string(r) + "," + std::to_string(col);
        const int k = fc.Index(r, col);
        const TSim3DVertex d = Moved(c, r, col);
        const auto& v = c.Vertices[std::size_t(r) * 32 + col];
        if (fc.Folded(k)) {
          ++folded;
          const auto [mr, mc] = fc.Mirror(r, col);
          EXPECT_EQ(v.X, mr - 16) << where;
          EXPECT_EQ(v.Z, mc - 16) << where;
          EXPECT_NEAR(d.Y, 2, 1e-6) << where;
          continue;
        }
        TSim3DVertex expected{};
        for (const auto& [row, shift] : fc.Ramps)
          if (row == k) expected = shift;
        ExpectNear(d, expected, where);
      }
    EXPECT_GT(folded, 50) << fc.Name;
  }
}

TEST(Sim3DCloth, TheBottomRightFoldCoversTheOneHundredAndTwentyVerticesBelowTheLine) {
  TSim3DCloth c = Built();
  c.FoldCorner(TSim3DCorner::BottomRight);
  int lifted = 0;
  for (int r = 0; r < 32; ++r)
    for (int col = 0; col < 32; ++col)
      if (std::abs(Moved(c, r, col).Y - 2) < 1e-6) ++lifted;
  EXPECT_EQ(lifted, 15 * 16 / 2);  // r + c < 15
  // Folds do not add up: a second corner starts from the rest shape again.
  c.FoldCorner(TSim3DCorner::TopLeft);
  EXPECT_EQ(Moved(c, 0, 0), (TSim3DVertex{}));
}

TEST(Sim3DCloth, DefaultBarsStepTheWaveByAFifthAndTheFoldByAFifteenth) {
  TSim3DCloth c = Built();
  c.SetSpeed(5);
  c.Tick(19);
  EXPECT_EQ(c.AnimPhase, 0);  // static: the timer does nothing
  EXPECT_EQ(c.Vertices, c.RestVertices);
  c.ChooseAnimation(1);
  c.Tick(19);
  EXPECT_NEAR(c.AnimPhase, 0.2, 1e-12);
  c.Tick(19);
  EXPECT_NEAR(c.AnimPhase, 0.4, 1e-12);
  c.ChooseAnimation(2);
  c.Tick(19);
  EXPECT_NEAR(c.AnimPhase - 0.4, 0.0667, 1e-4);
  // Speed bar at 2: half a radian a wave tick.
  c.SetSpeed(2);
  EXPECT_EQ(c.AnimSpeed, 0.5);
}

TEST(Sim3DCloth, TheAnimatedFoldLineRunsFromZeroToTheFoldBarAndFoldsNothingAtZeroAndOne) {
  int low = 100, high = -1;
  for (int i = 0; i < 2000; ++i) {
    const int m = TSim3DCloth::AnimatedFoldIndex(i * 0.01, 19);
    low = std::min(low, m);
    high = std::max(high, m);
  }
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 19);
  // Halves go to the even neighbour: 9.5 -> 10, 0.5 -> 0, 1.5 -> 2.
  EXPECT_EQ(TSim3DCloth::AnimatedFoldIndex(0, 19), 10);
  EXPECT_EQ(TSim3DCloth::AnimatedFoldIndex(0, 1), 0);
  EXPECT_EQ(TSim3DCloth::AnimatedFoldIndex(0, 3), 2);
  for (int m : {0, 1}) {
    TSim3DCloth c = Built();
    c.FoldCorner(TSim3DCorner::BottomRight, m);
    for (int r = 0; r < 32; ++r)
      for (int col = 0; col < 32; ++col) {
        // Only the ramps move; the folded region would lift by 2.
        EXPECT_LT(Moved(c, r, col).Y, 1.9f) << m;
      }
  }
}

TEST(Sim3DCloth, FoldingAfterTheWaveKeepsTheWavedShapeUntilTheFirstFoldTick) {
  TSim3DCloth c = Built();
  c.ChooseAnimation(1);
  for (int i = 0; i < 3; ++i) c.Tick(19);
  const auto waved = c.Vertices;
  ASSERT_NE(waved, c.RestVertices);
  c.ChooseAnimation(2);
  EXPECT_EQ(c.Vertices, waved);
  c.Tick(19);
  TSim3DCloth expected = Built();
  expected.FoldCorner(TSim3DCorner::BottomRight, TSim3DCloth::AnimatedFoldIndex(c.AnimPhase, 19));
  EXPECT_EQ(c.Vertices, expected.Vertices);
  // The static choice stops it and rests the cloth.
  c.ChooseAnimation(0);
  EXPECT_FALSE(c.WaveOn || c.FoldOn);
  EXPECT_EQ(c.Vertices, c.RestVertices);
}

TEST(Sim3DCamera, TurnsAroundTheClothAtItsDistanceAndZoomsByTheSceneScale) {
  TSim3DCamera cam;
  cam.MoveAroundTarget(0, 90);
  // Turning about the up axis (+z) from above the cloth.
  EXPECT_NEAR(cam.Position.x, -176, 1e-9);
  EXPECT_NEAR(cam.Position.y, 0, 1e-9);
  cam.MoveAroundTarget(0, -90);
  EXPECT_NEAR(cam.Position.y, 176, 1e-9);
  cam.MoveAroundTarget(30, 20);
  cam.MoveAroundTarget(-15, 200);
  EXPECT_NEAR(ModelPointLength(cam.Position), 176, 1e-9);
  EXPECT_NEAR(ModelPointLength(cam.Up), 1, 1e-12);
  const TModelPoint dir = ModelPointNormalize(cam.Position);
  EXPECT_NEAR(dir.x * cam.Up.x + dir.y * cam.Up.y + dir.z * cam.Up.z, 0, 1e-9);
  EXPECT_NEAR(cam.ScaledFieldOfView(), 72.45, 1e-9);
  cam.SceneScale = Sim3DZoomScale(20);
  EXPECT_NEAR(std::tan(cam.ScaledFieldOfView() * std::numbers::pi / 360), std::tan(72.45 * std::numbers::pi / 360) / 2, 1e-12);
  EXPECT_EQ(Sim3DZoomScale(10), 1);
  EXPECT_EQ(Sim3DZoomHint(10), "100 %");
  EXPECT_EQ(Sim3DZoomHint(1), "10 %");
  EXPECT_EQ(Sim3DZoomHint(40), "400 %");
}

TEST(Sim3DScene, DrawsTheFaceOnTopAndTheBackTurnedTheOtherWayWithItsTextureRepeat) {
  TGLRecorder gl;
  TSim3DScene scene;
  scene.Cloth.BuildMeshes(1);
  TDibImage face, back;
  ASSERT_TRUE(CreateDib32(face, 400, 800));
  ASSERT_TRUE(CreateDib32(back, 800, 800));
  scene.SetTextures(&face, &back);
  scene.Render(640, 480);
  ASSERT_EQ(gl.Primitives.size(), 2u);
  for (const auto& p : gl.Primitives) {
    EXPECT_EQ(p.Mode, gl::Triangles);
    EXPECT_EQ(p.Vertices.size(), 31u * 31u * 6u);
  }
  const auto& f = gl.Primitives[0].Vertices;
  const auto& b = gl.Primitives[1].Vertices;
  // The first triangle (0, 1, 32) and its turned copy (0, 32, 1).
  EXPECT_EQ(f[1].z, -15);
  EXPECT_EQ(b[1].x, -15);
  EXPECT_EQ(b[2].z, -15);
  EXPECT_EQ(f[0].ny, 1);
  EXPECT_EQ(b[0].ny, -1);
  // Vertex 33 (row 1, column 1) of the second triangle: texture repeat 800 / 400 across.
  const auto& v33 = f[4];
  EXPECT_EQ(v33.x, -15);
  EXPECT_FLOAT_EQ(v33.u, 2.0f / 32);
  EXPECT_FLOAT_EQ(v33.v, 1.0f / 32);
  EXPECT_FLOAT_EQ(b[4].u, 1.0f / 32);
  // Four lights, each placed, lit and coloured; the textures go first.
  int lights = 0;
  for (const auto& call : gl.Calls) lights += call == "Lightfv";
  EXPECT_EQ(lights, 16);
  std::vector<std::string> binds;
  for (const auto& call : gl.Calls)
    if (call.rfind("BindTexture", 0) == 0) binds.push_back(call);
  EXPECT_EQ(binds, (std::vector<std::string>{"BindTexture 1", "BindTexture 2", "BindTexture 0", "BindTexture 1",
                                              "BindTexture 0", "BindTexture 2", "BindTexture 0"}));
  // A second frame does not upload again.
  gl.Calls.clear();
  scene.Render(640, 480);
  binds.clear();
  for (const auto& call : gl.Calls)
    if (call.rfind("BindTexture", 0) == 0) binds.push_back(call);
  EXPECT_EQ(binds.size(), 4u);
}

TEST(Sim3DScene, TexturesAreThePicturesBottomRowFirstInRgbaAndOtherDepthsAreRefused) {
  TDibImage p;
  ASSERT_TRUE(CreateDib32(p, 2, 2));
  p.GetScanLine(0)[0] = 10;  // top left: B
  p.GetScanLine(0)[2] = 30;  // R
  p.GetScanLine(1)[4] = 50;  // bottom right: B
  const TSim3DTexture t = MakeSim3DTexture(&p);
  ASSERT_EQ(t.Width, 2);
  ASSERT_EQ(t.Rgba.size(), 16u);
  EXPECT_EQ(t.Rgba[6], 50);   // bottom row first, blue third
  EXPECT_EQ(t.Rgba[8], 30);   // then the top row, red first
  EXPECT_EQ(t.Rgba[10], 10);
  EXPECT_EQ(t.Rgba[11], 255);
  TDibImage grey;
  ASSERT_TRUE(grey.CreateDib(4, 4, 8));
  EXPECT_TRUE(MakeSim3DTexture(&grey).Empty());
  EXPECT_TRUE(MakeSim3DTexture(nullptr).Empty());
}
