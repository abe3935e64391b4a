// The fabric's vertex buffers against the immediate drawing they replace: the
// same triangles, in the same order and facing, in the same colours.
#include "view3d/YarnMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <random>

#include "GLRecorder.h"
#include "view3d/Fabric3DPanel.h"
#include "view3d/FilTorsade.h"
#include "view3d/Tissu.h"

namespace {

TYarnRecords MeshRecords() {
  TYarnRecords r;
  for (int i = 0; i < 16; ++i) {
    r[i].ColorIndex = i;
    r[i].Colour = {i / 16.0f, 1 - i / 16.0f, 0.5f, 1};
    r[i].HalfWidth = 1 + i / 8.0;
  }
  return r;
}

const TWeaveMatrix Twill = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

// A weave (a 3/1 twill unless given) of warps x wefts yarns in two colours
// each; a window of 8 units either side cuts the outer yarns, which then
// have no caps.
std::unique_ptr<TTissu> TwillTissu(int warps, int wefts, int window, int layerMode = 0, int sides = 8,
                                   int subdivisions = 10, const TYarnRecords& records = MeshRecords(),
                                   void (*adjust)(TYarnBuild&) = nullptr, const TWeaveMatrix& weave = Twill) {
  auto t = std::make_unique<TTissu>();
  TYarnBuild b;
  b.Sides = sides;
  b.Subdivisions = subdivisions;
  b.WarpCount = warps;
  b.WeftCount = wefts;
  b.WarpColorIdx = {0, 3};
  b.WeftColorIdx = {5, 255, 6};
  b.ViewXMin = b.ViewYMin = -window;
  b.ViewXMax = b.ViewYMax = window;
  b.Layout.WeaveWidth = static_cast<int>(weave[0].size());
  b.Layout.WeaveHeight = static_cast<int>(weave.size());
  if (adjust) adjust(b);
  EXPECT_TRUE(t->BuildYarns(records, records, b));
  t->ComputePaths(layerMode, 3.0f, {}, weave, 0, 0);
  return t;
}

struct TMeshTriangle {
  std::array<TRecordedVertex, 3> v;
};

// The triangles a primitive covers, each in the order that gives its facing;
// those that repeat a vertex cover no pixel and are left out.
std::vector<TMeshTriangle> MeshTriangles(const std::vector<TRecordedPrimitive>& primitives) {
  std::vector<TMeshTriangle> out;
  auto same = [](const TRecordedVertex& a, const TRecordedVertex& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
  auto add = [&](const TRecordedVertex& a, const TRecordedVertex& b, const TRecordedVertex& c) {
    if (!same(a, b) && !same(b, c) && !same(a, c)) out.push_back({{a, b, c}});
  };
  for (const auto& p : primitives) {
    const auto& v = p.Vertices;
    if (p.Mode == gl::Triangles) {
      for (std::size_t i = 0; i + 2 < v.size(); i += 3) add(v[i], v[i + 1], v[i + 2]);
    } else if (p.Mode == gl::TriangleStrip) {
      for (std::size_t i = 0; i + 2 < v.size(); ++i)
        if (i % 2 == 0)
          add(v[i], v[i + 1], v[i + 2]);
        else
          add(v[i + 1], v[i], v[i + 2]);
    }
  }
  return out;
}

struct TMeshFrame {
  std::vector<TMeshTriangle> Triangles;
  std::vector<std::array<float, 4>> Materials;
  std::vector<std::string> Calls;
  int Strips = 0;
  std::array<double, 3> NormalAfter{};
};

TMeshFrame DrawFrame(TTissu& t, TGLRecorder& gl, bool buffers) {
  gl.Primitives.clear();
  gl.Materials.clear();
  gl.Calls.clear();
  t.UseVertexBuffers = buffers;
  t.Draw(false);
  TMeshFrame f{MeshTriangles(gl.Primitives), gl.Materials, gl.Calls, 0, {gl.nx, gl.ny, gl.nz}};
  for (const auto& p : gl.Primitives) f.Strips += p.Mode == gl::TriangleStrip;
  return f;
}

void ExpectSameMeshFrame(const TMeshFrame& plain, const TMeshFrame& fast) {
  EXPECT_EQ(fast.Materials, plain.Materials);
  EXPECT_EQ(fast.Calls, plain.Calls);
  EXPECT_EQ(fast.Strips, plain.Strips);
  ASSERT_EQ(fast.Triangles.size(), plain.Triangles.size());
  for (std::size_t i = 0; i < plain.Triangles.size(); ++i)
    for (int k = 0; k < 3; ++k) {
      const TRecordedVertex &a = plain.Triangles[i].v[k], &b = fast.Triangles[i].v[k];
      ASSERT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z) << "triangle " << i;
      // The immediate drawing sends doubles that the table turns into floats.
      ASSERT_TRUE(float(a.nx) == float(b.nx) && float(a.ny) == float(b.ny) && float(a.nz) == float(b.nz))
          << "triangle " << i;
    }
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(fast.NormalAfter[k], plain.NormalAfter[k], 1e-7);
}

// Buffer for buffer, the same floats and indices to the bit.
void ExpectSameBytes(const std::vector<TGLRecorder::TStorage>& a, const std::vector<TGLRecorder::TStorage>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE("buffer " + std::to_string(i));
    ASSERT_EQ(a[i].Vertices.size(), b[i].Vertices.size());
    ASSERT_EQ(a[i].Indices.size(), b[i].Indices.size());
    EXPECT_EQ(std::memcmp(a[i].Vertices.data(), b[i].Vertices.data(), a[i].Vertices.size() * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(a[i].Indices.data(), b[i].Indices.data(), a[i].Indices.size() * sizeof(std::uint32_t)), 0);
  }
}

}  // namespace

