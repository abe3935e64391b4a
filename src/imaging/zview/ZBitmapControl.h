// The zoom view of a typed raster: resamples only the visible part of the
// picture into the back buffer at the current scale (power-of-two zoom
// levels or free scales), centres, tiles or stretches it, draws a cell grid
// at large zooms, zooms at a point or to a band, can drive a second view as
// its lens, and can animate a change of picture (TZTransition).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "imaging/ZDataBitMap.h"
#include "imaging/ZResample.h"
#include "imaging/ZTransparency.h"
#include "imaging/zview/ZControl.h"
#include "imaging/zview/ZPictureLevels.h"

class TZTransition;

enum TBitmapAlign : std::uint8_t { alLeftTop, alCenter, alTile, alStretch, alStretchAR };

// One back-buffer pixel: blue, green, red, reserved.
struct TCB4 {
  std::uint8_t B = 0, G = 0, R = 0, A = 0;
};

// The range of zoom levels a view takes: 2^-12 to 2^8.
inline constexpr int MinZoomLevel = -12, MaxZoomLevel = 8;
// Zoomed pictures stay below this many pixels on a side, so that view and
// scroll sizes remain plain integers.
inline constexpr double MaxZoomedSide = 1 << 30;

struct TRenderResult {
  TRect DrawnRect{0, 0, 0, 0};  // the buffer area the picture covered (inclusive)
  TRect SrcRect{};              // the source pixels drawn (inclusive)
  int MarginX = 0, MarginY = 0;
};

struct TFitScales {
  double ScaleX = 1.0, ScaleY = 1.0;
  int AvailWidth = 0, AvailHeight = 0;
};

class TZBitmapControl : public TZControl, public IZImageSource, public IZZoomTarget {
public:
  explicit TZBitmapControl(IZViewHost* host = nullptr);
  ~TZBitmapControl() override;

  void SetBitmap(TZDataBitMap* map);
  TZDataBitMap* Bitmap() const { return bitmap_; }
  bool PictureShown() const { return bitmap_ && bitmap_->Allocated(); }

  // IZImageSource.
  bool GetImageSize(int& maxX, int& maxY) override;
  TZDataBitMap* GetImage() override { return PictureShown() ? bitmap_ : nullptr; }

  TBitmapAlign Align() const { return align_; }
  void SetAlign(TBitmapAlign value);
  bool AlwaysResample() const { return alwaysResample_; }
  void SetAlwaysResample(bool value);
  TZTransparency& Transparency() { return transparency_; }
  void SetTransparency(const TZTransparency& value);
  int Zoom() const { return zoom_; }
  void SetZoom(int level);
  TResamplingFilter ZoomFilter() const { return zoomFilter_; }
  void SetZoomFilter(TResamplingFilter value);
  double ScaleX() const { return scaleX_; }
  double ScaleY() const { return scaleY_; }
  void SetScaleX(double value);
  void SetScaleY(double value);
  double ScaleRatio() const { return scaleRatio_; }
  void SetScaleRatio(double value);
  bool UseZoom() const { return useZoom_; }
  void SetUseZoom(bool value);
  int FitWidth() const { return fitWidth_; }
  void SetFitWidth(int value);
  bool DrawBorder() const { return drawBorder_; }
  void SetDrawBorder(bool value);
  TColor BorderColor() const { return borderColor_; }
  void SetBorderColor(TColor value);
  int GridScale() const { return gridScale_; }
  void SetGridScale(int value);
  TZTransition& Transition() { return *transition_; }
  TColor LensColor = clRed;
  const TRect& LensRect() const { return lensRect_; }
  const TRect& DrawnRect() const { return drawnRect_; }
  // The reduced copies of the picture that small scales are drawn from.
  const TZPictureLevels& Levels() const { return levels_; }

  TNotifyEvent OnSetZoom;
  std::function<void(TZComponent*, double& newScaleX, double& newScaleY, bool& canChange)> OnChangingScale;
  // progress, a scratch rectangle, the next view and the back buffer.
  std::function<void(TZComponent*, int progress, TRect& viewRect, TZBitmap& nextView, TZBitmap& canvas)>
      OnEffectProgress;
  std::function<void(TZComponent*, TCB4& pix)> OnDrawPixel;
  std::function<void(TZComponent*, int x, int y, TCB4& pix)> OnSpecialDrawPixel;

  void ZoomBy(int steps);
  void ActualSize();
  void FitToWindow();
  void SetScaleXY(bool check, double sx, double sy);
  void ApplyScale(bool setTransformToo);
  // Scales fitting a picture of width x height into the window, with the room available.
  TFitScales GetFitScales(int width, int height);

  // IZZoomTarget.
  void ZoomAt(int kind, int x, int y) override;
  void ZoomToRect(int kind, const TRect& r) override;

  // The repaint request after pixels (or overlays) changed; rect in bitmap
  // cells (inclusive), null for the whole window.
  void UpdateRect(bool pixelsChanged, const TRect* rect);
  // Draws map into a 32-bit target; clip in view pixels (inclusive).
  TRenderResult RenderBitmap(TZDataBitMap* map, const TRect& clip, TZBitmap& target, double sx, double sy, int left,
                             int top);

  void Loaded() override;
  void Paint() override;
  void DrawOverlay() override;
  void SetLens(TZControl* view) override;
  void GetBufferSize(int& width, int& height) override;
  void DoMouseWheel(TShiftState shift, TPoint mousePos, bool down) override;
  void UpdateLensRect() override;
  void BuildPopupMenu(TZMenuItem& menu) override;
  void Resize() override;
  void MouseMove(TShiftState shift, int x, int y) override;
  // The Zoom menu's items by tag: 0 in, 1 out, 3 actual size, 4 fit.
  void ZoomMenuClick(int tag);

  // The margins a picture gets when centred in a target of that size.
  void CenteringMargins(int targetWidth, int targetHeight, double sx, double sy, int& marginX, int& marginY) const;

private:
  bool Stretched() const { return align_ == alStretch || align_ == alStretchAR; }
  double ShownScaleY() const { return scaleY_ * scaleRatio_; }
  void Repaint();
  void DrawGrid(const TRect& src);
  void DrawPixels();
  void SetMargins(int marginX, int marginY);
  // Draws the picture's source rectangle from one of its reduced levels;
  // border is the frame drawn around it afterwards (empty for none).
  void DrawLevel(TZDataBitMap& map, TZDataBitMap& level, int factor, const TRenderResult& res, TZBitmap& target,
                 const TRect& area, const TRect& border, int originX, int originY, double sx, double sy, bool opaque);
  bool PlainBackground(std::uint32_t& pixel);
  // The pixels of rect (null: all) changed for every view that shows this picture.
  void MarkLevelsChanged(const TRect* rect);

  TZDataBitMap* bitmap_ = nullptr;
  TResampleCache cache_{ResampleCacheOwnsBitmap};
  TZPictureLevels levels_;
  TRect drawnRect_{0, 0, 0, 0};
  TRect lensRect_{0, 0, -1, -1};
  std::unique_ptr<TZTransition> transition_;
  TBitmapAlign align_ = alCenter;
  bool alwaysResample_ = false;
  TZTransparency transparency_;
  int zoom_ = 0;
  TResamplingFilter zoomFilter_ = sfBell;
  double scaleX_ = 1.0, scaleY_ = 1.0, scaleRatio_ = 1.0;
  bool useZoom_ = true;
  int fitWidth_ = 0;
  bool drawBorder_ = true;
  TColor borderColor_ = clYellow;
  int gridScale_ = 0;
};
