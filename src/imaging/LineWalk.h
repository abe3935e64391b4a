// The points of a straight line between two pixels, for every line drawer.
#pragma once

#include <cstdint>
#include <cstdlib>

// Visits the points from (x1, y1) towards (x2, y2) by Bresenham along the
// major axis; the end point is left out, it belongs to the next segment.
// Steps are 64-bit so that no pair of int end points overflows. Stops and
// returns false as soon as visit(x, y) returns false.
template <class Visit>
bool WalkLine(int x1, int y1, int x2, int y2, Visit&& visit) {
  std::int64_t x = x1, y = y1;
  const std::int64_t dx = std::abs(std::int64_t(x2) - x1), dy = std::abs(std::int64_t(y2) - y1);
  const int sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
  if (dx >= dy) {
    std::int64_t err = 2 * dy - dx;
    for (std::int64_t i = 0; i < dx; ++i) {
      if (!visit(int(x), int(y))) return false;
      if (err > 0) {
        y += sy;
        err -= 2 * dx;
      }
      err += 2 * dy;
      x += sx;
    }
  } else {
    std::int64_t err = 2 * dx - dy;
    for (std::int64_t i = 0; i < dy; ++i) {
      if (!visit(int(x), int(y))) return false;
      if (err > 0) {
        x += sx;
        err -= 2 * dy;
      }
      err += 2 * dx;
      y += sy;
    }
  }
  return true;
}
