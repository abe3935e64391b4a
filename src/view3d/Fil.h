// The yarn of the 3D weave view: the property record the view hands to each
// yarn, the mesh vertex, and the abstract yarn whose control points the
// control-point engine fills and whose path the interpolation densifies.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "view3d/CosSin.h"
#include "view3d/ModelPoint.h"

class TYarnMesh;

struct TBrin {
  std::int32_t Share = 0;  // percent of the yarn's cross-section
  double Ratio = 0;        // aspect of the strand's ellipse; 0 reads as 1
  double A = 0, B = 0;     // semi-axes, computed when the strands are built
  bool Flag = false;
  std::int32_t ColorIndex = 0;
};

struct TProprieteFil {
  bool Twisted = false;
  std::int32_t StrandCount = 1;
  double HalfThickness = 1.0;
  double HalfWidth = 1.0;
  bool Flag = false;
  std::int32_t ColorIndex = 0;
  std::array<float, 4> Colour{0, 0, 0, 1};
  std::int32_t TwistPitch = 5;
  std::array<TBrin, 10> Strands{};
};

struct TSommet {
  float x = 0, y = 0, z = 0;
  float u = 0, v = 0;
  double nx = 0, ny = 0, nz = 0;
};

struct TTabSommet {
  std::vector<TSommet> Vertices;
  std::array<TModelPoint, 8> Slots{};
};

// Seven byte marks per control point: 0 to 2 for the layer passes, 3 to 6 for
// the stacking pass.
using TPointMarks = std::array<std::uint8_t, 7>;

// Uniform integers 0 .. range - 1 for texture phases, strand phases and pile
// loop offsets. Seeded from the clock; tests seed it to repeat a drawing.
int View3DRandom(int range);
void SeedView3DRandom(unsigned seed);

class TFil {
public:
  TFil(const TProprieteFil& props, int pointCapacity, int subdivisions, int sides, const TCosSin& cosSin,
       bool isWarp, int clipLow, int clipHigh);
  virtual ~TFil() = default;
  TFil(const TFil&) = delete;
  TFil& operator=(const TFil&) = delete;

  // Releases the path and mesh once the yarn is drawn.
  virtual void FreeMesh() = 0;
  // Builds path and mesh and draws (plain yarn), or builds the strands.
  virtual void Draw(const std::array<float, 4>& colour) = 0;
  virtual void DrawTube() = 0;
  virtual void DrawStrand(int index) = 0;
  // As Draw and DrawStrand, into the mesh instead of GL.
  virtual void AppendDraw(const std::array<float, 4>& colour, TYarnMesh& mesh) = 0;
  virtual void AppendStrand(int index, TYarnMesh& mesh) = 0;

  // The control points become a path of Subdivisions - 1 points a segment;
  // FirstDrawn and LastDrawn mark the stretch inside the clip window.
  void Interpolate();
  // PathCount, FirstDrawn and LastDrawn as Interpolate sets them, without
  // the path: what the mesh's size needs.
  void InterpolateWindow();
  // The coordinate along the yarn: z for a warp, x for a weft.
  double Along(const TModelPoint& p) const { return IsWarp ? p.z : p.x; }

  TProprieteFil Props;
  bool ShowStrands = false;
  int PointCapacity = 0;
  int Subdivisions = 10;
  int Sides = 8;
  std::vector<int> StrandColors;
  std::vector<TModelPoint> ControlPoints;
  std::vector<TPointMarks> PointMarks;
  std::vector<float> Tensions;
  int ControlPointCount = 0;
  double HalfThickness = 1.0, HalfWidth = 1.0;
  bool Crowded = false;
  std::vector<bool> StrandFlags;
  bool Twisted = false;
  int StrandCount = 0;
  std::vector<TModelPoint> Path;
  int PathCount = 0;
  int VertexCount = 0;
  const TCosSin* CosSin = nullptr;
  bool IsWarp = true;
  int ClipLow = 0, ClipHigh = 0;
  int LastDrawn = 0, FirstDrawn = 0;

protected:
  void Interpolate(bool keepPath);
  // The Hermite tangents of segment j, from control point j + 1 to j + 2.
  void SegmentTangents(int j, TModelPoint& t1, TModelPoint& t2) const;
  // The first and last ring that the strip joins to the next one, of rings.
  std::pair<int, int> StripRings(int rings) const {
    return {std::max(0, FirstDrawn), std::min(LastDrawn - 3, rings - 2)};
  }
  // The strip DrawTube and DrawStrand send, over rings of Sides + 1 vertices.
  void AppendStrip(TYarnMesh& mesh, const std::vector<TSommet>& vertices, int rings) const;
  // The side vector of ring j (around path point j + 1): the tube's own
  // up direction, bent only where a warp's control points leave its line.
  TModelPoint SideVector(int ring, double ref, bool& first) const;
};
