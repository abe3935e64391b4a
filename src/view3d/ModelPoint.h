// Points and vectors of the yarn geometry: x across the warps, z across the
// wefts, y the height above the cloth.
#pragma once

#include <cmath>

struct TModelPoint {
  double x = 0, y = 0, z = 0;
  bool operator==(const TModelPoint&) const = default;
};

inline TModelPoint MakeModelPoint(double x, double y, double z) { return {x, y, z}; }
inline TModelPoint ModelPointScale(const TModelPoint& v, double s) { return {v.x * s, v.y * s, v.z * s}; }
inline double ModelPointLength(const TModelPoint& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
inline bool ModelPointIsNull(const TModelPoint& v) { return v.x == 0 && v.y == 0 && v.z == 0; }
// The null vector stays null rather than dividing by zero.
inline TModelPoint ModelPointNormalize(const TModelPoint& v) {
  if (ModelPointIsNull(v)) return {};
  const double l = ModelPointLength(v);
  if (!(l > 0) || !std::isfinite(l)) return {};
  return ModelPointScale(v, 1.0 / l);
}
inline TModelPoint ModelPointAdd(const TModelPoint& a, const TModelPoint& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline TModelPoint ModelPointSub(const TModelPoint& a, const TModelPoint& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline double ModelPointDistance(const TModelPoint& a, const TModelPoint& b) { return ModelPointLength(ModelPointSub(b, a)); }
inline TModelPoint ModelPointCross(const TModelPoint& a, const TModelPoint& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
