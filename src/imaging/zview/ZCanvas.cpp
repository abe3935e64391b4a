/*
 * Walks lines, supplies dash patterns and flood-fills 32-bit bitmaps directly in memory. The fill
 * keeps a stack of start points and works in horizontal runs: each point taken off grows into a
 * run, which is painted and then leaves new start points in the rows above and below.
 */
#include "imaging/zview/ZCanvas.h"

#include <cstdlib>
#include <cstring>

#include "imaging/LineWalk.h"
#include "imaging/ZBitmap.h"

bool LineDDA(int x1, int y1, int x2, int y2, const std::function<bool(int, int)>& proc) {
  return WalkLine(x1, y1, x2, y2, proc);
}

// The lengths alternate on and off, so psDashDot repeats after 9 + 6 + 3 + 6 = 24 pixels. Styles
// without a case, psClear among them, also give an empty list, so a caller has to tell them from
// psSolid itself.
std::vector<int> PenStylePattern(TPenStyle style) {
  switch (style) {
    case psDash: return {18, 6};
    case psDot: return {3, 3};
    case psDashDot: return {9, 6, 3, 6};
    case psDashDotDot: return {9, 3, 3, 3, 3, 3};
    default: return {};
  }
}

namespace {

// Swaps red and blue: 0x0000FF (red) becomes 0xFF0000, matching a pixel read as a little-endian
// word.
inline std::uint32_t BgrOf(TColor c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

}  // namespace

bool FloodFillBitmap(TZBitmap& bitmap, int x, int y, TColor color, TFillStyle style, TColor fill) {
  if (!bitmap.Allocated() || bitmap.PixelFormat() != pf32bit) return false;
  int w = bitmap.Width(), h = bitmap.Height();
  if (x < 0 || y < 0 || x >= w || y >= h) return false;
  std::uint32_t ref = BgrOf(color), with = BgrOf(fill);
  auto at = [&](int px, int py) -> std::uint8_t* { return bitmap.Rows()[static_cast<std::size_t>(py)] + px * 4; };
  auto rgb = [&](int px, int py) {
    std::uint32_t v;
    std::memcpy(&v, at(px, py), 4);
    // The reserved fourth byte is masked off, so it never affects a comparison.
    return v & 0xFFFFFF;
  };
  auto inside = [&](int px, int py) {
    std::uint32_t v = rgb(px, py);
    return style == fsBorder ? v != ref : v == ref;
  };
  if (!inside(x, y)) return false;
  // With fsSurface and a fill of the surface colour nothing would change.
  if (style == fsSurface && with == ref) return true;
  // Needed for fsBorder, where a painted pixel may still count as inside and would otherwise be
  // filled again without end.
  std::vector<std::uint8_t> done(static_cast<std::size_t>(w) * h, 0);
  std::vector<TPoint> stack{{x, y}};
  while (!stack.empty()) {
    TPoint p = stack.back();
    stack.pop_back();
    int l = p.X, r = p.X;
    auto visited = [&](int px, int py) -> std::uint8_t& { return done[static_cast<std::size_t>(py) * w + px]; };
    // Two runs can leave a start point in the same stretch, so a point may be used up by the time
    // it is taken off.
    if (visited(p.X, p.Y) || !inside(p.X, p.Y)) continue;
    while (l > 0 && !visited(l - 1, p.Y) && inside(l - 1, p.Y)) --l;
    while (r < w - 1 && !visited(r + 1, p.Y) && inside(r + 1, p.Y)) ++r;
    for (int i = l; i <= r; ++i) {
      visited(i, p.Y) = 1;
      std::uint8_t* px = at(i, p.Y);
      px[0] = with & 255;
      px[1] = (with >> 8) & 255;
      px[2] = (with >> 16) & 255;
    }
    for (int ny : {p.Y - 1, p.Y + 1}) {
      if (ny < 0 || ny >= h) continue;
      // One start point per unbroken stretch is enough. For a run 2..6 with a border pixel at 4 in
      // the next row, points 2 and 5 are pushed.
      for (int i = l; i <= r; ++i)
        if (!visited(i, ny) && inside(i, ny)) {
          stack.push_back({i, ny});
          while (i < r && !visited(i + 1, ny) && inside(i + 1, ny)) ++i;
        }
    }
  }
  return true;
}
