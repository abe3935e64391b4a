/*
 * Checks the drawing layer that converts bitmap coordinates to control and parent pixels and
 * passes shapes to a canvas. Shape tests compare the text of the last call on a recording canvas,
 * while flood fill, raster drawing and background tests read pixels back from real bitmaps in
 * memory. A canvas or a back buffer, the position and the transform have to be set before drawing,
 * because the results depend on all of them.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ZViewFakes.h"
#include "imaging/ZBitmap.h"
#include "imaging/ZDataBitMap.h"

namespace {

struct TSupport {
  TRecordingCanvas canvas;
  TZCanvasSupport izc;
  // Both axes get the same values, so one formula gives x and y: scale * v + origin + offset +
  // left.
  TSupport(double scale, double origin = 0.0, int offset = 0, int left = 0) {
    izc.Canvas = &canvas;
    izc.Left = left;
    izc.Top = left;
    izc.SetTransform(offset, offset, scale, origin, scale, origin);
  }
};

TEST(ZCanvasSupport, TransformsBetweenBitmapControlAndParent) {
  TZCanvasSupport z;
  z.Left = 30;
  z.Top = 7;
  // Offsets come first, then scale and origin for x and for y. For x = 2 the control position is 4
  // * 2 + 1.5 + 5 = 14.5, and Left = 30 makes it 44.5 in the parent.
  z.SetTransform(5, -2, 4.0, 1.5, 0.5, 3.0);
  EXPECT_DOUBLE_EQ(z.BitmapToControlX(2.0), 4 * 2 + 1.5 + 5);
  EXPECT_DOUBLE_EQ(z.BitmapToControlY(2.0), 0.5 * 2 + 3 - 2);
  EXPECT_DOUBLE_EQ(z.BitmapToParentX(2.0), 30 + 14.5);
  EXPECT_DOUBLE_EQ(z.ParentToControlY(10.0), 3.0);
  EXPECT_DOUBLE_EQ(z.ControlToParentX(1.0), 31.0);
  // Going there and back must return the start value, also for negative and fractional points.
  for (double v : {-3.25, 0.0, 17.5}) {
    EXPECT_DOUBLE_EQ(z.ControlToBitmapX(z.BitmapToControlX(v)), v);
    EXPECT_DOUBLE_EQ(z.ParentToBitmapY(z.BitmapToParentY(v)), v);
  }
  double sx, ox, sy, oy;
  int dx, dy;
  // The order differs from SetTransform: scales and origins come first here and the offsets last.
  z.GetTransform(sx, ox, sy, oy, dx, dy);
  EXPECT_EQ(sx, 4.0);
  EXPECT_EQ(oy, 3.0);
  EXPECT_EQ(dy, -2);
  z.SetTransform(0, 0, 0.0, 0.0, 1.0, 0.0);
  EXPECT_EQ(z.ControlToBitmapX(5.0), 0.0);  // a zero scale gives no infinity
}

TEST(ZCanvasSupport, ShapesCoverTheirCellsInclusively) {
  // Scale 4 and position 10 turn a bitmap coordinate v into 4 * v + 10.
  TSupport s(4.0, 0.0, 0, 10);
  // Rectangle and ellipse get one pixel more at the right and bottom: 3 becomes 22 and is passed
  // as 23, while FillRect keeps 22. A circle with false scales its radius and covers whole cells,
  // 1 to 3 here, giving 14 to 26 plus one. With true the radius is in pixels: 18 - 2.5 and 18 +
  // 2.5 round to the even 16 and 20, and the one added makes 21.
  struct {
    std::function<void(IZCanvasSupport&)> draw;
    const char* call;
  } cases[] = {
      {[](IZCanvasSupport& z) { z.BitmapRectangle(1, 2, 3, 4); }, "Rectangle 14 18 23 27"},
      {[](IZCanvasSupport& z) { z.BitmapEllipse(1, 2, 3, 4); }, "Ellipse 14 18 23 27"},
      {[](IZCanvasSupport& z) { z.BitmapFillRect(1, 2, 3, 4); }, "FillRect 14 18 22 26"},
      {[](IZCanvasSupport& z) { z.BitmapCircle(false, 2, 2, 1); }, "Ellipse 14 14 27 27"},
      {[](IZCanvasSupport& z) { z.BitmapCircle(true, 2, 2, 2.5); }, "Ellipse 16 16 21 21"},
      {[](IZCanvasSupport& z) { z.BitmapRoundRect(0, 0, 2, 2, 0.5, 1.25); }, "RoundRect 10 10 18 18 2 5"},
      {[](IZCanvasSupport& z) { z.BitmapPixel(0.125, 0.375); }, "Pixel 10 12"},  // 10.5 to even, 11.5 to even
      {[](IZCanvasSupport& z) { z.BitmapLine(0, 0, 1, 1); }, "LineTo 10 10 14 14"},
      {[](IZCanvasSupport& z) { z.BitmapPolyline({{0, 0}, {1, 0}}, true); }, "Polyline 10 10 14 10 10 10"},
      {[](IZCanvasSupport& z) { z.BitmapPolygon({{0, 0}, {1, 0}, {1, 1}}); }, "Polygon 10 10 14 10 14 14"},
      {[](IZCanvasSupport& z) { z.BitmapPie(0, 0, 2, 2, 1, 0, 0, 1); }, "Pie 10 10 18 18 14 10 10 14"},
      {[](IZCanvasSupport& z) { z.BitmapFloodFill(0, fsBorder, 1, 1); }, "FloodFill 14 14 1"},
      {[](IZCanvasSupport& z) {
         TZGraphic g;
         // One graphic pixel takes one bitmap cell, so a width of 3 spans 12 pixels from 14 to 26
         // and a height of 2 spans 8 pixels to 22.
         g.Width = 3;
         g.Height = 2;
         g.Pixels.resize(6);
         z.BitmapDraw(g, true, 1, 1);
       },
       "StretchDraw 14 14 26 22"},
  };
  for (auto& c : cases) {
    c.draw(s.izc);
    EXPECT_EQ(s.canvas.Last(), c.call);
  }
}

TEST(ZCanvasSupport, LineDdaLeavesOutTheEndPoint) {
  std::vector<TPoint> points;
  auto collect = [&](int x, int y) {
    points.push_back({x, y});
    return true;
  };
  EXPECT_TRUE(LineDDA(0, 0, 5, 2, collect));
  // x is the longer axis and advances by one. y is 2 * x / 5 rounded: 0, 0.4, 0.8, 1.2 and 1.6
  // give 0, 0, 1, 1, 2.
  EXPECT_EQ(points, (std::vector<TPoint>{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}));
  points.clear();
  LineDDA(3, 3, 3, 0, collect);
  EXPECT_EQ(points, (std::vector<TPoint>{{3, 3}, {3, 2}, {3, 1}}));
  points.clear();
  LineDDA(1, 1, 1, 1, collect);
  EXPECT_TRUE(points.empty());
  int n = 0;
  // A callback that returns false ends the line at once, and LineDDA reports that with false. The
  // third call is the last one.
  EXPECT_FALSE(LineDDA(0, 0, 9, 9, [&](int, int) { return ++n < 3; }));
  EXPECT_EQ(n, 3);
  TSupport s(2.0);
  int calls = 0;
  // At scale 2 the line from 0 to 2 has 4 pixels. Each call adds the 3 that n kept from the step
  // above, passed through the data pointer, which makes 12.
  EXPECT_TRUE(s.izc.BitmapLineDDA([&](int, int, void* d) { calls += *static_cast<int*>(d); return true; }, &n, 0, 0, 2,
                                  0));
  EXPECT_EQ(calls, 4 * 3);
}

// Named apart from the background tests' helper, which a unity batch would
// otherwise pick for every non-const bitmap here.
std::uint32_t CanvasPx(const TZBitmap& b, int x, int y) {
  std::uint32_t v;
  std::memcpy(&v, b.Rows()[y] + x * 4, 4);
  // The fourth byte is masked off, so expected values need only the three colour bytes.
  return v & 0xFFFFFF;
}

TEST(ZCanvasSupport, FloodFillStopsAtTheBorderOrFillsTheSurface) {
  // A 6 x 5 white picture with a red ring around (1..4, 1..3).
  auto make = [](TZBitmap& b) {
    b.AllocateInMemory(6, 5, pf32bit, false);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 6; ++x) {
        // The sides are columns 1 and 4 in rows 1 to 3, the top and bottom are rows 1 and 3. That
        // leaves just (2, 2) and (3, 2) inside.
        bool ring = (x == 1 || x == 4) ? y >= 1 && y <= 3 : (y == 1 || y == 3) && x >= 1 && x <= 4;
        std::uint32_t c = ring ? 0xFF0000 : 0xFFFFFF;
        std::memcpy(b.Rows()[y] + x * 4, &c, 4);
      }
  };
  TZBitmap b;
  make(b);
  // In border mode the colour names where to stop; in surface mode, used further down, it names
  // what may be replaced.
  EXPECT_TRUE(FloodFillBitmap(b, 2, 2, clRed, fsBorder, 0x00FF00));
  EXPECT_EQ(CanvasPx(b, 2, 2), 0x00FF00u);
  EXPECT_EQ(CanvasPx(b, 3, 2), 0x00FF00u);
  EXPECT_EQ(CanvasPx(b, 0, 0), 0xFFFFFFu);
  make(b);
  EXPECT_TRUE(FloodFillBitmap(b, 0, 0, clWhite, fsSurface, clBlack));
  EXPECT_EQ(CanvasPx(b, 5, 4), 0u);
  EXPECT_EQ(CanvasPx(b, 2, 2), 0xFFFFFFu);  // inside the ring, not connected
  // (1, 1) lies on the red ring, so there is no white surface to start from. The call after it
  // starts outside the 6 columns.
  EXPECT_FALSE(FloodFillBitmap(b, 1, 1, clWhite, fsSurface, clBlack));
  EXPECT_FALSE(FloodFillBitmap(b, 9, 1, clWhite, fsSurface, clBlack));
}

TEST(ZCanvasSupport, DrawDataBitmapPutsPixelZeroAtTheBitmapPoint) {
  TZDataBitMap map;
  map.AllocateDataInMemory(3, 2, 3, dt24bit, false);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) std::memset(map.Rows()[y] + x * 3, 10 * (x + 3 * y + 1), 3);
  TZBitmap buffer;
  buffer.AllocateInMemory(20, 20, pf32bit, false);
  TZCanvasSupport z;
  z.BackBuffer = &buffer;
  z.Left = 2;
  z.Top = 1;
  z.SetTransform(0, 0, 2.0, 0.0, 2.0, 0.0);
  // Unscaled at bitmap point (3, 4): parent pixel (2 + 6, 1 + 8).
  TRect part{1, 1, 2, 1};
  // Top and bottom of the part are both 1 and row 1 is still drawn, so its edges are inclusive.
  // The part keeps its place in the raster: (1, 1) lands one pixel right of and below the drawing
  // point.
  z.DrawDataBitmap(&map, &part, 3, 4, 1.0, 1.0, sfStretch, nullptr, false, nullptr);
  EXPECT_EQ(CanvasPx(buffer, 8 + 1, 9 + 1), 50u * 0x010101);
  EXPECT_EQ(CanvasPx(buffer, 8, 9), 0u);  // outside the part
  // The view's own scale: each raster pixel covers 2 x 2 buffer pixels.
  z.DrawDataBitmap(&map, nullptr, 0, 0, -100000, -100000, sfStretch, nullptr, false, nullptr);
  EXPECT_EQ(CanvasPx(buffer, 2 + 5, 1 + 3), 60u * 0x010101);  // raster pixel (2, 1)
  TRect outside{7, 7, 9, 9};
  z.DrawDataBitmap(&map, &outside, 0, 0, 1, 1, sfBox, nullptr, false, nullptr);  // clips to nothing
}

TEST(ZCanvasSupport, FillBackgroundUsesThePainterOrTheColour) {
  TZBitmap buffer;
  buffer.AllocateInMemory(4, 3, pf32bit, false);
  TZCanvasSupport z;
  z.BackBuffer = &buffer;
  z.Color = 0x00332211;  // 0x00BBGGRR
  // A null target falls back to BackBuffer. The pixel checked lies outside the rectangle given, so
  // the colour is not confined to it.
  z.FillBackground(nullptr, {0, 0, 1, 1});
  EXPECT_EQ(CanvasPx(buffer, 3, 2), 0x112233u);
  TRect seen{};
  z.PaintBackground = [&](TZBitmap&, const TRect& r) { seen = r; };
  z.FillBackground(&buffer, {1, 2, 3, 4});
  EXPECT_EQ(seen, (TRect{1, 2, 3, 4}));
}

}  // namespace
