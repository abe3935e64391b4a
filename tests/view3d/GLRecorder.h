// A GL call table that records what the 3D weave view draws, so that the
// meshes and frames can be checked without an OpenGL context.
#pragma once

#include <array>
#include <cmath>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "view3d/GLCallTable.h"

// Normals and texture coordinates are current state in OpenGL, not part of a vertex call, so each
// vertex stores the values in force when it was issued.
struct TRecordedVertex {
  double x, y, z;       // as passed to Vertex3f
  double nx, ny, nz;    // the last normal
  float u, v;           // the last texture coordinate
};

struct TRecordedPrimitive {
  unsigned Mode = 0;
  std::vector<TRecordedVertex> Vertices;
  bool Culled = false;      // drawn with back faces culled
  // The material in force is Materials[Material - 1]; 0 means that none was set before the
  // primitive began.
  std::size_t Material = 0;  // materials set before it
};

// Creating a recorder installs it as the call table, and destroying it sets the table to null
// instead of restoring an earlier one. Keep one alive at a time, and declare it before the objects
// that draw or free meshes through it.
class TGLRecorder : public TGLCallTable {
public:
  TGLRecorder() { SetGLCallTable(this); }
  ~TGLRecorder() override { SetGLCallTable(nullptr); }

  std::vector<TRecordedPrimitive> Primitives;
  std::vector<std::string> Calls;  // names of the state calls, in order
  std::vector<std::array<float, 4>> Materials;
  double nx = 0, ny = 0, nz = 0;
  float u = 0, v = 0;
  bool inside = false, culling = false;

  // Adds up vertices, not primitives: two strips of 10 and 6 vertices count as 16.
  int Count(unsigned mode) const {
    int n = 0;
    for (const auto& p : Primitives) n += p.Mode == mode ? static_cast<int>(p.Vertices.size()) : 0;
    return n;
  }

