/*
 * Checks how a raster layer draws, reports and repaints when it hangs on a fake view. A rig joins
 * the view, the layer and a 30 x 30 buffer of zeros, and the tests then set a rectangle, a bitmap
 * or a link on the layer. Results are read back from the buffer's pixels, a paint count, a list of
 * rectangle reports and the view's recorded invalidations.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "ZViewFakes.h"
#include "imaging/ZDataBitMap.h"
#include "imaging/zview/ZRasterLayer.h"

namespace {

// Members die in reverse order, so the view outlives the layer; the destructor detaches first,
// while both still exist.
struct TRasterRig {
  TFakeView View;
  TZRasterLayer Layer;
  TZBitmap Buffer;
  int Paints = 0;
  std::vector<bool> NewRects;
  TRasterRig() {
    Buffer.AllocateInMemory(30, 30, pf32bit, false);
    Buffer.FillBytes(0);
    View.Izc.BackBuffer = &Buffer;
    View.Izc.PaintRect = TRect{0, 0, 30, 30};
    View.Izc.SetTransform(0, 0, 1, 0, 1, 0);
    Layer.AttachToControl(&View, true);
    Layer.SetVisible(true);
    Layer.OnPaint = [this](TZComponent*, IZCanvasSupport&) { ++Paints; };
    Layer.OnNewRect = [this](TZComponent*, bool newSize) { NewRects.push_back(newSize); };
    // Drops whatever attaching and showing recorded, so a test sees just its own requests.
    View.Invalidated.clear();
  }
  ~TRasterRig() { Layer.AttachToControl(&View, false); }
  std::uint32_t Px(int x, int y) {
    std::uint32_t v;
    std::memcpy(&v, Buffer.Rows()[static_cast<std::size_t>(y)] + x * 4, 4);
    // Leaves out the fourth byte, so comparisons cover the three colour bytes alone.
    return v & 0xFFFFFF;
  }
};

// A 2 x 2 colour raster: 0x10, 0x20 on top, 0x30, 0x40 below (grey levels).
void RasterFill(TZDataBitMap& map) {
  map.AllocateDataInMemory(2, 2, 3, dt24bit, false);
  // The three bytes of a pixel are equal, so channel order cannot matter: x = 1, y = 1 gives 0x10
  // * 4 = 0x40.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) std::memset(map.Rows()[static_cast<std::size_t>(y)] + x * 3, 0x10 * (1 + x + 2 * y), 3);
}

}  // namespace

TEST(ZRasterLayer, WithoutAnAllocatedBitmapNothingIsDrawnButOnPaintFires) {
  TRasterRig r;
  EXPECT_EQ(r.Layer.Caption(), "Raster");
  EXPECT_EQ(r.Layer.ZoomFilter(), sfBell);
  r.Layer.SetRasterRect(TRect{0, 0, 10, 10});
  r.Layer.DoPaint(r.View.Izc);
  TZDataBitMap unallocated;
  r.Layer.SetBitmap(&unallocated);
  r.Layer.DoPaint(r.View.Izc);
  EXPECT_EQ(r.Paints, 2);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) ASSERT_EQ(r.Px(x, y), 0u);
}

TEST(ZRasterLayer, RectangleChangesAreReportedOnceAndEmptyOnesIgnored) {
  TRasterRig r;
  // The first rectangle counts as a new size, the repeat reports nothing, the move reports false,
  // and the step from 4 to 7 units wide reports true.
  r.Layer.SetRasterRect(TRect{1, 1, 5, 5});
  r.Layer.SetRasterRect(TRect{1, 1, 5, 5});
  r.Layer.SetRasterRect(TRect{3, 2, 7, 6});   // moved, same size
  r.Layer.SetRasterRect(TRect{3, 2, 3, 9});   // empty: ignored
  r.Layer.SetRasterRect(TRect{3, 2, 10, 6});  // wider
  EXPECT_EQ(r.NewRects, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(r.Layer.RasterRect(), (TRect{3, 2, 10, 6}));
}

TEST(ZRasterLayer, FilterAndTransparencyRepaintOnlyWhileABitmapIsShown) {
  TRasterRig r;
  r.Layer.SetRasterRect(TRect{1, 1, 5, 5});
  r.View.Invalidated.clear();
  r.Layer.SetZoomFilter(sfBox);
  r.Layer.Transparency().SetOpacity(100);
  EXPECT_TRUE(r.View.Invalidated.empty());
  TZDataBitMap map;
  RasterFill(map);
  r.Layer.SetBitmap(&map);
  r.View.Invalidated.clear();
  r.Layer.SetZoomFilter(sfTriangle);
  r.Layer.Transparency().SetOpacity(50);
  // One request comes from the filter and one from the opacity; those of SetBitmap were cleared
  // above.
  ASSERT_EQ(r.View.Invalidated.size(), 2u);
  ASSERT_TRUE(r.View.Invalidated[0].has_value());
  EXPECT_EQ(*r.View.Invalidated[0], (TRect{1, 1, 6, 6}));  // the rectangle, its edges included
}

TEST(ZRasterLayer, DestroyingTheLinkLeavesNoBitmapAndNoLink) {
  TRasterRig r;
  TZDataBitMap map;
  RasterFill(map);
  TZComponentOwner owner;
  auto link = std::make_unique<TCustomBitmapLink>(&owner);
  link->SetFrameSource(std::make_unique<TFakeFrames>(1, &map));
  r.Layer.SetBitmapLink(link.get());
  EXPECT_EQ(r.Layer.Bitmap(), &map);
  TBLArray links;
  r.Layer.GetBitmapLinks(links);
  EXPECT_EQ(links, (TBLArray{link.get()}));
  // The layer still refers to the link here and has to let go of both link and bitmap by itself.
  link.reset();
  EXPECT_EQ(r.Layer.BitmapLink(), nullptr);
  EXPECT_EQ(r.Layer.Bitmap(), nullptr);
}

TEST(ZRasterLayer, AtZoomThreeEachRasterPixelCoversThreeUnitsFromTheRectanglesCorner) {
  TRasterRig r;
  r.View.Izc.SetTransform(0, 0, 3, 0, 3, 0);
  TZDataBitMap map;
  RasterFill(map);
  r.Layer.SetZoomFilter(sfBox);
  r.Layer.SetRasterRect(TRect{2, 1, 4, 3});
  r.Layer.SetBitmap(&map);
  r.Layer.DoPaint(r.View.Izc);
  // Bitmap unit (2, 1) is buffer pixel (6, 3).
  EXPECT_EQ(r.Px(5, 3), 0u);
  EXPECT_EQ(r.Px(6, 2), 0u);
  // The second raster column starts at (2 + 1) * 3 = 9. The rectangle's right edge 4 lands on 12
  // and its bottom 3 on 9, so column 12 and row 9 stay zero.
  for (int y = 3; y < 6; ++y) {
    for (int x = 6; x < 9; ++x) EXPECT_EQ(r.Px(x, y), 0x101010u) << x << "," << y;
    for (int x = 9; x < 12; ++x) EXPECT_EQ(r.Px(x, y), 0x202020u) << x << "," << y;
  }
  for (int x = 6; x < 9; ++x) EXPECT_EQ(r.Px(x, 6), 0x303030u);
  EXPECT_EQ(r.Px(12, 4), 0u);
  EXPECT_EQ(r.Px(7, 9), 0u);
}
