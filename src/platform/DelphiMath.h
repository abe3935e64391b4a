// The arithmetic that stored files and published results rely on: rounding
// half to even, truncation toward zero, integer division with the dividend's
// sign, and float-to-integer conversions that never hit undefined behaviour.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace delphi {

// Round half to even, as the x87 default rounding mode does.
inline std::int64_t Round(double v) {
  if (!std::isfinite(v)) return 0;
  double r = std::nearbyint(v);
  if (r >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
  if (r <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(r);
}

inline std::int64_t Trunc(double v) {
  if (!std::isfinite(v)) return 0;
  double t = std::trunc(v);
  if (t >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
  if (t <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(t);
}

// Round to a 32-bit integer, clamped to its range (not-finite gives fallback).
inline std::int32_t RoundInt(double v, std::int32_t fallback = 0) {
  if (!std::isfinite(v)) return fallback;
  double r = std::nearbyint(v);
  if (r > 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (r < -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(r);
}

inline std::int32_t TruncInt(double v, std::int32_t fallback = 0) {
  if (!std::isfinite(v)) return fallback;
  double t = std::trunc(v);
  if (t > 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (t < -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(t);
}

inline std::int64_t Floor(double v) { return Trunc(std::floor(v)); }
inline std::int64_t Ceil(double v) { return Trunc(std::ceil(v)); }

// div and mod: C++ already truncates toward zero; a zero divisor gives 0
// instead of a trap, since every caller guards that case the same way.
inline std::int64_t Div(std::int64_t a, std::int64_t b) { return b == 0 ? 0 : a / b; }
inline std::int64_t Mod(std::int64_t a, std::int64_t b) { return b == 0 ? 0 : a % b; }

// Remainder in [0, b): for indices that wrap round a repeat.
inline std::int64_t WrapIndex(std::int64_t a, std::int64_t b) {
  if (b <= 0) return 0;
  std::int64_t m = a % b;
  return m < 0 ? m + b : m;
}

// MulDiv: a * b / c rounded half away from zero, -1 when c is 0.
inline std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c) {
  if (c == 0) return -1;
  std::int64_t p = static_cast<std::int64_t>(a) * b;
  std::int64_t q = p / c, r = p % c;
  if (2 * (r < 0 ? -r : r) >= (c < 0 ? -static_cast<std::int64_t>(c) : c)) q += ((p < 0) != (c < 0)) ? -1 : 1;
  return static_cast<std::int32_t>(q);
}

// Division that gives fallback for a zero or not-finite divisor or result.
inline double SafeDivide(double a, double b, double fallback = 0.0) {
  if (b == 0.0 || !std::isfinite(a) || !std::isfinite(b)) return fallback;
  double q = a / b;
  return std::isfinite(q) ? q : fallback;
}

}  // namespace delphi
