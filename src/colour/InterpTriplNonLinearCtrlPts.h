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

  // int32 (unused), Flag1, Flag2, int32 N, then N pairs of three Singles
  // (source, target). A count the stream cannot hold is refused with
  // EStreamError; the set is then unchanged.
  void LoadFromStream(TBinaryReader& stream);
};
