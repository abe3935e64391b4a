// The control-point engine of the 3D weave view: lays the yarns out side by
// side, bends each over and under its crossing yarns as the weave says, stacks
// crowded neighbours, pulls the layers of a double or triple cloth apart and
// turns pile floats into loops. Only control points, tensions and marks of
// the yarns change; the meshes come later (TFil).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "view3d/Fil.h"

using TFilList = std::vector<std::unique_ptr<TFil>>;
// Rows = picks, columns = ends; non-zero: the warp passes over the weft.
using TWeaveMatrix = std::vector<std::vector<std::uint8_t>>;

struct TYarnLayout {
  double EndDensity = 4.0;  // a warp group's room is 10 / EndDensity
  int WeaveWidth = 4, WeaveHeight = 4;
  std::vector<std::uint8_t> EndGroups{0, 1};
  std::vector<std::uint8_t> PickDensityIndex{0};
  std::vector<bool> GroupGaps{false};
  std::vector<std::uint8_t> PickGroupLinks{0};
  std::vector<std::uint8_t> PickSequence{0};  // weft record per slot; 255 = an empty slot
  std::array<double, 16> PickDensities{5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
};

struct TPileSettings {
  std::vector<bool> PileEnds, PilePicks;
  std::vector<std::uint8_t> PileHeights;
};

class TControlPoint {
public:
  // Fixes every warp's x and every weft's z. False (all positions 0) for a
  // layout the loops could not walk: an empty sequence, no free gap slot, no
  // real pick, only links, or a pick density of 1 or less.
  bool PlaceYarns(TFilList& warps, TFilList& wefts, int warpCount, int weftCount, const TYarnLayout& layout,
                  int startEnd, int startPick);
  void BuildWarpPath(TFilList& warps, TFilList& wefts, int index, const TWeaveMatrix& weave, int startEnd,
                     int startPick);
  void BuildWeftPath(TFilList& warps, TFilList& wefts, int index, const TWeaveMatrix& weave, int startEnd,
                     int startPick);
  void StackWarps(TFilList& warps, const TWeaveMatrix& weave, int startEnd, int startPick);
  void StackWefts(TFilList& wefts, const TWeaveMatrix& weave, int startEnd, int startPick);
  // layerMode 0 one layer (pile loops when pile ends are given), 1 double, 2 triple.
  void SeparateLayers(TFilList& warps, TFilList& wefts, float separation, int layerMode, const TPileSettings& pile,
                      const TWeaveMatrix& weave, int startEnd, int startPick);
  void SeparateMiddleLayer(TFilList& warps, TFilList& wefts, float separation, const TWeaveMatrix& weave,
                           int startEnd, int startPick);
  void AddPileLoops(TFilList& warps, TFilList& wefts, const TPileSettings& pile, const TWeaveMatrix& weave,
                    int startEnd, int startPick);

  int WarpCount = 0, WeftCount = 0;
  int WeaveWidth = 1, WeaveHeight = 1;
  int StartEnd = 0, StartPick = 0;
  long double Step = 2.5;
  float Separation = 0;
  std::vector<float> WarpPositions, WeftPositions;

private:
  // The weave cell where warp `end` crosses weft `pick` (sample indices,
  // either may run negative or past the repeat).
  std::uint8_t Cell(const TWeaveMatrix& weave, int end, int pick) const;
  void BuildPath(TFilList& warps, TFilList& wefts, int index, bool isWarp, const TWeaveMatrix& weave);
  void Stack(TFilList& yarns, bool isWarp, const TWeaveMatrix& weave);

  // Layer passes on one yarn (see ControlPointLayers.cpp).
  struct TLayerView;
  void LiftFloats(TLayerView& v);
  void FillLayers(TLayerView& v);
  void FollowCrossingLayer(TLayerView& v);
  void LayerChanges(TLayerView& v);
  void MarkContacts(TLayerView& v);
  void PullBindingPoints(TFilList& warps, TFilList& wefts, int w, const TWeaveMatrix& weave);
  void SmoothFreeStretches(TFil& yarn);
  void FlattenFreeYarns(TFilList& warps, TFilList& wefts);
};
