// Small yarns for the geometry tests: control points written out by hand.
#pragma once

#include <memory>
#include <vector>

#include "view3d/CosSin.h"
#include "view3d/FilNormal.h"
#include "view3d/FilTorsade.h"

inline const TCosSin& TestTables() {
  static const TCosSin t = [] {
    TCosSin c;
    c.InitCos();
    c.InitSin();
    return c;
  }();
  return t;
}

template <typename TYarn = TFilNormal>
std::unique_ptr<TYarn> WarpWithPoints(const std::vector<TModelPoint>& points, std::vector<float> tensions,
                                      TProprieteFil props = {}, int subdivisions = 10, int sides = 8,
                                      int clipLow = -100, int clipHigh = 100) {
  auto y = std::make_unique<TYarn>(props, static_cast<int>(points.size()), subdivisions, sides, TestTables(), true,
                                   clipLow, clipHigh);
  y->ControlPoints = points;
  y->Tensions = std::move(tensions);
  y->PointMarks.assign(points.size(), TPointMarks{});
  y->ControlPointCount = static_cast<int>(points.size());
  return y;
}

// A straight warp at x = 0 running from z = 30 down to z = 0.
inline std::vector<TModelPoint> StraightWarp() { return {{0, 0, 30}, {0, 0, 20}, {0, 0, 10}, {0, 0, 0}}; }
