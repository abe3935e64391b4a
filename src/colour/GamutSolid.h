// The gamut solid of a colour profile in CIELAB space: the images of the
// profile's RGB cube, sampled 18 x 18 x 18, as a triangle mesh of the cube's
// six faces with one colour per vertex. Positions are in scene units, where
// L* 0..100 spans y -10..10 and a*, b* of +-128 span +-12.8.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

class TCMProfile;

struct TScenePoint {
  float X = 0, Y = 0, Z = 0;
  friend bool operator==(const TScenePoint&, const TScenePoint&) = default;
};

// x = -a*/10, y = L*/5 - 10, z = b*/10.
TScenePoint LabToScenePosition(float L, float a, float b);

inline constexpr int GamutSteps = 18;         // samples per channel: 0, 15, ..., 255
inline constexpr int GamutStepValue = 15;
inline constexpr int GamutVertexCount = GamutSteps * GamutSteps * GamutSteps;
inline constexpr int GamutTriangleCount = (GamutSteps - 1) * (GamutSteps - 1) * 2 * 6;

// R outermost, then G, then B.
constexpr std::uint32_t GamutVertexIndex(int ri, int gi, int bi) {
  return static_cast<std::uint32_t>(324 * ri + 18 * gi + bi);
}

// Opacity track bars run 0..25 in steps of 0.04.
inline constexpr int GamutOpacityMax = 25;
inline float GamutOpacity(int trackPosition) { return static_cast<float>(trackPosition) * 0.04f; }

using TGamutTriangle = std::array<std::uint32_t, 3>;
using TGamutColour = std::array<float, 4>;  // R, G, B, alpha in 0..1

struct TGamutMesh {
  std::vector<TScenePoint> Vertices;
  std::vector<TGamutColour> Colours;
  std::vector<TScenePoint> Normals;  // one per vertex, from the triangles
  std::vector<TGamutTriangle> Triangles;
  bool Empty() const { return Triangles.empty(); }
  void Clear() { *this = {}; }
};

// The six faces of the cube, two triangles per grid cell, in drawing order.
std::vector<TGamutTriangle> GamutTriangles();

enum class TGamutBuildResult {
  Built,       // first build: vertices, colours and triangles
  Refilled,    // the mesh existed: vertices and colours refilled, triangles kept
  NoProfile,   // nothing built or changed
  NoSolid,     // a mode-2 profile: nothing built or changed
  NoRGBToLab,  // the profile cannot convert RGB to Lab: nothing built or changed
};

// Fills mesh from the profile's current RGB-to-Lab converter with the given
// alpha on every vertex. A mesh that already has its triangles keeps them.
TGamutBuildResult BuildGamutSolid(const TCMProfile* profile, TGamutMesh& mesh, float opacity);