TEST(YarnMesh, TheBuffersDrawTheTrianglesOfTheImmediateDrawing) {
  // The dialog's mesh quality gives 5 to 23 sides and 7 to 25 subdivisions.
  const struct {
    int warps, wefts, window, layerMode, sides, subdivisions;
  } cases[] = {{6, 5, 1000, 0, 8, 10}, {12, 12, 8, 0, 8, 10}, {8, 8, 1000, 2, 8, 10}, {9, 8, 5, 1, 5, 7},
               {5, 5, 1000, 0, 23, 25}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.warps) + " x " + std::to_string(c.wefts) + " in " + std::to_string(c.window) +
                 ", sides " + std::to_string(c.sides));
    TGLRecorder gl;
    auto t = TwillTissu(c.warps, c.wefts, c.window, c.layerMode, c.sides, c.subdivisions);
    const TMeshFrame plain = DrawFrame(*t, gl, false);
    const TMeshFrame fast = DrawFrame(*t, gl, true);
    EXPECT_GT(plain.Triangles.size(), 100u);
    ExpectSameMeshFrame(plain, fast);
    EXPECT_EQ(t->Mesh.BufferCount(), gl.Meshes.size());
    EXPECT_EQ(t->MeshBuilds, 1);
    // The cut yarns lose their caps, as before.
    if (c.window < 100) {
      EXPECT_GT(t->FirstWarp, 0);
    }
  }
}

// The buffers are cut at the first yarn past their size, and hold the same
// bytes whether one thread built them or several, each yarn in its stretch.
TEST(YarnMesh, BuffersSplitAtYarnsAndHoldTheSameBytesOnOneThreadOrSeveral) {
  std::vector<TGLRecorder::TStorage> oneThread;
  for (int workers : {1, 3, 8}) {
    SCOPED_TRACE(workers);
    TGLRecorder gl;
    auto t = TwillTissu(10, 10, 1000);
    const TMeshFrame plain = DrawFrame(*t, gl, false);
    t->Workers = workers;
    t->Mesh.ChunkVertices = 1500;  // about one yarn
    const TMeshFrame fast = DrawFrame(*t, gl, true);
    EXPECT_TRUE(t->Mesh.Ready());
    ExpectSameMeshFrame(plain, fast);
    EXPECT_GE(gl.Meshes.size(), 5u);
    EXPECT_EQ(t->Mesh.BufferCount(), gl.Meshes.size());
    if (workers == 1)
      oneThread = gl.Bytes;
    else
      ExpectSameBytes(oneThread, gl.Bytes);
  }
}