  void Normal3f(double x, double y, double z) override { nx = x, ny = y, nz = z; }
  void Color3f(std::uint8_t, std::uint8_t, std::uint8_t) override {}
  void Color3fv(const float*) override {}
  void Color4f(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t) override {}
  void Vertex3f(double x, double y, double z) override {
    // A vertex sent outside Begin and End is dropped, since there is no open primitive to hold it.
    if (inside) Primitives.back().Vertices.push_back({x, y, z, nx, ny, nz, u, v});
  }
  void TexCoord2f(float s, float t) override { u = s, v = t; }
  // Keeps the values without the face or the parameter name. Four floats are read, so the caller
  // must pass at least that many.
  void Materialfv(unsigned, unsigned, const float* values) override {
    Materials.push_back({values[0], values[1], values[2], values[3]});
  }
  void Materialf(unsigned, unsigned, float) override {}
  void Lightfv(unsigned, unsigned, const float*) override { Calls.push_back("Lightfv"); }
  void LightModelfv(unsigned, const float*) override {}
  void BindTexture(unsigned, unsigned t) override { Calls.push_back("BindTexture " + std::to_string(t)); }
  void TexParameteri(unsigned, unsigned, int) override {}
  void TexImage2D(unsigned, int, int, int, int, int, unsigned, unsigned, const void*) override {}
  // The log entry does not say which capability was enabled, and Disable logs nothing; of the
  // capabilities only culling is tracked.
  void Enable(unsigned cap) override {
    Calls.push_back("Enable");
    if (cap == gl::CullFace) culling = true;
  }
  void Disable(unsigned cap) override {
    if (cap == gl::CullFace) culling = false;
  }
  void PushMatrix() override {}
  void PopMatrix() override {}
  void Translatef(float x, float y, float z) override {
    Calls.push_back("Translatef " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z));
  }
  void Rotatef(float a, float, float, float) override { Calls.push_back("Rotatef " + std::to_string(a)); }
  void Scalef(float, float, float) override {}
  void ShadeModel(unsigned) override {}
  void BlendFunc(unsigned, unsigned) override {}
  void CullFace(unsigned) override {}
  void DepthMask(bool) override {}
  void PolygonMode(unsigned, unsigned) override {}
  void Clear(unsigned) override { Calls.push_back("Clear"); }
  void ClearColor(float, float, float, float) override {}
  void Flush() override {}
  void LookAt(double, double, double, double, double, double, double, double, double) override {}
  void Viewport(int w, int h) override { Calls.push_back("Viewport " + std::to_string(w) + " " + std::to_string(h)); }
  void MatrixMode(unsigned) override {}
  void LoadIdentity() override {}
  void Perspective(double, double, double, double) override { Calls.push_back("Perspective"); }
  void Begin(unsigned mode) override {
    Primitives.push_back({mode, {}, culling, Materials.size()});
    inside = true;
  }
  void End() override { inside = false; }
  // Meshes are kept as made; a drawn one records its vertices as a primitive.
  // RefuseMeshes stands for a GL that has no room for them, MeshRoom for
  // one that has room for that many more (below 0: no limit).
  std::vector<std::vector<TRecordedVertex>> Meshes;
  bool RefuseMeshes = false;
  int MeshRoom = -1;
  bool OutOfMemory = false;  // throws as an allocation would
  int MeshesDeleted = 0;
  // Expands the indices into a flat vertex list, so later draws can address it by index position.
  // A vertex is six floats, position then normal: index 7 reads floats 42 to 47. The handle is the
  // new size of Meshes, so it starts at 1 and leaves 0 free to mean failure.
  unsigned CreateMesh(const float* vertices, std::size_t vertexCount, const std::uint32_t* indices,
                      std::size_t indexCount) override {
    if (OutOfMemory) throw std::bad_alloc();
    if (RefuseMeshes || MeshRoom == 0) return 0;
    if (MeshRoom > 0) --MeshRoom;
    std::vector<TRecordedVertex> m;
    for (std::size_t i = 0; i < indexCount; ++i) {
      // Leaves before Meshes or Bytes has grown, which keeps the two lists in step for the handles
      // that follow.
      if (indices[i] >= vertexCount) return 0;
      const float* v = vertices + std::size_t(indices[i]) * 6;
      m.push_back({v[0], v[1], v[2], v[3], v[4], v[5], 0, 0});
    }
    Meshes.push_back(std::move(m));
    Bytes.push_back({{vertices, vertices + vertexCount * 6}, {indices, indices + indexCount}});
    return static_cast<unsigned>(Meshes.size());
  }
  void DrawMesh(unsigned mesh, unsigned mode, std::size_t first, std::size_t count, bool withNormals) override {
    // Recorded before the checks, so a draw with a bad handle or range still shows up, as a
    // primitive without vertices.
    Primitives.push_back({mode, {}, culling, Materials.size()});
    if (mesh == 0 || mesh > Meshes.size() || first + count > Meshes[mesh - 1].size()) return;
    const auto& m = Meshes[mesh - 1];
    Primitives.back().Vertices.assign(m.begin() + std::ptrdiff_t(first), m.begin() + std::ptrdiff_t(first + count));
    // Without its own normals the mesh takes the current normal and texture coordinate, as
    // immediate drawing would. The loop variable hides the member v, hence this->v.
    if (!withNormals)
      for (auto& v : Primitives.back().Vertices) v.nx = nx, v.ny = ny, v.nz = nz, v.u = u, v.v = this->v;
  }
  // Only counts. The mesh stays in the list, so the handles of the others keep their meaning and
  // tests can still inspect it.
  void DeleteMesh(unsigned) override { ++MeshesDeleted; }
  // Storage written in place: kept apart until finished, then recorded as a
  // mesh made from it. Bytes holds each mesh's vertices and indices as made.
  struct TStorage {
    std::vector<float> Vertices;
    std::vector<std::uint32_t> Indices;
  };
  // Keyed by mesh handle. A map does not move its entries when others are added, so pointers
  // handed out for one storage hold while more are opened.
  std::map<unsigned, TStorage> Storages;
  std::vector<TStorage> Bytes;
  // Both pointers are nulled before any exit, the throwing one included, so a caller never keeps
  // stale ones. On success the empty entries in Meshes and Bytes reserve the handle at once, even
  // if other meshes are made before this one is finished.
  unsigned CreateMeshStorage(std::size_t vertexCount, std::size_t indexCount, float*& vertices,
                             std::uint32_t*& indices) override {
    vertices = nullptr;
    indices = nullptr;
    if (OutOfMemory) throw std::bad_alloc();
    if (RefuseMeshes || vertexCount == 0 || MeshRoom == 0) return 0;
    if (MeshRoom > 0) --MeshRoom;
    Meshes.emplace_back();
    Bytes.emplace_back();
    const auto mesh = static_cast<unsigned>(Meshes.size());
    // NaN and ~0 mark what nobody wrote.
    TStorage& s = Storages[mesh];
    s.Vertices.assign(vertexCount * 6, std::nanf(""));
    // An index nobody wrote stays at 4294967295 and fails the range check in FinishMesh.
    s.Indices.assign(indexCount, ~0u);
    vertices = s.Vertices.data();
    indices = s.Indices.data();
    return mesh;
  }
  // The storage is taken out of the map before its indices are checked, so a mesh can be finished
  // once; a second call, or an unknown handle, returns false.
  bool FinishMesh(unsigned mesh) override {
    const auto s = Storages.find(mesh);
    if (s == Storages.end()) return false;
    TStorage storage = std::move(s->second);
    Storages.erase(s);
    const std::size_t vertexCount = storage.Vertices.size() / 6;
    for (std::uint32_t i : storage.Indices) {
      if (i >= vertexCount) return false;
      const float* v = storage.Vertices.data() + std::size_t(i) * 6;
      Meshes[mesh - 1].push_back({v[0], v[1], v[2], v[3], v[4], v[5], 0, 0});
    }
    Bytes[mesh - 1] = std::move(storage);
    return true;
  }
  void ReadPixelsToBitmap(int, int, int, int, unsigned, unsigned, TGLBitmap&) override {}
};

// A context that counts its presents.
class TCountingContext : public T3DRenderingContext {
public:
  // Becomes current on construction, without a separate call. The counter is borrowed and must
  // outlive the context.
  explicit TCountingContext(int* presents) : presents_(presents) { MakeCurrent(); }
  // Without this the shared current pointer would still refer to the destroyed context.
  ~TCountingContext() override { ForgetIfCurrent(); }
  bool MakeCurrent() override {
    BecomeCurrent();
    return true;
  }
  void Present() override { ++*presents_; }

private:
  int* presents_;
};
