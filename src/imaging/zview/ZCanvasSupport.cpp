/*
 * Lets drawing code work in bitmap coordinates: each primitive converts its points to device
 * pixels with PX and PY and hands them to Canvas. SetTransform has to supply the scale, origin and
 * offset of the view before anything is drawn, since the conversions in both directions depend on
 * them. Canvas primitives do nothing while Canvas is null. Rasters and the background bypass
 * Canvas and go straight into BackBuffer.
 */
#include "imaging/zview/ZCanvasSupport.h"

#include <cmath>

#include "imaging/RectClip.h"
#include "imaging/ZBitmap.h"
#include "imaging/ZDataBitMap.h"
#include "platform/DelphiMath.h"

int TZCanvasSupport::delphiRound(double v) { return delphi::RoundInt(v); }

void TZCanvasSupport::SetTransform(int offsetX, int offsetY, double scaleX, double originX, double scaleY,
                                   double originY) {
  offsetX_ = offsetX;
  offsetY_ = offsetY;
  scaleX_ = scaleX;
  originX_ = originX;
  scaleY_ = scaleY;
  originY_ = originY;
}

// The order differs from SetTransform: the offsets come last here and first there.
void TZCanvasSupport::GetTransform(double& scaleX, double& originX, double& scaleY, double& originY, int& offsetX,
                                   int& offsetY) {
  scaleX = scaleX_;
  originX = originX_;
  scaleY = scaleY_;
  originY = originY_;
  offsetX = offsetX_;
  offsetY = offsetY_;
}

// A scale of 0 would give infinities; such a view shows nothing anyway.
double TZCanvasSupport::ControlToBitmapX(double v) { return delphi::SafeDivide(v - originX_ - offsetX_, scaleX_); }
// Origin and offset are in device pixels and come off before the division: with scale 4, origin 10
// and offset 20, pixel 50 gives (50 - 10 - 20) / 4 = 5.
double TZCanvasSupport::ControlToBitmapY(double v) { return delphi::SafeDivide(v - originY_ - offsetY_, scaleY_); }

void TZCanvasSupport::FillBackground(TZBitmap* buffer, const TRect& rect) {
  // A buffer passed in takes precedence over the view's own BackBuffer.
  TZBitmap* b = buffer ? buffer : BackBuffer;
  if (!b || !b->Allocated()) return;
  // A PaintBackground handler replaces the plain fill entirely and is the only user of rect; the
  // plain fill covers the whole buffer.
  if (PaintBackground) {
    PaintBackground(*b, rect);
    return;
  }
  if (b->PixelFormat() != pf32bit) return;
  // Color holds red in its low byte while the buffer stores blue first, so the two are swapped;
  // the reserved byte becomes 0.
  std::uint32_t bgr = ((Color & 0xFF) << 16) | (Color & 0xFF00) | ((Color >> 16) & 0xFF);
  for (int y = 0; y < b->Height(); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(b->Rows()[static_cast<std::size_t>(y)]);
    std::fill_n(row, b->Width(), bgr);
  }
}

// Keeps the order and number of points; each is rounded to a pixel on its own.
std::vector<TPoint> TZCanvasSupport::Convert(const std::vector<TDoublePair>& points) {
  std::vector<TPoint> out;
  out.reserve(points.size());
  for (const auto& [x, y] : points) out.push_back({PX(x), PY(y)});
  return out;
}

void TZCanvasSupport::BitmapPixel(double x, double y) {
  if (Canvas) Canvas->Pixel(PX(x), PY(y), Canvas->Pen.Color);
}

void TZCanvasSupport::BitmapMoveTo(double x, double y) {
  if (Canvas) Canvas->MoveTo(PX(x), PY(y));
}

// The end point is left out, as LineTo does, but PenPos moves there, so a following BitmapLineTo
// continues without a gap.
void TZCanvasSupport::BitmapLine(double x1, double y1, double x2, double y2) {
  BitmapMoveTo(x1, y1);
  BitmapLineTo(x2, y2);
}

void TZCanvasSupport::BitmapLineTo(double x, double y) {
  if (Canvas) Canvas->LineTo(PX(x), PY(y));
}

// Needs no Canvas, as nothing is drawn here: proc receives device pixels, not bitmap cells, and
// data is passed through untouched. An empty proc gives false, the same result as a walk that proc
// stopped.
bool TZCanvasSupport::BitmapLineDDA(const std::function<bool(int, int, void*)>& proc, void* data, double x1,
                                    double y1, double x2, double y2) {
  if (!proc) return false;
  return LineDDA(PX(x1), PY(y1), PX(x2), PY(y2), [&](int x, int y) { return proc(x, y, data); });
}

void TZCanvasSupport::BitmapRectangle(double x1, double y1, double x2, double y2) {
  // The cells x1..x2, y1..y2 inclusive.
  if (Canvas) Canvas->Rectangle(PX(x1), PY(y1), PX(x2) + 1, PY(y2) + 1);
}

// Unlike the overload above, this one takes device pixels as they are, with Right and Bottom left
// out.
void TZCanvasSupport::BitmapRectangle(const TRect& r) {
  if (Canvas) Canvas->Rectangle(r.Left, r.Top, r.Right, r.Bottom);
}

void TZCanvasSupport::BitmapPolyline(const std::vector<TDoublePair>& points, bool closed) {
  if (!Canvas || points.empty()) return;
  std::vector<TPoint> p = Convert(points);
  // The first point is repeated to close the outline; the check for an empty list above makes
  // front() valid.
  if (closed) p.push_back(p.front());
  Canvas->Polyline(p);
}