// Yarns of several sizes, cut by the window or not, one warp record twisted
// (its family is built in turn for its random phases): the buffers one
// thread builds are those several build.
TEST(YarnMesh, AFabricOfSeveralYarnKindsAndATwistedYarnHasTheSameBuffersOnAnyThreadCount) {
  TYarnRecords records = MeshRecords();
  for (int i = 0; i < 16; ++i) records[i].HalfThickness = 0.5 + i / 10.0;
  records[3].Twisted = true;
  records[3].StrandCount = 3;
  for (int k = 0; k < 3; ++k) {
    records[3].Strands[k].Share = 40 - 10 * k;
    records[3].Strands[k].ColorIndex = k;
  }
  void (*severalKinds[])(TYarnBuild&) = {[](TYarnBuild& b) {
                                            b.WarpColorIdx = {0, 3, 7, 7};
                                            b.WeftColorIdx = {5, 255, 6, 9, 12};
                                          },
                                          [](TYarnBuild& b) {
                                            b.WarpColorIdx = {0, 3, 7, 7};
                                            b.WeftColorIdx = {5, 255, 6, 9, 12};
                                            b.AllowTwisted = true;
                                          }};
  for (bool twisted : {false, true})
    for (bool strands : {false, true})
      for (int window : {1000, 7}) {
        SCOPED_TRACE(std::string(twisted ? "twisted" : "plain") + (strands ? " strands" : "") + " in " +
                     std::to_string(window));
        const auto build = [&](int workers) {
          TGLRecorder gl;
          auto t = TwillTissu(13, 11, window, 1, 7, 9, records, severalKinds[twisted]);
          EXPECT_EQ(std::any_of(t->WarpYarns.begin(), t->WarpYarns.end(),
                                [](const auto& y) { return dynamic_cast<TFilTorsade*>(y.get()) != nullptr; }),
                    twisted);
          t->Workers = workers;
          t->Mesh.ChunkVertices = 800;
          SeedView3DRandom(5);
          t->Draw(strands);
          EXPECT_TRUE(t->Mesh.Ready());
          EXPECT_GE(gl.Meshes.size(), 3u);
          // The frame drawn while the buffers were made is the next one.
          const auto first = MeshTriangles(gl.Primitives);
          const auto materials = gl.Materials;
          const auto calls = gl.Calls;
          gl.Primitives.clear();
          gl.Materials.clear();
          gl.Calls.clear();
          t->Draw(strands);
          EXPECT_EQ(t->MeshBuilds, 1);
          EXPECT_EQ(gl.Materials, materials);
          EXPECT_EQ(gl.Calls, calls);
          const auto next = MeshTriangles(gl.Primitives);
          EXPECT_EQ(next.size(), first.size());
          EXPECT_TRUE(std::equal(first.begin(), first.end(), next.begin(), next.end(), [](const auto& a, const auto& b) {
            return std::memcmp(&a, &b, sizeof a) == 0;
          }));
          return gl.Bytes;
        };
        const auto one = build(1);
        for (int workers : {2, 5}) ExpectSameBytes(one, build(workers));
      }
}

