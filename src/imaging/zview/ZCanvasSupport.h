// The drawing interface in bitmap coordinates that every zoom view offers and
// every layer paint handler receives. A view maps bitmap coordinates (one
// unit per picture pixel) to its own pixels with Scale x V + Origin + Offset,
// and to its parent window's pixels by adding its Left and Top; the back
// buffer covers the parent's client area, so drawing converts each point to
// parent pixels rounded half to even.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "imaging/ZResample.h"
#include "imaging/ZTypes.h"
#include "imaging/zview/ZCanvas.h"

// Pointers and references to these three are enough below, so this header does not need their full
// definitions.
class TZBitmap;
class TZDataBitMap;
class TZTransparency;

using TDoublePair = std::pair<double, double>;

// Three spaces meet here: bitmap units, the view's own pixels ("Control" in the method names) and
// the parent window's pixels. Control and parent differ by a whole-pixel shift, while bitmap and
// control differ by scale, origin and offset, so a value has to be converted before it is compared
// with one from another space. The conversions take and return doubles, which leaves rounding to
// the moment of drawing.
class IZCanvasSupport {
public:
  virtual ~IZCanvasSupport() = default;

  virtual TZCanvas* GetCanvas() = 0;
  virtual TZBitmap* GetBackBuffer() = 0;
  virtual void GetPaintRect(TRect& rect) = 0;
  // The offsets come first here but last in GetTransform. Since int and double convert into each
  // other implicitly, values passed in GetTransform's order would still compile and set a wrong
  // mapping.
  virtual void SetTransform(int offsetX, int offsetY, double scaleX, double originX, double scaleY,
                            double originY) = 0;
  virtual void GetTransform(double& scaleX, double& originX, double& scaleY, double& originY, int& offsetX,
                            int& offsetY) = 0;
  virtual double BitmapToControlX(double v) = 0;
  virtual double BitmapToControlY(double v) = 0;
  virtual double ControlToBitmapX(double v) = 0;
  virtual double ControlToBitmapY(double v) = 0;
  virtual double ParentToControlX(double v) = 0;
  virtual double ParentToControlY(double v) = 0;
  virtual double ControlToParentX(double v) = 0;
  virtual double ControlToParentY(double v) = 0;
  virtual double ParentToBitmapX(double v) = 0;
  virtual double ParentToBitmapY(double v) = 0;
  virtual double BitmapToParentX(double v) = 0;
  virtual double BitmapToParentY(double v) = 0;
  virtual void FillBackground(TZBitmap* buffer, const TRect& rect) = 0;
  virtual void BitmapPixel(double x, double y) = 0;
  virtual void BitmapMoveTo(double x, double y) = 0;
  virtual void BitmapLine(double x1, double y1, double x2, double y2) = 0;
  virtual void BitmapLineTo(double x, double y) = 0;
  virtual bool BitmapLineDDA(const std::function<bool(int, int, void*)>& proc, void* data, double x1, double y1,
                             double x2, double y2) = 0;
  virtual void BitmapRectangle(double x1, double y1, double x2, double y2) = 0;
  virtual void BitmapPolyline(const std::vector<TDoublePair>& points, bool closed) = 0;
  virtual void DrawDataBitmap(TZDataBitMap* map, const TRect* srcRect, double x, double y, double scaleX,
                              double scaleY, TResamplingFilter filter, const TZTransparency* transparency,
                              bool alwaysResample, TResampleCache* cache) = 0;
  virtual void BitmapArc(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                         double y4) = 0;
  virtual void BitmapChord(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                           double y4) = 0;
  virtual void BitmapDraw(const TZGraphic& graphic, bool stretch, double x, double y) = 0;
  virtual void BitmapEllipse(double x1, double y1, double x2, double y2) = 0;
  virtual void BitmapCircle(bool inPixels, double x, double y, double radius) = 0;
  virtual void BitmapFillRect(double x1, double y1, double x2, double y2) = 0;
  virtual void BitmapFloodFill(TColor color, TFillStyle fillStyle, double x, double y) = 0;
  virtual void BitmapPie(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                         double y4) = 0;
  virtual void BitmapPolyBezier(const std::vector<TDoublePair>& points) = 0;
  virtual void BitmapPolygon(const std::vector<TDoublePair>& points) = 0;
  virtual void BitmapRoundRect(double x1, double y1, double x2, double y2, double w, double h) = 0;
  virtual void BitmapStretchDraw(const TZGraphic& graphic, double x1, double y1, double x2, double y2) = 0;
};

// IZCanvasSupport over a back buffer and a canvas drawing into it, for a view
// whose position in its parent is Left, Top. The view sets the canvas, the
// buffer and its position; everything else follows from the transform.
class TZCanvasSupport : public IZCanvasSupport {
public:
  // Not owned. TZControl points it at the canvas it holds and sets it back to null when that
  // canvas is dropped, so code that draws has to allow for null, as TZShiftLayer::PaintBand does.
  TZCanvas* Canvas = nullptr;
  // Not owned. TZControl points it at its own buffer member, so the address stays the same when
  // that buffer is reallocated for a new window size.
  TZBitmap* BackBuffer = nullptr;
  // Area under repair in view pixels, not parent pixels. TZControl::PaintMessage sets it to the
  // inclusive clip with 2 added at right and bottom: a clip of 0 to 99 becomes 0 to 101.
  TRect PaintRect{};
  // Copies of the view's position. The parent conversions read these and not the view's fields, so
  // they must be refreshed after a move; TZControl does that in SetBounds and again before
  // painting.
  int Left = 0;
  int Top = 0;
  TColor Color = clBtnFace;
  // The parent window's background painter; without one the buffer is filled with Color.
  std::function<void(TZBitmap& buffer, const TRect& rect)> PaintBackground;

