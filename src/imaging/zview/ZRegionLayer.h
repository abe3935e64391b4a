// Marker layers preset for selecting part of a picture: one rectangle with
// marching ants, kept inside the picture while Clip is on; and a region of
// polygons, rectangles, circles and ellipses that can show its exact pixel
// outline, traced from a mask of the region, when the view is zoomed in.
#pragma once

#include <memory>

#include "imaging/ZDataBitMap.h"
#include "imaging/zview/ZMarkerLayer.h"

class TZImageRectLayer : public TCustomMarkerLayer {
public:
  TZImageRectLayer();

  bool Clip() const { return clip_; }
  void SetClip(bool value);
  // A first object that is a rectangle of two nodes differing in X and in Y.
  bool HasRect();
  // The union of the objects' bounds, cut to the picture with Clip; empty without objects.
  void GetSelectionRect(TRect& r);
  // Replaces the objects by the one rectangle r (cut to the picture with Clip).
  void SetSelectionRect(TRect r);

protected:
  TPublishedDefaults PublishedDefaults() const override;

private:
  bool clip_ = true;
};

class TZRegionLayer : public TZImageRectLayer {
public:
  TZRegionLayer();
  ~TZRegionLayer() override;

  bool HasRegion();
  // The mask of the region (null for none, a plain rectangle or one beyond the picture limits).
  TZDataBitMap* BuildMask();
  void FreeMask();
  TZDataBitMap* Mask() const { return mask_.get(); }
  TPoint MaskOrigin() const { return maskOrigin_; }
  bool PixelOutline() const { return pixelOutline_; }
  void SetPixelOutline(bool value);

  void ObjectChanging(bool before, TObjectAction action, int num) override;
  void MarkerChanging(bool before, TMarkerAction action, int markerIndex, int objectIndex) override;

protected:
  TPublishedDefaults PublishedDefaults() const override;

private:
  bool SinglePlainRect();
  bool MaskSourceMatches() const;
  void TraceOutline();
  void OutlineUpkeep(bool before, bool traced, bool clearAfter);

  std::unique_ptr<TZDataBitMap> mask_;
  std::unique_ptr<TCustomMarkerLayer> maskSource_;
  TPoint maskOrigin_{};
  bool pixelOutline_ = false;
};