// Random weaves and repeats, yarns of every thickness, twisted records
// among them and windows that cut the cloth or not: the buffers hold the
// immediate drawing's vertices to the bit, and the same bytes on one thread
// or several.
TEST(YarnMesh, RandomWeavesHaveTheTrianglesOfTheImmediateDrawingOnAnyThreadCount) {
  TYarnRecords records = MeshRecords();
  for (int i = 0; i < 16; ++i) records[i].HalfThickness = 0.4 + i / 9.0;
  records[6].Twisted = true;
  records[6].StrandCount = 2;
  records[6].Strands[0] = {60, 1.5, 0, 0, false, 2};
  records[6].Strands[1] = {40, 0, 0, 0, false, 4};
  void (*twisted)(TYarnBuild&) = [](TYarnBuild& b) {
    b.WarpColorIdx = {0, 3, 9};
    b.WeftColorIdx = {5, 6, 255, 12};
    b.AllowTwisted = true;
  };
  std::mt19937 random(11);
  for (int round = 0; round < 6; ++round) {
    const int ends = 2 + int(random() % 7), picks = 2 + int(random() % 7);
    TWeaveMatrix weave(static_cast<std::size_t>(picks), std::vector<std::uint8_t>(static_cast<std::size_t>(ends)));
    for (auto& row : weave)
      for (auto& cell : row) cell = std::uint8_t(random() & 1);
    const int warps = 5 + int(random() % 12), wefts = 5 + int(random() % 12);
    const int window = round % 2 ? 6 + int(random() % 6) : 1000;
    const int layers = int(random() % 3), sides = 5 + int(random() % 10), subdivisions = 7 + int(random() % 10);
    const bool withTwisted = round >= 3;
    SCOPED_TRACE(testing::Message() << "round " << round << ": " << ends << " x " << picks << " weave, " << warps
                                    << " x " << wefts << " in " << window);
    std::vector<TGLRecorder::TStorage> oneThread;
    for (int workers : {1, 4}) {
      TGLRecorder gl;
      auto t = TwillTissu(warps, wefts, window, layers, sides, subdivisions, records,
                          withTwisted ? twisted : nullptr, weave);
      t->Workers = workers;
      t->Mesh.ChunkVertices = 700;
      // The twisted yarns draw random phases: the same in both drawings.
      SeedView3DRandom(3);
      const TMeshFrame plain = DrawFrame(*t, gl, false);
      SeedView3DRandom(3);
      const TMeshFrame fast = DrawFrame(*t, gl, true);
      ASSERT_TRUE(t->Mesh.Ready());
      EXPECT_GT(plain.Triangles.size(), 50u);
      ExpectSameMeshFrame(plain, fast);
      if (workers == 1)
        oneThread = gl.Bytes;
      else
        ExpectSameBytes(oneThread, gl.Bytes);
    }
  }
}

TEST(YarnMesh, WithoutRoomForBuffersTheYarnsAreSentVertexByVertex) {
  enum TLack { NoRoomInGL, NoMemory, RoomForTwo };
  for (TLack lack : {NoRoomInGL, NoMemory, RoomForTwo})
    for (int workers : {1, 4}) {
      SCOPED_TRACE(testing::Message() << "lack " << lack << " on " << workers);
      TGLRecorder gl;
      auto t = TwillTissu(6, 6, 1000);
      const TMeshFrame plain = DrawFrame(*t, gl, false);
      if (lack == NoRoomInGL) gl.RefuseMeshes = true;
      if (lack == NoMemory) gl.OutOfMemory = true;
      if (lack == RoomForTwo) gl.MeshRoom = 2;
      t->Workers = workers;
      t->Mesh.ChunkVertices = 1500;
      ExpectSameMeshFrame(plain, DrawFrame(*t, gl, true));
      // Tried once for this fabric, not at every frame.
      ExpectSameMeshFrame(plain, DrawFrame(*t, gl, true));
      EXPECT_EQ(t->MeshBuilds, 1);
      EXPECT_FALSE(t->Mesh.Ready());
      // What was made is unmapped and freed.
      EXPECT_TRUE(gl.Storages.empty());
      EXPECT_EQ(gl.MeshesDeleted, static_cast<int>(gl.Meshes.size()));
    }
}

namespace {

// Whether the triangles close a surface turned outwards: each edge is met
// once each way, and the volume they wrap is positive. Points a millionth
// apart are one: a ring's last vertex repeats its first but for rounding.
::testing::AssertionResult ClosedOutwards(const std::vector<TMeshTriangle>& triangles) {
  using TPoint = std::array<double, 3>;
  auto at = [](const TRecordedVertex& v) {
    return TPoint{std::round(v.x * 1e6), std::round(v.y * 1e6), std::round(v.z * 1e6)};
  };
  std::map<std::pair<TPoint, TPoint>, int> edges;
  double volume = 0;
  for (const auto& t : triangles) {
    for (int k = 0; k < 3; ++k) {
      const TPoint a = at(t.v[std::size_t(k)]), b = at(t.v[std::size_t((k + 1) % 3)]);
      ++edges[{a, b}];
      --edges[{b, a}];
    }
    const TPoint a = at(t.v[0]), b = at(t.v[1]), c = at(t.v[2]);
    volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
               a[2] * (b[0] * c[1] - b[1] * c[0])) / 6;
  }
  for (const auto& [edge, balance] : edges)
    if (balance != 0) return ::testing::AssertionFailure() << "an edge met " << balance << " more times one way";
  if (!(volume > 0)) return ::testing::AssertionFailure() << "wraps a volume of " << volume;
  return ::testing::AssertionSuccess();
}

}  // namespace