  TZCanvas* GetCanvas() override { return Canvas; }
  TZBitmap* GetBackBuffer() override { return BackBuffer; }
  // Hands out a copy, so a caller may change its rectangle without touching PaintRect.
  void GetPaintRect(TRect& rect) override { rect = PaintRect; }
  void SetTransform(int offsetX, int offsetY, double scaleX, double originX, double scaleY, double originY) override;
  void GetTransform(double& scaleX, double& originX, double& scaleY, double& originY, int& offsetX,
                    int& offsetY) override;
  // With scale 2, origin 10 and offset 5, bitmap 7 gives 2 x 7 + 10 + 5 = 29. Origin and offset
  // are added after scaling and so are measured in view pixels; they do not grow with the zoom.
  double BitmapToControlX(double v) override { return scaleX_ * v + originX_ + offsetX_; }
  double BitmapToControlY(double v) override { return scaleY_ * v + originY_ + offsetY_; }
  double ControlToBitmapX(double v) override;
  double ControlToBitmapY(double v) override;
  // A pure shift without scaling. Left is negative while the view is scrolled: with Left -20,
  // parent pixel 9 is view pixel 29.
  double ParentToControlX(double v) override { return v - Left; }
  double ParentToControlY(double v) override { return v - Top; }
  double ControlToParentX(double v) override { return v + Left; }
  double ControlToParentY(double v) override { return v + Top; }
  // The position is taken off first because Left is in screen pixels; only then can the scale be
  // undone. In the reverse order Left would be treated as bitmap units.
  double ParentToBitmapX(double v) override { return ControlToBitmapX(v - Left); }
  double ParentToBitmapY(double v) override { return ControlToBitmapY(v - Top); }
  // The same sum as BitmapToControlX with Left added: the 29 of that example becomes 9 when Left
  // is -20. The formula is written out in both places, so a change to the mapping has to be made
  // in both.
  double BitmapToParentX(double v) override { return Left + scaleX_ * v + originX_ + offsetX_; }
  double BitmapToParentY(double v) override { return Top + scaleY_ * v + originY_ + offsetY_; }
  void FillBackground(TZBitmap* buffer, const TRect& rect) override;
  void BitmapPixel(double x, double y) override;
  void BitmapMoveTo(double x, double y) override;
  void BitmapLine(double x1, double y1, double x2, double y2) override;
  void BitmapLineTo(double x, double y) override;
  bool BitmapLineDDA(const std::function<bool(int, int, void*)>& proc, void* data, double x1, double y1, double x2,
                     double y2) override;
  void BitmapRectangle(double x1, double y1, double x2, double y2) override;
  // The integer form, for the lens frame: corners are parent pixels already.
  void BitmapRectangle(const TRect& r);
  void BitmapPolyline(const std::vector<TDoublePair>& points, bool closed) override;
  void DrawDataBitmap(TZDataBitMap* map, const TRect* srcRect, double x, double y, double scaleX, double scaleY,
                      TResamplingFilter filter, const TZTransparency* transparency, bool alwaysResample,
                      TResampleCache* cache) override;
  void BitmapArc(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) override;
  void BitmapChord(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) override;
  void BitmapDraw(const TZGraphic& graphic, bool stretch, double x, double y) override;
  void BitmapEllipse(double x1, double y1, double x2, double y2) override;
  void BitmapCircle(bool inPixels, double x, double y, double radius) override;
  void BitmapFillRect(double x1, double y1, double x2, double y2) override;
  void BitmapFloodFill(TColor color, TFillStyle fillStyle, double x, double y) override;
  void BitmapPie(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) override;
  void BitmapPolyBezier(const std::vector<TDoublePair>& points) override;
  void BitmapPolygon(const std::vector<TDoublePair>& points) override;
  void BitmapRoundRect(double x1, double y1, double x2, double y2, double w, double h) override;
  void BitmapStretchDraw(const TZGraphic& graphic, double x1, double y1, double x2, double y2) override;

  // Rounded parent pixels of a bitmap point.
  int PX(double v) { return delphiRound(BitmapToParentX(v)); }
  // Ties go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4. Mixing in another rounding
  // rule could put shapes one pixel apart at such points.
  int PY(double v) { return delphiRound(BitmapToParentY(v)); }

private:
  static int delphiRound(double v);
  std::vector<TPoint> Convert(const std::vector<TDoublePair>& points);

  // The defaults make one bitmap unit equal one view pixel until SetTransform is called. The axes
  // scale independently, and the origin may hold a fraction while the offset is in whole pixels.
  double scaleX_ = 1.0, originX_ = 0.0, scaleY_ = 1.0, originY_ = 0.0;
  int offsetX_ = 0, offsetY_ = 0;
};
