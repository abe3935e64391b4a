// Sampling of the profile's RGB cube and the triangle list of its faces.
#include "colour/GamutSolid.h"

#include <cmath>

#include "colour/CMProfile.h"

TScenePoint LabToScenePosition(float L, float a, float b) { return {-a / 10.0f, L / 5.0f - 10.0f, b / 10.0f}; }

std::vector<TGamutTriangle> GamutTriangles() {
  std::vector<TGamutTriangle> t;
  t.reserve(GamutTriangleCount);
  auto idx = GamutVertexIndex;
  constexpr int last = GamutSteps - 1;
  for (int r = 0; r < last; ++r) {
    for (int g = 0; g < last; ++g) {
      // B = 0, then B = 17
      t.push_back({idx(r + 1, g, 0), idx(r, g, 0), idx(r + 1, g + 1, 0)});
      t.push_back({idx(r + 1, g + 1, 0), idx(r, g, 0), idx(r, g + 1, 0)});
      t.push_back({idx(r, g, last), idx(r + 1, g, last), idx(r + 1, g + 1, last)});
      t.push_back({idx(r, g, last), idx(r + 1, g + 1, last), idx(r, g + 1, last)});
    }
    for (int b = 0; b < last; ++b) {
      // G = 0, then G = 17
      t.push_back({idx(r, 0, b), idx(r + 1, 0, b), idx(r + 1, 0, b + 1)});
      t.push_back({idx(r, 0, b), idx(r + 1, 0, b + 1), idx(r, 0, b + 1)});
      t.push_back({idx(r + 1, last, b), idx(r, last, b), idx(r + 1, last, b + 1)});
      t.push_back({idx(r + 1, last, b + 1), idx(r, last, b), idx(r, last, b + 1)});
    }
  }
  for (int b = 0; b < last; ++b)
    for (int g = 0; g < last; ++g) {
      // R = 0, then R = 17
      t.push_back({idx(0, g, b), idx(0, g, b + 1), idx(0, g + 1, b + 1)});
      t.push_back({idx(0, g, b), idx(0, g + 1, b + 1), idx(0, g + 1, b)});
      t.push_back({idx(last, g, b + 1), idx(last, g, b), idx(last, g + 1, b + 1)});
      t.push_back({idx(last, g + 1, b + 1), idx(last, g, b), idx(last, g + 1, b)});
    }
  return t;
}

namespace {

// Vertex normals as the sums of the faces' area-weighted normals around each
// vertex; a vertex of degenerate faces only (a collapsed corner) gets up.
void GamutSolidNormals(TGamutMesh& mesh) {
  mesh.Normals.assign(mesh.Vertices.size(), TScenePoint{});
  for (const auto& tri : mesh.Triangles) {
    const TScenePoint& p0 = mesh.Vertices[tri[0]];
    const TScenePoint& p1 = mesh.Vertices[tri[1]];
    const TScenePoint& p2 = mesh.Vertices[tri[2]];
    const float ux = p1.X - p0.X, uy = p1.Y - p0.Y, uz = p1.Z - p0.Z;
    const float vx = p2.X - p0.X, vy = p2.Y - p0.Y, vz = p2.Z - p0.Z;
    const TScenePoint n{uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
    for (std::uint32_t v : tri) {
      mesh.Normals[v].X += n.X;
      mesh.Normals[v].Y += n.Y;
      mesh.Normals[v].Z += n.Z;
    }
  }
  for (auto& n : mesh.Normals) {
    const float len = std::sqrt(n.X * n.X + n.Y * n.Y + n.Z * n.Z);
    if (len > 1e-12f)
      n = {n.X / len, n.Y / len, n.Z / len};
    else
      n = {0, 1, 0};
  }
}

}  // namespace

TGamutBuildResult BuildGamutSolid(const TCMProfile* profile, TGamutMesh& mesh, float opacity) {
  if (!profile) return TGamutBuildResult::NoProfile;
  if (profile->GetMode() == 2) return TGamutBuildResult::NoSolid;
  // Without this direction the converter leaves its outputs alone, and the
  // solid would be drawn from whatever the buffers held.
  if (!profile->HasRGBToLab()) return TGamutBuildResult::NoRGBToLab;

  const bool firstBuild = mesh.Empty();
  mesh.Vertices.clear();
  mesh.Colours.clear();
  mesh.Vertices.reserve(GamutVertexCount);
  mesh.Colours.reserve(GamutVertexCount);
  for (int ri = 0; ri < GamutSteps; ++ri)
    for (int gi = 0; gi < GamutSteps; ++gi)
      for (int bi = 0; bi < GamutSteps; ++bi) {
        const auto r = static_cast<std::uint8_t>(ri * GamutStepValue);
        const auto g = static_cast<std::uint8_t>(gi * GamutStepValue);
        const auto b = static_cast<std::uint8_t>(bi * GamutStepValue);
        float L = 0, a = 0, bb = 0;
        profile->RGBToLabFloat(r, g, b, L, a, bb);
        mesh.Vertices.push_back(LabToScenePosition(L, a, bb));
        mesh.Colours.push_back({r / 255.0f, g / 255.0f, b / 255.0f, opacity});
      }
  if (firstBuild) mesh.Triangles = GamutTriangles();
  // The normals follow the vertices: a new profile moves them.
  GamutSolidNormals(mesh);
  return firstBuild ? TGamutBuildResult::Built : TGamutBuildResult::Refilled;
}