// Yarns capped at both ends lose their back faces where the eye's near
// window is clear of the fabric, each a tube closed and turned outwards;
// yarns cut by the window and the strands of twisted yarns keep theirs, and
// so does every yarn when the near window lies inside the fabric.
TEST(YarnMesh, OnlyClosedYarnsLoseTheirBackFacesAndOnlyWhereTheEyeIsClearOfThem) {
  TYarnRecords records = MeshRecords();
  records[3].Twisted = true;
  records[3].StrandCount = 3;
  for (int k = 0; k < 3; ++k) records[3].Strands[k].Share = 40 - 10 * k;
  for (int window : {1000, 8}) {
    SCOPED_TRACE("window " + std::to_string(window));
    TGLRecorder gl;
    auto t = TwillTissu(13, 11, window, 0, 7, 9, records, [](TYarnBuild& b) {
      b.WarpColorIdx = {0, 3, 7};
      b.AllowTwisted = true;
    });
    t->Draw(true);
    ASSERT_TRUE(t->Mesh.Ready());
    TEyeFrame far;
    far.Near = 0.5;
    far.NearReach = 0.4;
    far.ModelView[11] = -1000;
    // The box of the closed yarns, none when the window cuts them all.
    const auto& box = t->Mesh.Bounds();
    for (int c = 0; c < 3; ++c) EXPECT_EQ(box[std::size_t(c)] < box[std::size_t(c + 3)], window == 1000);
    EXPECT_EQ(t->Mesh.NearWindowOutside(far), window == 1000);
    // The near window's centre at the box's.
    TEyeFrame inside = far;
    inside.ModelView[3] = -(box[0] + box[3]) / 2;
    inside.ModelView[7] = -(box[1] + box[4]) / 2;
    inside.ModelView[11] = -(box[2] + box[5]) / 2 - 0.5;
    EXPECT_FALSE(t->Mesh.NearWindowOutside(inside));

    gl.Primitives.clear();
    gl.Materials.clear();
    t->Draw(true, &far);
    EXPECT_FALSE(gl.culling);
    std::map<std::size_t, std::vector<TRecordedPrimitive>> culled;
    int kept = 0;
    for (const auto& p : gl.Primitives)
      if (p.Culled)
        culled[p.Material].push_back(p);
      else
        kept += !p.Vertices.empty();
    // The whole cloth: every plain yarn closed, the strands open. A window
    // of 8 cuts every yarn open.
    EXPECT_EQ(culled.size(), window == 1000 ? 20u : 0u);
    EXPECT_GT(kept, 0);
    for (const auto& [material, yarn] : culled) {
      EXPECT_TRUE(ClosedOutwards(MeshTriangles(yarn))) << "yarn " << material;
      for (const auto& p : yarn)
        for (const auto& v : p.Vertices) {
          const double at[3] = {v.x, v.y, v.z};
          for (int c = 0; c < 3; ++c) {
            ASSERT_TRUE(box[std::size_t(c)] <= at[c] && at[c] <= box[std::size_t(c + 3)]) << "yarn " << material;
          }
        }
    }

    gl.Primitives.clear();
    t->Draw(true, &inside);
    EXPECT_TRUE(std::none_of(gl.Primitives.begin(), gl.Primitives.end(), [](const auto& p) { return p.Culled; }));
    // Without an eye, as the frame that builds the buffers draws them.
    gl.Primitives.clear();
    t->Draw(true);
    EXPECT_TRUE(std::none_of(gl.Primitives.begin(), gl.Primitives.end(), [](const auto& p) { return p.Culled; }));
  }
}

