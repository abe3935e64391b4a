// An overlay layer that shows a second raster over the picture of its views:
// drawn at the view's zoom, one raster pixel per bitmap unit from the top-left
// corner of RasterRect, resampled through a cache of its own with its own
// filter and transparency.
#pragma once

#include <functional>
#include <memory>

#include "imaging/ZResample.h"
#include "imaging/ZTransparency.h"
#include "imaging/zview/ZBitmapLink.h"
#include "imaging/zview/ZGraphLayer.h"

class TZDataBitMap;

class TZRasterLayer : public TZGraphLayer, public IZBitmapLink {
public:
  TZRasterLayer();
  ~TZRasterLayer() override;

  // Not owned.
  TZDataBitMap* Bitmap() const { return bitmap_; }
  void SetBitmap(TZDataBitMap* map);
  TCustomBitmapLink* BitmapLink() const { return bitmapLink_; }
  void SetBitmapLink(TCustomBitmapLink* value);
  const TRect& RasterRect() const { return rasterRect_; }
  // An empty rectangle, or the current one, is ignored.
  void SetRasterRect(const TRect& r);
  TZTransparency& Transparency() { return *transparency_; }
  void SetTransparency(const TZTransparency& value) { transparency_->Assign(value); }
  TResampleCache& ResampleCache() { return *cache_; }
  TResamplingFilter ZoomFilter() const { return zoomFilter_; }
  void SetZoomFilter(TResamplingFilter value);

  std::function<void(TZComponent* sender, bool newSize)> OnNewRect;

  virtual void PaintRaster(IZCanvasSupport& izc, double x, double y);
  virtual void InvalidateRaster(bool pixelsChanged);
  void DoPaint(IZCanvasSupport& izc) override;
  void Notification(TZComponent* component, TOperation operation) override;

  // IZBitmapLink.
  void LinkStateChanged(bool) override {}
  bool LinkBitmapChanged(int index, TZDataBitMap* map) override;
  void GetBitmapLinks(TBLArray& links) override { links = {bitmapLink_}; }

private:
  void TransparencyChanged();

  TZDataBitMap* bitmap_ = nullptr;
  TCustomBitmapLink* bitmapLink_ = nullptr;
  TRect rasterRect_{0, 0, 0, 0};
  std::unique_ptr<TZTransparency> transparency_;
  std::unique_ptr<TResampleCache> cache_;
  TResamplingFilter zoomFilter_ = sfBell;
};
