/*
 * Sends mouse input through a view in a scrolling window and checks what it turns into: a zoom, a
 * pan or an event for the form. Ctrl with the left button starts the zoom band, the move-image
 * mode pans, and a plain press is passed on in pixels and in bitmap coordinates. Results are read
 * back as scale, scroll position, cursor and the bitmap point at a window position.
 */
#include <gtest/gtest.h>

#include "../../support/EnglishTexts.h"
#include "ZWindowFakes.h"
#include "imaging/zview/ZControl.h"

namespace {

// A 1000 x 1000 picture at scale 1 in a 400 x 300 window.
struct TRouting : TBoxFixture {
  // The fixture owns the picture; the box is handed a plain pointer to it.
  std::unique_ptr<TZDataBitMap> Pic = MakePicture(1000, 1000);
  TRouting() { Box.SetBitmap(Pic.get()); }
};

TEST(ZControl, ABandOfTwoByTwoPixelsCountsAsAClick) {
  TRouting f;
  f.Box.ScrollTo(300, 300);
  f.View().MouseDown(mbLeft, ssCtrl | ssLeft, 100, 100);
  f.View().MouseMove(ssCtrl | ssLeft, 101, 101);
  f.View().MouseUp(mbLeft, ssCtrl, 101, 101);
  // ZoomAt: one level in, centred on the clicked point.
  EXPECT_DOUBLE_EQ(f.View().ScaleX(), 2.0);
  EXPECT_EQ(f.Platform.CursorId, crZoomInTool);
  EXPECT_NEAR(f.View().Izc().ParentToBitmapX(200), 101.0, 1.0);
}

TEST(ZControl, ALargerBandZoomsToItsRectangle) {
  TRouting f;
  f.View().MouseDown(mbLeft, ssCtrl | ssLeft, 100, 100);
  f.View().MouseMove(ssCtrl | ssLeft, 150, 130);
  EXPECT_TRUE(f.View().ZoomTool().Dragging);
  EXPECT_EQ(f.View().ZoomTool().BandRect, (TRect{100, 100, 150, 130}));
  f.View().MouseUp(mbLeft, ssCtrl, 150, 130);
  EXPECT_FALSE(f.View().ZoomTool().Dragging);
  // 51 x 31 cells fit the window by width: (400 - 2) / 51.
  EXPECT_NEAR(f.View().ScaleX(), 398.0 / 51, 1e-9);
  EXPECT_FALSE(f.View().UseZoom());
  EXPECT_NEAR(f.View().Izc().ParentToBitmapX(200), 125.0, 1.0);
}

TEST(ZControl, PlainPressesGoToTheFormInBitmapCoordinates) {
  TRouting f;
  f.View().SetZoom(1);
  f.Box.ScrollTo(0, 0);
  double gotX = -1, gotY = -1;
  int pixelX = -1;
  f.View().OnMouseDown = [&](TZComponent*, TMouseButton, TShiftState, int x, int) { pixelX = x; };
  f.View().OnDMouseDown = [&](TZComponent*, TMouseButton, TShiftState, double x, double y) {
    gotX = x;
    gotY = y;
  };
  // Without Ctrl the press reaches both handlers. At scale 2 the pixels (40, 20) are the bitmap
  // point (20, 10), and the scale stays as it was.
  f.View().MouseDown(mbLeft, ssLeft, 40, 20);
  EXPECT_EQ(pixelX, 40);
  EXPECT_DOUBLE_EQ(gotX, 20.0);
  EXPECT_DOUBLE_EQ(gotY, 10.0);
  EXPECT_DOUBLE_EQ(f.View().ScaleX(), 2.0);
}

TEST(ZControl, PanningKeepsTheGrabbedPointUnderTheMouse) {
  TRouting f;
  f.Box.ScrollTo(300, 300);
  f.View().SetMoveImage(true);
  EXPECT_EQ(f.Platform.CursorId, crHandOpen);
  TZControl& v = f.View();
  // Mouse positions are view pixels; the window point is view position + Left.
  int x0 = 100 - v.Left, y0 = 100 - v.Top;
  // The grabbed point has to be worked out before the press, because panning moves the view and
  // with it this conversion.
  double bx = v.Izc().ControlToBitmapX(x0), by = v.Izc().ControlToBitmapY(y0);
  v.MouseDown(mbLeft, ssLeft, x0, y0);
  EXPECT_TRUE(v.Panning());
  EXPECT_EQ(f.Platform.CursorId, crHandClosed);
  // The mouse goes from window point (100, 100) to (60, 70). The picture follows by 40 and 30
  // pixels, so the scroll positions grow from 300 to 340 and 330.
  v.MouseMove(ssLeft, 60 - v.Left, 70 - v.Top);
  EXPECT_NEAR(v.Izc().ParentToBitmapX(60), bx, 0.5);
  EXPECT_NEAR(v.Izc().ParentToBitmapY(70), by, 0.5);
  EXPECT_EQ(f.Box.HorzPosition(), 340);
  EXPECT_EQ(f.Box.VertPosition(), 330);
  // Left and Top changed during the move, so the view position is computed again from the same
  // window point.
  v.MouseUp(mbLeft, 0, 60 - v.Left, 70 - v.Top);
  EXPECT_FALSE(v.Panning());
  EXPECT_EQ(f.Platform.CursorId, crHandOpen);
}

TEST(ZControl, ContextMenuHoldsCanvasZoomAndImage) {
  TEnglishTexts english;
  TRouting f;
  f.Platform.PaintAll();
  TZPopupMenu* menu = f.View().GetPopupMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_NE(menu->Items.Find("Canvas"), nullptr);
  ASSERT_NE(menu->Items.Find("Zoom"), nullptr);
  EXPECT_NE(menu->Items.Find("Image"), nullptr);
  // Items are found by their caption, which is why the English texts are set up before the menu is
  // built.
  menu->Items.Find("Zoom")->Find("Zoom in (CRTL+LButton)")->Click();
  EXPECT_EQ(f.View().Zoom(), 1);
  // Without the context-menu bit there is none.
  f.View().LayerHostFlags = 0;
  EXPECT_EQ(f.View().GetPopupMenu(), nullptr);
}

}  // namespace
