// The fabric model of the 3D weave view: one yarn object per end and pick
// shown, laid out and bent by the control-point engine, and the drawing of
// the yarns inside the view window: from vertex buffers built at the first
// drawing after the yarns change, or vertex by vertex where no buffer can be
// made.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "view3d/ControlPoint.h"
#include "view3d/CosSin.h"
#include "view3d/Fil.h"
#include "view3d/YarnMesh.h"

using TYarnRecords = std::array<TProprieteFil, 16>;

struct TYarnBuild {
  std::vector<std::uint8_t> WarpColorIdx{0};  // record per end of the warp repeat
  std::vector<std::uint8_t> WeftColorIdx{0};  // record per pick; 255 = no pick
  int WarpCount = 8, WeftCount = 8;
  int Subdivisions = 10, Sides = 8;
  int StartEnd = 0, StartPick = 0;
  int ViewXMin = 0, ViewXMax = 0, ViewYMin = 0, ViewYMax = 0;
  bool AllowTwisted = false;
  TYarnLayout Layout;  // its PickSequence is set from WeftColorIdx
};

class TTissu {
public:
  TTissu();

  // Replaces every yarn. False (and no yarns) for colour lists the view
  // never passes: an empty one, a record index above 15, or no real pick.
  bool BuildYarns(const TYarnRecords& warpProps, const TYarnRecords& weftProps, const TYarnBuild& build);
  // layerMode 0 one layer, 1 double, 2 triple; the layers are pulled apart
  // only for a separation above 1.
  void ComputePaths(int layerMode, float separation, const TPileSettings& pile, const TWeaveMatrix& weave,
                    int startEnd, int startPick);
  // Draws in the current context; the buffers are that context's. The eye,
  // where known, lets the buffers leave out faces it cannot see.
  void Draw(bool showStrands, const TEyeFrame* eye = nullptr);
  // Every vertex sent again, as without buffers.
  void DrawImmediate(bool showStrands);

  int StartEnd = 0, StartPick = 0;
  std::array<std::array<float, 4>, 16> WarpColors{}, WeftColors{};
  TFilList WarpYarns, WeftYarns;
  int WarpCount = 0, WeftCount = 0;
  TControlPoint Engine;
  TCosSin CosSin;

  // The view window and the visible yarn ranges (inclusive).
  int ViewXMin = 0, ViewXMax = 0, ViewYMin = 0, ViewYMax = 0;
  int FirstWarp = 0, LastWarp = -1, FirstWeft = 0, LastWeft = -1;

  // False draws every frame vertex by vertex.
  bool UseVertexBuffers = true;
  TYarnMesh Mesh;
  int MeshBuilds = 0;
  // Grows whenever the yarns or their paths change.
  int Generation = 0;
  // Threads that build the buffers (0: one per core); the buffers do not
  // depend on it.
  int Workers = 0;

private:
  void BuildMesh(bool showStrands);
  static void AddYarn(TFil& y, const std::array<std::array<float, 4>, 16>& colours, bool showStrands, TYarnMesh& mesh);
  bool meshStale_ = true, meshStrands_ = false;
};
