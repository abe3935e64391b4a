/*
 * Checks a scrolling window around a bitmap view: clamped scrolling, centring, zooming, key
 * forwarding, and a second window used as a lens. A fixture supplies the window, its view and a
 * fake platform, with the client size given in its constructor. The scroll position and the view's
 * place are two sides of one state, the view sitting at minus the position. In the lens tests the
 * master passes its picture to the lens, while zooming the lens and moving the mouse over the
 * master keep the frame and the lens position in step.
 */
#include <gtest/gtest.h>

#include "ZWindowFakes.h"
#include "imaging/zview/ZScrollWindow.h"

namespace {

TEST(ZScrollWindow, ScrollToClampsAndReportsWhetherItMoved) {
  TBoxFixture f(400, 300);
  auto pic = MakePicture(1000, 800);
  f.Box.SetBitmap(pic.get());
  EXPECT_EQ(f.View().Width, 1000);
  EXPECT_EQ(f.View().Height, 800);
  struct { int x, y, h, v; bool moved; } cases[] = {
      {5000, 5000, 599, 499, true}, {5000, 5000, 599, 499, false}, {-5, -5, 0, 0, true}, {120, 30, 120, 30, true}};
  // The cases share one box, so order matters: the second repeats the first and reports no move.
  // The limits are one short of the spare room, 1000 - 400 - 1 = 599 and 800 - 300 - 1 = 499.
  for (auto c : cases) {
    EXPECT_EQ(f.Box.ScrollTo(c.x, c.y), c.moved) << c.x;
    EXPECT_EQ(f.Box.HorzPosition(), c.h);
    EXPECT_EQ(f.Box.VertPosition(), c.v);
    EXPECT_EQ(f.View().Left, -c.h);
    EXPECT_EQ(f.View().Top, -c.v);
  }
}

TEST(ZScrollWindow, CenterOnPutsThePointInTheMiddleUnlessClamped) {
  TBoxFixture f(400, 300);
  auto pic = MakePicture(1000, 800);
  f.Box.SetBitmap(pic.get());
  ASSERT_TRUE(f.Box.CenterOn(0, 500, 400));
  EXPECT_DOUBLE_EQ(f.View().Izc().BitmapToParentX(500), 200);
  EXPECT_DOUBLE_EQ(f.View().Izc().BitmapToParentY(400), 150);
  // Centring on (10, 10) would need position 10 - 200 = -190, so it stops at 0.
  f.Box.CenterOn(0, 10, 10);
  EXPECT_EQ(f.Box.HorzPosition(), 0);
  EXPECT_EQ(f.Box.VertPosition(), 0);
}

TEST(ZScrollWindow, ASmallZoomedPictureKeepsTheClientSize) {
  TBoxFixture f(400, 300);
  auto pic = MakePicture(1000, 800);
  f.Box.SetBitmap(pic.get());
  f.Box.ScrollTo(100, 100);
  // Zoom counts powers of two, so -2 gives 250 x 200, less than the client area. The view is
  // widened to fill it, and the old scroll position falls back to 0.
  f.View().SetZoom(-2);
  EXPECT_EQ(f.View().Width, 400);
  EXPECT_EQ(f.View().Height, 300);
  EXPECT_EQ(f.Box.HorzPosition(), 0);
  EXPECT_EQ(f.Box.VertPosition(), 0);
  // Zoomed past the widget limit, the view is only numbers.
  f.View().SetZoom(8);
  EXPECT_EQ(f.View().Width, 256000);
  EXPECT_EQ(f.Box.HorzRange(), 256000);
}

TEST(ZScrollWindow, ControlRectIsTheVisiblePartInBitmapCells) {
  TBoxFixture f(400, 300);
  auto pic = MakePicture(1000, 800);
  f.Box.SetBitmap(pic.get());
  f.View().SetZoom(1);
  f.Box.ScrollTo(200, 100);
  TRect r;
  f.Box.GetControlRect(0, r);
  // At scale 2, pixels 200 to 600 across and 100 to 400 down are cells 100 to 300 and 50 to 200,
  // with right and bottom one past the end.
  EXPECT_EQ(r, (TRect{100, 50, 300, 200}));
}

TEST(ZScrollWindow, ModifierKeysThemselvesAreNotForwarded) {
  TBoxFixture f;
  std::vector<std::uint16_t> keys;
  f.View().OnKeyDown = [&](TZComponent*, std::uint16_t& key, TShiftState) { keys.push_back(key); };
  f.Box.KeyDown(vkControl, ssCtrl);
  f.Box.KeyDown(vkShift, ssShift);
  f.Box.KeyDown('A', ssCtrl);
  // Passes through because the shift state doesn't hold ssCtrl; the first call was dropped because
  // it did.
  f.Box.KeyDown(vkControl, 0);
  EXPECT_EQ(keys, (std::vector<std::uint16_t>{'A', vkControl}));
}

TEST(ZScrollWindow, LensViewFollowsTheMasterPicture) {
  TBoxFixture master, lens(200, 150);
  auto pic = MakePicture(100, 100);
  master.Box.SetBitmap(pic.get());
  master.Box.SetLens(&lens.Box);
  EXPECT_EQ(lens.View().Bitmap(), pic.get());
  EXPECT_EQ(lens.View().LensMaster(), &master.View());
  auto other = MakePicture(50, 50);
  master.Box.SetBitmap(other.get());
  EXPECT_EQ(lens.View().Bitmap(), other.get());
  master.Box.SetLens(nullptr);
  EXPECT_EQ(lens.View().Bitmap(), nullptr);
}

TEST(ZScrollWindow, LensFrameFollowsTheLensAndTheMouseMovesTheLens) {
  TBoxFixture master(400, 300), lens(200, 150);
  auto pic = MakePicture(1000, 1000);
  master.Box.SetBitmap(pic.get());
  master.View().LensOptions = loShowRect | loMoveLens;
  master.Box.SetLens(&lens.Box);
  lens.View().SetZoom(1);
  // 200 x 150 pixels at scale 2 show cells 0..99 and 0..74.
  EXPECT_EQ(master.View().LensRect(), (TRect{0, 0, 99, 74}));
  master.View().MouseMove(0, 500, 500);
  // The lens centres on cell 500: 500 * 2 - 200 / 2 = 900 pixels across and 500 * 2 - 150 / 2 =
  // 925 down. Back in cells that is 450 and 462.5, cut to 462.
  EXPECT_EQ(lens.Box.HorzPosition(), 900);
  EXPECT_EQ(master.View().LensRect().Left, 450);
  EXPECT_EQ(master.View().LensRect().Top, 462);
  master.Platform.PaintAll();  // draws the frame over the master's picture
}

TEST(ZScrollWindow, ADestroyedLensIsForgotten) {
  TBoxFixture master;
  auto pic = MakePicture(100, 100);
  master.Box.SetBitmap(pic.get());
  auto lens = std::make_unique<TBoxFixture>(200, 150);
  master.Box.SetLens(&lens->Box);
  ASSERT_EQ(master.View().Lens(), &lens->View());
  lens.reset();
  EXPECT_EQ(master.Box.GetLens(), nullptr);
  EXPECT_EQ(master.View().Lens(), nullptr);
  // Zooming, mouse movement and painting are run after the loss because a pointer left to the old
  // lens would be used here.
  master.View().SetZoom(1);
  master.View().MouseMove(0, 10, 10);
  master.Platform.PaintAll();
}

}  // namespace