void TZCanvasSupport::DrawDataBitmap(TZDataBitMap* map, const TRect* srcRect, double x, double y, double scaleX,
                                     double scaleY, TResamplingFilter filter, const TZTransparency* transparency,
                                     bool alwaysResample, TResampleCache* cache) {
  if (!BackBuffer || !BackBuffer->Allocated() || !map || !map->Allocated()) return;
  // The source rectangle is inclusive, hence the last column and row for the whole raster.
  TRect r = srcRect ? *srcRect : TRect{0, 0, map->LastColumn(), map->LastRow()};
  if (!ClipRectToDataBitmap(*map, r)) return;
  // A scale below -10000 stands for the view's own scale. One such value is enough to replace
  // both, so a caller cannot keep its own scale for a single axis.
  if (scaleX < -10000 || scaleY < -10000) {
    scaleX = scaleX_;
    scaleY = scaleY_;
  }
  // The raster's pixel (0, 0) lands on the parent pixel of (x, y).
  ResampleDataBitmap(map, BackBuffer, -PX(x), -PY(y), cache, alwaysResample, transparency, filter, r, scaleX,
                     scaleY);
}

// The box and the two points that give the rays all go through the same transform, so the angles
// follow unequal scales.
void TZCanvasSupport::BitmapArc(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                                double y4) {
  if (Canvas) Canvas->Arc(PX(x1), PY(y1), PX(x2), PY(y2), PX(x3), PY(y3), PX(x4), PY(y4));
}

void TZCanvasSupport::BitmapChord(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                                  double y4) {
  if (Canvas) Canvas->Chord(PX(x1), PY(y1), PX(x2), PY(y2), PX(x3), PY(y3), PX(x4), PY(y4));
}

void TZCanvasSupport::BitmapPie(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                                double y4) {
  if (Canvas) Canvas->Pie(PX(x1), PY(y1), PX(x2), PY(y2), PX(x3), PY(y3), PX(x4), PY(y4));
}

void TZCanvasSupport::BitmapDraw(const TZGraphic& graphic, bool stretch, double x, double y) {
  if (!Canvas || graphic.Empty()) return;
  // When stretching, the graphic's size counts in bitmap cells and grows with the zoom: one 16
  // wide at x = 10 spans cells 10 to 26. Otherwise only its position is converted.
  if (stretch) BitmapStretchDraw(graphic, x, y, x + graphic.Width, y + graphic.Height);
  else Canvas->Draw(PX(x), PY(y), graphic);
}

void TZCanvasSupport::BitmapEllipse(double x1, double y1, double x2, double y2) {
  // An ellipse covers Left..Right - 1, so the extra pixel brings the converted corner itself
  // inside.
  if (Canvas) Canvas->Ellipse(PX(x1), PY(y1), PX(x2) + 1, PY(y2) + 1);
}

void TZCanvasSupport::BitmapCircle(bool inPixels, double x, double y, double radius) {
  if (!Canvas) return;
  if (!inPixels) {
    // The added 1 centres the circle on the middle of the cell: for x = 10 and radius 3 the box
    // runs from 7 to 14, around 10.5.
    BitmapEllipse(x - radius, y - radius, x + radius + 1, y + radius + 1);
    return;
  }
  // Used to convert the centre, which is read back from PenPos; the pen is therefore left at the
  // centre.
  BitmapMoveTo(x, y);
  int r = delphi::RoundInt(radius);
  TPoint p = Canvas->PenPos;
  // The radius is in device pixels and ignores the zoom. Radius 5 around 100 passes 95 and 106,
  // covering 95..105, evenly on both sides.
  Canvas->Ellipse(p.X - r, p.Y - r, p.X + r + 1, p.Y + r + 1);
}

void TZCanvasSupport::BitmapFillRect(double x1, double y1, double x2, double y2) {
  // No pixel is added, unlike BitmapRectangle: the right and bottom edges stay out, so fills of
  // 0..5 and 5..10 meet without overlapping.
  if (Canvas) Canvas->FillRect({PX(x1), PY(y1), PX(x2), PY(y2)});
}

void TZCanvasSupport::BitmapFloodFill(TColor color, TFillStyle fillStyle, double x, double y) {
  if (Canvas) Canvas->FloodFill(PX(x), PY(y), color, fillStyle);
}

void TZCanvasSupport::BitmapPolyBezier(const std::vector<TDoublePair>& points) {
  if (Canvas && !points.empty()) Canvas->PolyBezier(Convert(points));
}

void TZCanvasSupport::BitmapPolygon(const std::vector<TDoublePair>& points) {
  if (Canvas && !points.empty()) Canvas->Polygon(Convert(points));
}

// The corner sizes w and h are lengths, so they are scaled but take no origin or offset: w = 3 at
// scale 2 gives 6 pixels.
void TZCanvasSupport::BitmapRoundRect(double x1, double y1, double x2, double y2, double w, double h) {
  if (Canvas)
    Canvas->RoundRect(PX(x1), PY(y1), PX(x2), PY(y2), delphi::RoundInt(w * scaleX_), delphi::RoundInt(h * scaleY_));
}

// Right and bottom are left out, so graphics placed edge to edge share no pixels.
void TZCanvasSupport::BitmapStretchDraw(const TZGraphic& graphic, double x1, double y1, double x2, double y2) {
  if (Canvas && !graphic.Empty()) Canvas->StretchDraw({PX(x1), PY(y1), PX(x2), PY(y2)}, graphic);
}