TEST(YarnMesh, TurningZoomingAndTheSketchKeepTheBuffersAndANewFabricRemakesThem) {
  TGLRecorder gl;
  int presents = 0;
  auto view = std::make_unique<TFabric3DPanel>();
  view->Init([&] { return std::make_unique<TCountingContext>(&presents); }, 800, 600);
  view->SetWeave({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 3, 3);
  view->BuildFabric();
  // A drag that ends where it began leaves the window, and so the sketch, as they are.
  auto drag = [&] {
    view->MouseDown(mbLeft, ssLeft, 10, 10);
    view->MouseMove(ssLeft, 30, 40);
    view->MouseUp(mbLeft, 0, 10, 10);
  };
  drag();
  const int builds = view->Tissu->MeshBuilds;
  const auto meshes = static_cast<int>(gl.Meshes.size());
  ASSERT_GE(meshes, 2);  // the tubes' and the sketch's
  view->RotateFabric(true);
  view->RotateFabric(false);
  view->ZoomIn();
  view->ShowBackSide();
  drag();
  EXPECT_EQ(view->Tissu->MeshBuilds, builds);
  EXPECT_EQ(static_cast<int>(gl.Meshes.size()), meshes);
  EXPECT_EQ(gl.MeshesDeleted, 0);
  // A colour shows in the sketch at once, and in the tubes once built again.
  view->SetWarpYarnColor(0x00FF0000, 0);
  view->SetMoving(true);
  gl.Materials.clear();
  view->Render();
  EXPECT_EQ(static_cast<int>(gl.Meshes.size()), meshes + 1);
  EXPECT_EQ(gl.MeshesDeleted, 1);
  EXPECT_EQ(gl.Materials.front(), (std::array<float, 4>{0, 0, 1, 1}));
  view->SetMoving(false);
  view->SetWeave({{1, 0}, {0, 1}}, 2, 2);
  view->BuildFabric();
  EXPECT_EQ(view->Tissu->MeshBuilds, builds + 1);
  view.reset();
  EXPECT_EQ(gl.MeshesDeleted, static_cast<int>(gl.Meshes.size()));
}

// The sketch from its buffer: the lines of the segments inside the window,
// lit by the normal the tubes left.
TEST(YarnMesh, TheSketchBufferDrawsTheLinesOfTheImmediateSketch) {
  TGLRecorder gl;
  int presents = 0;
  TFabric3DPanel view;
  view.Init([&] { return std::make_unique<TCountingContext>(&presents); }, 800, 600);
  view.SetWeave({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 3, 3);
  view.SetRepeatCount(9, 9);
  view.SetWarpColorIndices({0, 2}, 2);
  view.BuildFabric();
  view.ViewYMin = -4;  // cuts the warps' lines
  view.ViewYMax = 6;
  auto lines = [&](bool buffers) {
    view.Tissu->UseVertexBuffers = buffers;
    view.SetMoving(false);
    view.Render();
    gl.Primitives.clear();
    gl.Materials.clear();
    view.SetMoving(true);
    view.Render();
    std::vector<TRecordedVertex> v;
    for (const auto& p : gl.Primitives)
      if (p.Mode == gl::Lines) v.insert(v.end(), p.Vertices.begin(), p.Vertices.end());
    return std::make_pair(v, gl.Materials.back());
  };
  const auto [plain, plainColour] = lines(false);
  const auto [fast, fastColour] = lines(true);
  EXPECT_GT(plain.size(), 40u);
  EXPECT_EQ(fastColour, plainColour);
  ASSERT_EQ(fast.size(), plain.size());
  for (std::size_t i = 0; i < plain.size(); ++i) {
    ASSERT_TRUE(plain[i].x == fast[i].x && plain[i].y == fast[i].y && plain[i].z == fast[i].z) << i;
    ASSERT_NEAR(plain[i].nx, fast[i].nx, 1e-7);
    ASSERT_NEAR(plain[i].nz, fast[i].nz, 1e-7);
  }
}
