/*
 * Drives a scroll box and its picture view on a fake window platform and checks scale, scrolling
 * and painted pixels. A test hands a picture to the box, changes the view, lets the platform
 * paint, then reads the back buffer or the recorded canvas calls. MakePicture's pixels hold their
 * column in blue and their row in green with red at 128, so a misplaced pixel is recognisable. The
 * picture stays owned by the test, and the box gets a plain pointer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "ZWindowFakes.h"
#include "imaging/zview/ZBitmapControl.h"

namespace {

// The scale is 2 to the power of the level, the same on both axes: level -2 gives 0.25.
TEST(ZBitmapControl, ZoomLevelsArePowersOfTwo) {
  TBoxFixture f;
  auto pic = MakePicture(100, 50);
  f.Box.SetBitmap(pic.get());
  struct { int level; double scale; } cases[] = {{3, 8.0}, {-2, 0.25}, {0, 1.0}, {1, 2.0}};
  for (auto c : cases) {
    f.View().SetZoom(c.level);
    EXPECT_EQ(f.View().Zoom(), c.level);
    EXPECT_DOUBLE_EQ(f.View().ScaleX(), c.scale) << c.level;
    EXPECT_DOUBLE_EQ(f.View().ScaleY(), c.scale) << c.level;
  }
  // Levels past the range stop at its ends.
  f.View().SetZoom(40);
  EXPECT_EQ(f.View().Zoom(), MaxZoomLevel);
}

// The expected levels equal log2 of the scale cut toward zero, plus the steps. For 1.5 that is
// 0.58, cut to 0, plus 1 = level 1. For 0.3 it is -1.74, cut to -1, plus 1 = level 0, so the scale
// passes 0.5 and lands on 1.0.
TEST(ZBitmapControl, ZoomByFromAFreeScaleGoesToTheNextPowerOfTwo) {
  struct { double scale; int steps; int level; } cases[] = {
      {1.5, 1, 1}, {0.7, -1, -1}, {1.0, -1, -1}, {0.5, -1, -2}, {1.0, 1, 1}, {0.3, 1, 0}};
  for (auto c : cases) {
    TBoxFixture f;
    auto pic = MakePicture(100, 50);
    f.Box.SetBitmap(pic.get());
    f.View().SetUseZoom(false);
    f.View().SetScaleXY(true, c.scale, c.scale);
    f.View().ZoomBy(c.steps);
    // ZoomBy also switches the view back from free scales to zoom levels.
    EXPECT_TRUE(f.View().UseZoom());
    EXPECT_EQ(f.View().Zoom(), c.level) << c.scale << " " << c.steps;
    EXPECT_DOUBLE_EQ(f.View().ScaleX(), std::ldexp(1.0, c.level));
  }
}

TEST(ZBitmapControl, AVetoedScaleChangeKeepsZoom) {
  TBoxFixture f;
  auto pic = MakePicture(100, 50);
  f.Box.SetBitmap(pic.get());
  // The handler runs before the change takes hold. It can refuse through the flag or replace the
  // scales, which it gets by reference.
  f.View().OnChangingScale = [](TZComponent*, double&, double&, bool& canChange) { canChange = false; };
  f.View().SetZoom(2);
  EXPECT_EQ(f.View().Zoom(), 0);
  EXPECT_DOUBLE_EQ(f.View().ScaleX(), 1.0);
  // A handler that alters the scale also leaves the level where it was.
  f.View().OnChangingScale = [](TZComponent*, double& sx, double& sy, bool&) { sx = sy = 3.0; };
  f.View().SetZoom(1);
  EXPECT_EQ(f.View().Zoom(), 0);
  // Level 1 asked for 2.0, but the handler's 3.0 is what applies. After such a change Zoom() no
  // longer describes the scale.
  EXPECT_DOUBLE_EQ(f.View().ScaleX(), 3.0);
}

TEST(ZBitmapControl, FitsByTheWidthWhenTheHeightFitsToo) {
  TBoxFixture f(400, 300);
  auto pic = MakePicture(100, 50);
  f.Box.SetBitmap(pic.get());
  f.View().FitToWindow();
  EXPECT_FALSE(f.View().UseZoom());
  // Two pixels of the window stay free: (400 - 2) / 100 = 3.98. At that scale the height is 50 *
  // 3.98 = 199, which fits in 298.
  EXPECT_NEAR(f.View().ScaleX(), 3.98, 1e-12);
  EXPECT_NEAR(f.View().ScaleY(), 3.98, 1e-12);
  // A tall picture fits by its height: (300 - 2) / 200.
  auto tall = MakePicture(50, 200);
  f.Box.SetBitmap(tall.get());
  f.View().FitToWindow();
  // By width the scale would be 398 / 50 = 7.96, making the picture 1592 high, so the height
  // decides.
  EXPECT_NEAR(f.View().ScaleX(), 1.49, 1e-12);
}

TEST(ZBitmapControl, GridIsDrawnOnlyFromItsScaleOn) {
  // The grid scale of 8 is itself included: level 3 is exactly 8 and draws, level 2 is 4 and does
  // not.
  for (auto [level, drawn] : {std::pair{3, true}, std::pair{2, false}}) {
    TBoxFixture f;
    auto pic = MakePicture(100, 50);
    f.Box.SetBitmap(pic.get());
    f.View().SetGridScale(8);
    f.View().SetZoom(level);
    f.Platform.PaintAll();
    ASSERT_NE(f.Platform.LastCanvas(), nullptr);
    auto& calls = f.Platform.LastCanvas()->Calls;
    // Grid lines are recognised by the LineTo calls that the fake canvas records.
    bool lines = std::any_of(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("LineTo", 0) == 0; });
    EXPECT_EQ(lines, drawn) << level;
  }
}

TEST(ZBitmapControl, CentredPictureHasAFrameOnePixelOutsideIt) {
  TBoxFixture f(400, 300);
  auto pic = MakePicture(10, 10);
  f.Box.SetBitmap(pic.get());
  f.Platform.PaintAll();
  TZBitmap& b = f.View().BackBuffer();
  auto px = [&](int x, int y) { return reinterpret_cast<std::uint32_t*>(b.Rows()[static_cast<std::size_t>(y)])[x] & 0xFFFFFF; };
  // Margins (400 - 10) div 2 and (300 - 10) div 2; yellow is red + green.
  EXPECT_EQ(px(194, 150), 0xFFFF00u);
  EXPECT_EQ(px(205, 150), 0xFFFF00u);
  EXPECT_EQ(px(200, 144), 0xFFFF00u);
  EXPECT_EQ(px(195, 145), 0x800000u);  // picture pixel (0, 0): red 128, green 0, blue 0
  EXPECT_DOUBLE_EQ(f.View().Izc().ControlToBitmapX(195), 0.0);
  EXPECT_DOUBLE_EQ(f.View().Izc().ControlToBitmapY(145), 0.0);
  TRect d = f.View().DrawnRect();
  // The right and bottom of DrawnRect are inclusive: 195 + 10 - 1 = 204.
  EXPECT_EQ(d, (TRect{195, 145, 204, 154}));
}

TEST(ZBitmapControl, ScaledRepaintWritesEveryPixelWhereTheBackgroundIsLeftOut) {
  // The buffer is spoilt between paints: whatever the second paint does not
  // write, the background fill included, would show.
  struct {
    double scale;
    bool shiftToCorner;
  } cases[] = {{2.5, false}, {3.0, true}, {0.7, false}, {0.3, false}, {8.0, true}, {0.1, false}, {0.04, false}};
  for (auto& c : cases) {
    TBoxFixture f(64, 40);
    // Below a quarter from a reduced level, in margins that a repaint may otherwise leave as they are.
    auto pic = c.scale < 0.25 ? MakePicture(500, 300) : MakePicture(100, 80);
    f.Box.SetBitmap(pic.get());
    f.View().SetUseZoom(false);
    f.View().SetScaleXY(false, c.scale, c.scale);
    // The point (99, 79) is the last pixel of the 100 x 80 picture, which brings its far corner
    // into the window.
    f.Box.CenterOn(0, c.shiftToCorner ? 99.0 : 50.0, c.shiftToCorner ? 79.0 : 40.0);
    f.Platform.PaintAll();
    if (c.scale < 0.25) {
      // A non-zero size shows that reduced copies of the picture were really built; otherwise this
      // case would not test them.
      ASSERT_GT(f.View().Levels().Bytes(), 0u);
    }
    TZBitmap& b = f.View().BackBuffer();
    // The window's part of the buffer, which is wider by part of a zoomed cell.
    auto all = [&] {
      std::vector<std::uint32_t> v;
      for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 64; ++x) v.push_back(reinterpret_cast<std::uint32_t*>(b.Rows()[y])[x]);
      return v;
    };
    const std::vector<std::uint32_t> first = all();
    for (bool resample : {false, true}) {
      for (int y = 0; y < b.Height(); ++y) std::memset(b.Rows()[y], 0xA5, std::size_t(b.Width()) * 4);
      // UpdateRect makes the next paint sample the picture again; without it the paint must
      // restore the same pixels from what was kept.
      if (resample) f.View().UpdateRect(true, nullptr);
      f.Platform.PaintAll();
      EXPECT_EQ(all(), first) << c.scale << (resample ? " resampled" : " from the cache");
    }
  }
}

TEST(ZBitmapControl, MarginsAroundAReducedPictureFollowEverythingThatChangesThem) {
  // Margins that still hold the background are left as they are; anything
  // that painted there or changes what they hold is painted over.
  TBoxFixture f(90, 60);
  auto pic = MakePicture(900, 500);
  f.Box.SetBitmap(pic.get());
  f.View().SetUseZoom(false);
  // The margins are (90 - 45) div 2 = 22 columns and (60 - 25) div 2 = 17 rows.
  f.View().SetScaleXY(false, 0.05, 0.05);  // 45 x 25 pixels in the middle
  f.Platform.PaintAll();
  ASSERT_GT(f.View().Levels().Bytes(), 0u);
  const TZBitmap& b = f.View().BackBuffer();
  auto frame = [&] {
    std::vector<std::uint32_t> v;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 90; ++x) v.push_back(reinterpret_cast<const std::uint32_t*>(b.Rows()[y])[x]);
    return v;
  };
  auto corner = [&] { return reinterpret_cast<const std::uint32_t*>(b.Rows()[0])[0] & 0xFFFFFF; };
  // Row 16 lies just above the picture's first row, 17, and column 30 is within its width, so this
  // pixel belongs to the frame.
  auto border = [&] { return reinterpret_cast<const std::uint32_t*>(b.Rows()[16])[30] & 0xFFFFFF; };
  const std::vector<std::uint32_t> first = frame();
  ASSERT_EQ(border(), 0xFFFF00u);  // yellow, one pixel outside the picture
  f.View().UpdateRect(true, nullptr);
  f.Platform.PaintAll();
  EXPECT_EQ(frame(), first);

  // A paint event that drew in the margins: the next paint without it fills them again.
  f.View().OnPaint = [&](TZComponent*) {
    reinterpret_cast<std::uint32_t*>(f.View().Izc().GetBackBuffer()->Rows()[0])[0] = 0x123456;
  };
  f.Platform.PaintAll();
  // The handler's pixel survives its own paint, so OnPaint runs after the margins are filled.
  EXPECT_EQ(corner(), 0x123456u);
  f.View().OnPaint = nullptr;
  f.Platform.PaintAll();
  EXPECT_EQ(frame(), first);

  // The window's colour, a gradient and the frame's colour.
  const TColor colour = f.Box.Color;
  // No UpdateRect follows this or the later colour and style changes: the paint itself has to
  // notice that the kept margins are out of date.
  f.Box.Color = 0x0000FF;  // red
  f.Platform.PaintAll();
  EXPECT_EQ(corner(), 0xFF0000u);
  f.Box.Color = colour;
  f.Box.Background().SetEndColor(0xFFFFFF);
  f.Box.Background().SetStyle(gsVertical);
  f.Platform.PaintAll();
  auto foot = [&] { return reinterpret_cast<const std::uint32_t*>(b.Rows()[59])[0] & 0xFFFFFF; };
  EXPECT_EQ(foot(), 0xFFFFFFu);  // the gradient's end
  // Without a style the margins must return to the plain window colour, with nothing left of the
  // gradient.
  f.Box.Background().SetStyle(gsNone);
  f.Platform.PaintAll();
  EXPECT_EQ(frame(), first);
  f.View().SetBorderColor(0xFF00FF);
  f.Platform.PaintAll();
  EXPECT_EQ(border(), 0xFF00FFu);
  f.View().SetBorderColor(clYellow);
  f.Platform.PaintAll();
  EXPECT_EQ(frame(), first);

  // Another scale, and back.
  f.View().SetScaleXY(false, 0.08, 0.08);
  f.Platform.PaintAll();
  f.View().SetScaleXY(false, 0.05, 0.05);
  f.Platform.PaintAll();
  EXPECT_EQ(frame(), first);
}

TEST(ZBitmapControl, TiledPictureRepeatsFromItsOrigin) {
  for (int level : {0, 1}) {
    TBoxFixture f(16, 9);
    auto pic = MakePicture(3, 2);
    f.Box.SetBitmap(pic.get());
    f.View().SetAlign(alTile);
    f.View().SetZoom(level);
    f.Platform.PaintAll();
    TZBitmap& b = f.View().BackBuffer();
    auto px = [&](int x, int y) {
      return reinterpret_cast<std::uint32_t*>(b.Rows()[static_cast<std::size_t>(y)])[x] & 0xFFFFFF;
    };
    int s = 1 << level, tw = 3 * s, th = 2 * s;
    // The bounds keep both the pixel and its partner one tile to the right or below inside the 16
    // x 9 window.
    for (int y = 0; y + th < 9; ++y)
      for (int x = 0; x + tw < 16; ++x) {
        ASSERT_EQ(px(x, y), px(x + tw, y)) << level << ": " << x << "," << y;
        ASSERT_EQ(px(x, y), px(x, y + th)) << level << ": " << x << "," << y;
      }
    // At scale 1 every tile is the picture itself: blue = column, green = row, red 128.
    if (level == 0) {
      // Column 4 mod 3 = 1 and row 3 mod 2 = 1, so blue and green are both 1.
      EXPECT_EQ(px(4, 3), 0x800101u);
      EXPECT_EQ(px(8, 0), 0x800002u);
    }
  }
}

TEST(ZBitmapControl, DrawPixelEventsVisitTheDrawnPixelsWithCountdowns) {
  TBoxFixture f(20, 10);
  auto pic = MakePicture(3, 2);
  f.Box.SetBitmap(pic.get());
  f.View().SetDrawBorder(false);
  int plain = 0;
  std::vector<std::pair<int, int>> counts;
  f.View().OnDrawPixel = [&](TZComponent*, TCB4&) { ++plain; };
  f.View().OnSpecialDrawPixel = [&](TZComponent*, int x, int y, TCB4&) { counts.push_back({x, y}); };
  f.Platform.PaintAll();
  EXPECT_EQ(plain, 6);
  ASSERT_EQ(counts.size(), 6u);
  // The two numbers are what remains, the current pixel included, not a position: they start at
  // the picture's size (3, 2) and end at (1, 1).
  EXPECT_EQ(counts.front(), (std::pair{3, 2}));
  EXPECT_EQ(counts.back(), (std::pair{1, 1}));
}

// The result is the last column and row, 7 x 5 giving 6 and 4. Without a picture the call returns
// false.
TEST(ZBitmapControl, ImageSizeIsTheInclusiveEdge) {
  TBoxFixture f;
  int x = 0, y = 0;
  EXPECT_FALSE(f.View().GetImageSize(x, y));
  auto pic = MakePicture(7, 5);
  f.Box.SetBitmap(pic.get());
  ASSERT_TRUE(f.View().GetImageSize(x, y));
  EXPECT_EQ(x, 6);
  EXPECT_EQ(y, 4);
}

TEST(ZBitmapControl, CtrlWheelKeepsThePointUnderTheCursor) {
  TBoxFixture f(400, 300);
  auto pic = MakePicture(1000, 1000);
  f.Box.SetBitmap(pic.get());
  f.Box.ScrollTo(200, 100);
  TPoint p{150, 120};
  // The picture point under the cursor is noted before zooming, to be compared after each step.
  double bx = f.View().Izc().ParentToBitmapX(p.X), by = f.View().Izc().ParentToBitmapY(p.Y);
  f.Box.MouseWheel(ssCtrl, p, true);
  EXPECT_EQ(f.View().Zoom(), 1);
  // At scale 2 one screen pixel is half a picture pixel, which is the tolerance here; back at
  // scale 1 it is a whole one.
  EXPECT_NEAR(f.View().Izc().ParentToBitmapX(p.X), bx, 0.5);
  EXPECT_NEAR(f.View().Izc().ParentToBitmapY(p.Y), by, 0.5);
  f.Box.MouseWheel(ssCtrl, p, false);
  EXPECT_EQ(f.View().Zoom(), 0);
  EXPECT_NEAR(f.View().Izc().ParentToBitmapX(p.X), bx, 1.0);
}

TEST(ZBitmapControl, PlainWheelScrollsByPages) {
  TBoxFixture f(400, 300);
  auto pic = MakePicture(1000, 1000);
  f.Box.SetBitmap(pic.get());
  f.Box.MouseWheel(0, {10, 10}, true);
  // A page is the window's own size: 300 down, or 400 across with Shift.
  EXPECT_EQ(f.Box.VertPosition(), 300);
  f.Box.MouseWheel(ssShift, {10, 10}, true);
  EXPECT_EQ(f.Box.HorzPosition(), 400);
  EXPECT_EQ(f.View().Zoom(), 0);
}

TEST(ZBitmapControl, StretchRefitsAndRefusesZoom) {
  TBoxFixture f(400, 300);
  auto pic = MakePicture(100, 50);
  f.Box.SetBitmap(pic.get());
  f.View().SetAlign(alStretch);
  // Each axis fits on its own, (400 - 2) / 100 and (300 - 2) / 50, so the proportions are not
  // kept.
  EXPECT_NEAR(f.View().ScaleX(), 3.98, 1e-12);
  EXPECT_NEAR(f.View().ScaleY(), 5.96, 1e-12);
  // While the picture is stretched the window dictates the scale, and the requested level has no
  // effect on it.
  f.View().SetZoom(2);
  EXPECT_NEAR(f.View().ScaleX(), 3.98, 1e-12);
}

}  // namespace
