// A scattered set of control points (source and target CIELAB triplets)
// that maps values of one measuring instrument's scale onto another's.
// Profiles and the colour picker's conversion files carry such sets; this
// class holds and reads them.
#pragma once

#include <cstdint>

#include "colour/ColourTypes.h"

class TBinaryReader;

class TInterpTriplNonLinearCtrlPts {
public:
  TTab_sTriplets Sources;
  TTab_sTriplets Targets;
  std::int32_t PointCount = 0;
  bool Flag1 = false;
  bool Flag2 = false;

  // The corners of the box the map covers are points 0 to 7; the measured
  // pairs follow them.
  static constexpr std::int32_t CornerCount = 8;

  // int32 (unused), Flag1, Flag2, int32 N, then N pairs of three Singles
  // (source, target). A count the stream cannot hold, or fewer points than
  // the eight corners, is refused with EStreamError; the set is then unchanged.
  void LoadFromStream(TBinaryReader& stream);

  // Target := source moved by the displacement interpolated in the best
  // tetrahedron of control points around it (a measured source within 0.01
  // gives its own target). False when no tetrahedron encloses the source,
  // even with the corners (a value outside the corners' box): Target is then
  // the source moved as the nearest measured point (or corner) is.
  bool Interpolate(const TSingleTriplet& source, TSingleTriplet& target) const;
};
