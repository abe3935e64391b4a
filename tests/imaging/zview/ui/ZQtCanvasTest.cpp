/*
 * Draws shapes, text and pictures through TZQtCanvas into a small red bitmap in memory and then
 * reads the pixels back. Make fills the bitmap, a test draws on a canvas bound to it, and Changed
 * or Px tells what the drawing left behind. Coordinates count from the top in the expectations,
 * whether the rows are stored top-down or bottom-up. One test goes through TZCanvasSupport, which
 * turns bitmap cells into canvas pixels first.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <cstring>

#include "../ZViewFakes.h"
#include "imaging/ZBitmap.h"
#include "imaging/zview/ui/ZQtCanvas.h"

namespace {

constexpr std::uint32_t Background = 0x00FF0000;  // red as a pixel 0x00RRGGBB

// Also serves to wipe a bitmap between two drawings while a canvas stays bound to it, so that
// Changed sees the second drawing alone.
void Make(TZBitmap& b, bool topDown) {
  b.AllocateInMemory(16, 12, pf32bit, topDown);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) std::memcpy(b.Rows()[y] + x * 4, &Background, 4);
}

std::uint32_t Px(const TZBitmap& b, int x, int y) {
  std::uint32_t v;
  std::memcpy(&v, b.Rows()[y] + x * 4, 4);
  // The top byte is dropped, so whatever a drawing leaves there does not count as a change.
  return v & 0xFFFFFF;
}

// The smallest rectangle (inclusive) of pixels that are not the background.
TRect Changed(const TZBitmap& b) {
  // The start is inside out: 99 lies beyond the 16 x 12 pixels and -1 before them, so the first
  // changed pixel sets all four sides. An untouched bitmap gives {99, 99, -1, -1}.
  TRect r{99, 99, -1, -1};
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (Px(b, x, y) != Background) r = {std::min(r.Left, x), std::min(r.Top, y), std::max(r.Right, x), std::max(r.Bottom, y)};
  return r;
}

// Right and bottom are exclusive: Rectangle(2, 3, 7, 9) touches columns 2..6 and rows 3..8. The
// polyline draws its corner at (5, 1) but not its last point (5, 4), hence the bottom of 3.
TEST(ZQtCanvas, ShapesCoverLeftToRightMinusOneInBothRowOrders) {
  struct {
    const char* name;
    std::function<void(TZCanvas&)> draw;
    TRect covered;
  } cases[] = {
      {"rectangle", [](TZCanvas& c) { c.Rectangle(2, 3, 7, 9); }, {2, 3, 6, 8}},
      {"ellipse", [](TZCanvas& c) { c.Ellipse(2, 2, 11, 9); }, {2, 2, 10, 8}},
      {"fill", [](TZCanvas& c) { c.FillRect({1, 1, 4, 3}); }, {1, 1, 3, 2}},
      {"line leaves out its end", [](TZCanvas& c) { c.MoveTo(1, 5); c.LineTo(7, 5); }, {1, 5, 6, 5}},
      {"round rect", [](TZCanvas& c) { c.RoundRect(0, 0, 10, 8, 4, 4); }, {0, 0, 9, 7}},
      {"one-cell rectangle", [](TZCanvas& c) { c.Rectangle(4, 4, 5, 5); }, {4, 4, 4, 4}},
      {"polyline", [](TZCanvas& c) { c.Polyline({{1, 1}, {5, 1}, {5, 4}}); }, {1, 1, 5, 3}},
  };
  for (bool topDown : {true, false}) {
    for (auto& c : cases) {
      TZBitmap b;
      Make(b, topDown);
      TZQtCanvas canvas(b);
      // Pen and brush both differ from the red ground; a red one would hide part of the shape from
      // Changed.
      canvas.Pen.Color = clBlack;
      canvas.Brush.Color = clWhite;
      c.draw(canvas);
      EXPECT_EQ(Changed(b), c.covered) << c.name << (topDown ? " top-down" : " bottom-up");
    }
  }
}

TEST(ZQtCanvas, RectangleOutlinesWithThePenAndFillsWithTheBrush) {
  TZBitmap b;
  Make(b, false);
  TZQtCanvas canvas(b);
  canvas.Pen.Color = clBlack;
  canvas.Brush.Color = 0x00FF00;  // green
  canvas.Rectangle(2, 3, 7, 9);
  EXPECT_EQ(Px(b, 2, 3), 0u);
  EXPECT_EQ(Px(b, 6, 8), 0u);
  EXPECT_EQ(Px(b, 4, 5), 0x00FF00u);
  canvas.Pen.Style = psClear;  // without a pen the fill is one pixel smaller
  Make(b, false);
  canvas.Rectangle(2, 3, 7, 9);
  EXPECT_EQ(Changed(b), (TRect{2, 3, 5, 7}));
}

TEST(ZQtCanvas, DottedAndXorPensFollowTheirRules) {
  TZBitmap b;
  Make(b, true);
  TZQtCanvas canvas(b);
  canvas.Pen.Style = psDot;
  canvas.Pen.Color = clBlack;
  canvas.MoveTo(0, 0);
  canvas.LineTo(13, 0);
  std::string dots;
  for (int x = 0; x < 13; ++x) dots += Px(b, x, 0) == 0 ? '#' : '.';
  // Three pixels drawn, three skipped: 0..2, 6..8 and then 12, the last one before the excluded
  // end at 13.
  EXPECT_EQ(dots, "###...###...#");
  canvas.Pen.Style = psSolid;
  canvas.Pen.Mode = pmXor;
  canvas.Pen.Color = clWhite;
  canvas.MoveTo(0, 2);
  canvas.LineTo(5, 2);
  // White over red under xor is 0xFFFFFF ^ 0xFF0000 = 0x00FFFF; the same line once more brings the
  // red back.
  EXPECT_EQ(Px(b, 2, 2), 0x00FFFFu);
  canvas.MoveTo(0, 2);
  canvas.LineTo(5, 2);
  EXPECT_EQ(Px(b, 2, 2), Background);
}

TEST(ZQtCanvas, FloodFillAndPixelsWorkInTheBuffer) {
  TZBitmap b;
  Make(b, false);
  TZQtCanvas canvas(b);
  canvas.Pen.Color = clBlack;
  canvas.Brush.Style = bsClear;
  canvas.Rectangle(1, 1, 6, 6);
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = clYellow;
  // The fill spreads from (3, 3) until it meets black, so the outline at 1..5 must be closed and
  // (0, 0) outside it stays red.
  canvas.FloodFill(3, 3, clBlack, fsBorder);
  EXPECT_EQ(Px(b, 3, 3), 0xFFFF00u);
  EXPECT_EQ(Px(b, 0, 0), Background);
  canvas.Pixel(10, 10, clWhite);
  EXPECT_EQ(Px(b, 10, 10), 0xFFFFFFu);
}

TEST(ZQtCanvas, BitmapCellsThroughTheCanvasSupport) {
  TZBitmap b;
  Make(b, false);
  TZQtCanvas canvas(b);
  canvas.Pen.Color = clBlack;
  canvas.Brush.Style = bsClear;
  TZCanvasSupport izc;
  izc.Canvas = &canvas;
  izc.BackBuffer = &b;
  izc.SetTransform(0, 0, 3.0, 0.0, 3.0, 0.0);
  izc.BitmapRectangle(1, 1, 2, 2);  // cells 1..2: parent pixels 3 .. 3 x 2 + 1 - 1
  EXPECT_EQ(Changed(b), (TRect{3, 3, 6, 6}));
  Make(b, false);
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = clWhite;
  // The right edge is 3 x 2 = 6 and exclusive, so the last pixel is 5, one less than for the
  // outline above.
  izc.BitmapFillRect(1, 1, 2, 2);  // no +1
  EXPECT_EQ(Changed(b), (TRect{3, 3, 5, 5}));
}

TEST(ZQtCanvas, DrawAndTextLandUprightInABottomUpBuffer) {
  TZBitmap b;
  Make(b, false);
  TZQtCanvas canvas(b);
  TZGraphic g;
  g.Width = 2;
  g.Height = 2;
  g.Pixels = {0xFF0000FFu, 0xFF0000FFu, 0xFF00FF00u, 0xFF00FF00u};  // blue row over green row
  // Blue at the top left and green at the bottom right: a picture copied upside down would swap
  // the two.
  canvas.Draw(5, 6, g);
  EXPECT_EQ(Px(b, 5, 6), 0x0000FFu);
  EXPECT_EQ(Px(b, 6, 7), 0x00FF00u);
  canvas.StretchDraw({0, 0, 4, 4}, g);
  EXPECT_EQ(Px(b, 0, 0), 0x0000FFu);
  EXPECT_EQ(Px(b, 3, 3), 0x00FF00u);
  canvas.Brush.Color = clWhite;
  canvas.TextOut(8, 0, "W");
  EXPECT_EQ(Px(b, 8, 0), 0xFFFFFFu);  // the opaque background of the text
}

}  // namespace
