// The canvas of a view's back buffer on Qt: one-pixel lines, pixels and flood
// fills are set directly in the buffer (so that a line leaves out its end
// point and dotted pens run their fixed patterns), everything else goes
// through QPainter with its rectangle given as Left..Right - 1.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <functional>

#include "imaging/zview/ZCanvas.h"

class QPainter;
class TZBitmap;

QColor QColorOf(TColor color);
// A graphic as an ARGB image (a copy).
QImage GraphicToQImage(const TZGraphic& graphic);

class TZQtCanvas : public TZCanvas {
public:
  // bitmap: a 32-bit bitmap, top-down or bottom-up; it must outlive the canvas.
  explicit TZQtCanvas(TZBitmap& bitmap);

  void LineTo(int x, int y) override;
  void Pixel(int x, int y, TColor color) override;
  void Polyline(const std::vector<TPoint>& points) override;
  void Polygon(const std::vector<TPoint>& points) override;
  void PolyBezier(const std::vector<TPoint>& points) override;
  void Rectangle(int x1, int y1, int x2, int y2) override;
  void Ellipse(int x1, int y1, int x2, int y2) override;
  void RoundRect(int x1, int y1, int x2, int y2, int w, int h) override;
  void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override;
  void Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override;
  void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override;
  void FillRect(const TRect& rect) override;
  void FloodFill(int x, int y, TColor color, TFillStyle style) override;
  void Draw(int x, int y, const TZGraphic& graphic) override;
  void StretchDraw(const TRect& rect, const TZGraphic& graphic) override;
  void TextOut(int x, int y, const std::string& text) override;

private:
  enum TArcKind { akArc, akChord, akPie };
  void ArcShape(TArcKind kind, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  bool ThinPen() const;
  void Plot(int x, int y, std::uint32_t bgr);
  // A one-pixel styled line, the end point left out; the style runs on.
  void ThinLine(int x1, int y1, int x2, int y2);
  void Setup(QPainter& p, bool withPen, bool withBrush);
  // Runs fn with a painter in buffer pixels over bounds (grown by the pen); a
  // bottom-up buffer is painted through a top-down copy of that area.
  void Paint(QRect bounds, bool withPen, bool withBrush, const std::function<void(QPainter&)>& fn);
  void DrawImageAt(const QRect& target, const QImage& image);

  TZBitmap& bitmap_;
  QImage image_;
  bool flipped_ = false;
  int styleStep_ = 0;
};
