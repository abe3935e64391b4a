/*
 * Draws a borrowed bitmap over the views that host the layer and queues repaints when the bitmap,
 * filter, transparency or rectangle changes. The bitmap comes in directly or through a link, and
 * both ways end in SetBitmap, which also resets the resampling cache. Changes go through
 * InvalidateRaster, which maps the rectangle to each host; painting runs from DoPaint to
 * PaintRaster, which draws through that cache.
 */
#include "imaging/zview/ZRasterLayer.h"

#include <cmath>

#include "imaging/ZDataBitMap.h"
#include "imaging/zview/ZCanvasSupport.h"
#include "imaging/zview/ZLayerSupport.h"
#include "imaging/zview/ZViewHelpers.h"

namespace {
// Scales below -10000 tell the view to use its own.
constexpr double RasterHostScale = -100000;
}  // namespace

TZRasterLayer::TZRasterLayer()
    : transparency_(std::make_unique<TZTransparency>()), cache_(std::make_unique<TResampleCache>(true)) {
  transparency_->OnChange = [this](TZTransparency&) { TransparencyChanged(); };
  SetCaption("Raster");
}

TZRasterLayer::~TZRasterLayer() {
  if (bitmapLink_) RemoveFreeNotification(bitmapLink_);
  // The handler captures this, so it is detached before the members are destroyed.
  transparency_->OnChange = nullptr;
}

void TZRasterLayer::SetBitmap(TZDataBitMap* map) {
  bitmap_ = map;
  cache_->Reset();
  InvalidateRaster(false);
}

void TZRasterLayer::SetBitmapLink(TCustomBitmapLink* value) {
  if (value == bitmapLink_) return;
  if (bitmapLink_) RemoveFreeNotification(bitmapLink_);
  bitmapLink_ = value;
  if (!value) {
    SetBitmap(nullptr);
    return;
  }
  SetBitmap(value->GetBitmap());
  // Lets Notification drop the link and its bitmap when the link is removed, before either pointer
  // dangles.
  FreeNotification(value);
}

bool TZRasterLayer::LinkBitmapChanged(int, TZDataBitMap* map) {
  SetBitmap(map);
  return true;
}

void TZRasterLayer::Notification(TZComponent* component, TOperation operation) {
  TZGraphLayer::Notification(component, operation);
  if (operation == opRemove && component == bitmapLink_) {
    SetBitmap(nullptr);
    bitmapLink_ = nullptr;
  }
}

void TZRasterLayer::SetZoomFilter(TResamplingFilter value) {
  if (value == zoomFilter_) return;
  zoomFilter_ = value;
  if (bitmap_) InvalidateRaster(false);
}

void TZRasterLayer::TransparencyChanged() {
  if (bitmap_) InvalidateRaster(false);
}

void TZRasterLayer::SetRasterRect(const TRect& r) {
  if (r.Left >= r.Right || r.Top >= r.Bottom) return;
  if (r.Left == rasterRect_.Left && r.Top == rasterRect_.Top && r.Right == rasterRect_.Right &&
      r.Bottom == rasterRect_.Bottom)
    return;
  // A pure move, such as 0..10 to 5..15 on both axes, leaves newSize false.
  bool newSize = r.Right - r.Left != rasterRect_.Right - rasterRect_.Left ||
                 r.Bottom - r.Top != rasterRect_.Bottom - rasterRect_.Top;
  // The old rectangle is repainted without the raster; the caller's SetBitmap repaints the new one.
  TZDataBitMap* shown = bitmap_;
  bitmap_ = nullptr;
  InvalidateRaster(false);
  // Moved only after the call above, because InvalidateRaster reads rasterRect_ and has to see the
  // old place.
  rasterRect_ = r;
  bitmap_ = shown;
  if (OnNewRect) OnNewRect(this, newSize);
}

void TZRasterLayer::InvalidateRaster(bool pixelsChanged) {
  if (GetHostCount() == 0 || !Visible()) return;
  if (pixelsChanged) cache_->Dirty = true;
  ForEachPaintableHost([this](IZQueuedView& queued, IZCanvasSupport& izc) {
    // BitmapRectToParent changes its argument, so each host starts from a fresh copy.
    TRect r = rasterRect_;
    BitmapRectToParent(r, izc);
    QueueInvalidate(&queued, &r);
  });
  FlushInvalidations();
}

void TZRasterLayer::PaintRaster(IZCanvasSupport& izc, double x, double y) {
  if (!Visible() || !bitmap_ || !bitmap_->Allocated()) return;
  TRect r;
  // The paint rectangle is turned into raster pixels below: with x = 100, control edges that map
  // to bitmap 130.7 and 180.2 give src columns 30 and 82.
  izc.GetPaintRect(r);
  // Truncation, and two more pixels for partly visible raster pixels.
  TRect src{static_cast<int>(std::trunc(izc.ControlToBitmapX(r.Left) - x)),
            static_cast<int>(std::trunc(izc.ControlToBitmapY(r.Top) - y)),
            static_cast<int>(std::trunc(izc.ControlToBitmapX(r.Right) - x)) + 2,
            static_cast<int>(std::trunc(izc.ControlToBitmapY(r.Bottom) - y)) + 2};
  izc.DrawDataBitmap(bitmap_, &src, x, y, RasterHostScale, RasterHostScale, zoomFilter_, transparency_.get(), false,
                     cache_.get());
  if (cache_->Dirty) cache_->Dirty = false;
}

void TZRasterLayer::DoPaint(IZCanvasSupport& izc) {
  // The raster goes first, so that whatever the base class paints lies over it.
  PaintRaster(izc, rasterRect_.Left, rasterRect_.Top);
  TZGraphLayer::DoPaint(izc);
}
