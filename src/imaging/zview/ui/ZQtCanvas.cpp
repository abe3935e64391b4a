/*
 * Draws lines, shapes, images and text into a 32-bit TZBitmap, in bitmap coordinates with the top
 * row first. Thin lines and single pixels are written by Plot straight into the rows; wider lines
 * and shapes go through Paint, which sets up a QPainter from Pen and Brush. For a bottom-up
 * buffer, Paint works on an upright copy of the area and writes it back. Images and text meet in
 * DrawImageAt. image_ refers to the bitmap's own memory, so the bitmap must outlive the canvas and
 * keep its buffer.
 */
#include "imaging/zview/ui/ZQtCanvas.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstring>

#include "imaging/ZBitmap.h"

// Red sits in the low byte: 0x0000FF gives QColor(255, 0, 0). The top byte is ignored.
QColor QColorOf(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// The result owns its pixels and does not depend on g afterwards. An empty graphic gives a null
// image, which DrawImageAt skips.
QImage GraphicToQImage(const TZGraphic& g) {
  if (g.Empty()) return {};
  QImage image(g.Width, g.Height, QImage::Format_ARGB32);
  for (int y = 0; y < g.Height; ++y)
    std::memcpy(image.scanLine(y), g.Pixels.data() + static_cast<std::size_t>(y) * g.Width,
                static_cast<std::size_t>(g.Width) * 4);
  return image;
}

namespace {

// Swaps red and blue to match the bitmap's 32-bit pixels: 0x0000FF becomes 0xFF0000.
inline std::uint32_t BgrOf(TColor c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

}  // namespace

TZQtCanvas::TZQtCanvas(TZBitmap& bitmap) : bitmap_(bitmap) {
  // With any other bitmap image_ stays null, and the drawing methods test for that before they
  // touch pixels.
  if (!bitmap.Allocated() || bitmap.PixelFormat() != pf32bit || bitmap.Height() == 0) return;
  int h = bitmap.Height();
  // The image covers the rows in storage order; a bottom-up buffer is drawn through a flip.
  flipped_ = !bitmap.IsTopDown();
  // QImage needs the lowest address, which in a bottom-up buffer belongs to the last row. Seen
  // through image_ the picture is then upside down, so Paint does not draw on it in that case.
  uchar* base = flipped_ ? bitmap.Rows()[static_cast<std::size_t>(h - 1)] : bitmap.Rows()[0];
  image_ = QImage(base, bitmap.Width(), h, static_cast<qsizetype>(bitmap.RowBytes()), QImage::Format_RGB32);
}

// bounds must cover everything fn draws, apart from the pen's width, which is added here. In a
// bottom-up bitmap anything outside is lost, as only this area is copied back.
void TZQtCanvas::Paint(QRect bounds, bool withPen, bool withBrush, const std::function<void(QPainter&)>& fn) {
  if (image_.isNull()) return;
  int grow = std::max(Pen.Width, 1) + 1;
  // Normalized because a line may run backwards. With a pen 3 wide, a 10 by 10 area at (20, 20)
  // grows by 4 to 18 by 18 at (16, 16).
  bounds = bounds.normalized().adjusted(-grow, -grow, grow, grow) & QRect(0, 0, bitmap_.Width(), bitmap_.Height());
  if (bounds.isEmpty()) return;
  if (!flipped_) {
    QPainter p(&image_);
    Setup(p, withPen, withBrush);
    fn(p);
    return;
  }
  QImage area(bounds.size(), QImage::Format_RGB32);
  std::size_t bytes = static_cast<std::size_t>(bounds.width()) * 4;
  // The existing pixels are fetched first, since the pen modes combine with them and fn may leave
  // some unpainted.
  for (int y = 0; y < bounds.height(); ++y)
    std::memcpy(area.scanLine(y), bitmap_.Rows()[static_cast<std::size_t>(bounds.top() + y)] + bounds.left() * 4, bytes);
  {
    QPainter p(&area);
    // The shift lets fn use bitmap coordinates in both branches.
    p.translate(-bounds.left(), -bounds.top());
    Setup(p, withPen, withBrush);
    fn(p);
  }
  // Runs after the block above has ended the painter, so the drawing is complete.
  for (int y = 0; y < bounds.height(); ++y)
    std::memcpy(bitmap_.Rows()[static_cast<std::size_t>(bounds.top() + y)] + bounds.left() * 4, area.constScanLine(y), bytes);
}

void TZQtCanvas::Setup(QPainter& p, bool withPen, bool withBrush) {
  p.setRenderHint(QPainter::Antialiasing, false);
  if (withPen && Pen.Style != psClear) {
    QPen pen(QColorOf(Pen.Color));
    pen.setWidth(std::max(Pen.Width, 1));
    pen.setCosmetic(Pen.Width <= 1);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    switch (Pen.Style) {
      case psDash: pen.setStyle(Qt::DashLine); break;
      case psDot: pen.setStyle(Qt::DotLine); break;
      case psDashDot: pen.setStyle(Qt::DashDotLine); break;
      case psDashDotDot: pen.setStyle(Qt::DashDotDotLine); break;
      default: break;
    }
    p.setPen(pen);
  } else {
    p.setPen(Qt::NoPen);
  }
  if (withBrush && Brush.Style == bsSolid) p.setBrush(QColorOf(Brush.Color));
  else p.setBrush(Qt::NoBrush);
  // The mode acts on the whole painter, brush fills included; callers that must ignore it set
  // SourceOver themselves.
  switch (Pen.Mode) {
    case pmXor: p.setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
    case pmNot: p.setCompositionMode(QPainter::RasterOp_NotDestination); break;
    case pmNotXor: p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination); break;
    default: break;
  }
}

// Chooses between drawing cell by cell and QPainter. A clear pen may count as thin too; ThinLine
// tests for it itself.
bool TZQtCanvas::ThinPen() const { return Pen.Width <= 1 && Pen.Style != psInsideFrame; }

// Goes through Rows, so either row order works without a flip. Points outside the bitmap are
// dropped, which is the only clipping thin lines get.
void TZQtCanvas::Plot(int x, int y, std::uint32_t bgr) {
  if (image_.isNull() || x < 0 || y < 0 || x >= bitmap_.Width() || y >= bitmap_.Height()) return;
  std::uint8_t* p = bitmap_.Rows()[static_cast<std::size_t>(y)] + static_cast<std::ptrdiff_t>(x) * 4;
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  switch (Pen.Mode) {
    case pmXor: v ^= bgr; break;
    case pmNot: v = ~v; break;
    case pmNotXor: v = ~(v ^ bgr); break;
    default: v = bgr; break;
  }
  // Inverting turns a top byte of 0xFF into 0, so it is set again after every mode.
  v |= 0xFF000000u;
  std::memcpy(p, &v, 4);
}

// The pattern alternates drawn and skipped lengths, and an empty one means a solid line.
// styleStep_ is not reset here, so the dashes of a rectangle run on around its corners.
void TZQtCanvas::ThinLine(int x1, int y1, int x2, int y2) {
  if (Pen.Style == psClear) return;
  std::vector<int> pattern = PenStylePattern(Pen.Style);
  int period = 0;
  for (int n : pattern) period += n;
  std::uint32_t bgr = BgrOf(Pen.Color);
  LineDDA(x1, y1, x2, y2, [&](int x, int y) {
    bool on = true;
    if (period > 0) {
      // With a pattern of 3 and 1, step 7 gives s = 3; the first length is used up, s becomes 0
      // and falls into the second, so the cell is skipped.
      int s = styleStep_ % period;
      for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (s < pattern[i]) {
          on = i % 2 == 0;
          break;
        }
        s -= pattern[i];
      }
      ++styleStep_;
    }
    if (on) Plot(x, y, bgr);
    return true;
  });
}

void TZQtCanvas::LineTo(int x, int y) {
  if (image_.isNull()) return;
  if (ThinPen()) {
    ThinLine(PenPos.X, PenPos.Y, x, y);
  } else if (Pen.Style != psClear) {
    QPoint a(PenPos.X, PenPos.Y), b(x, y);
    Paint(QRect(a, b), true, false, [&](QPainter& p) { p.drawLine(a, b); });
  }
  // The pen moves even when it is clear and nothing was drawn.
  MoveTo(x, y);
}

void TZQtCanvas::Pixel(int x, int y, TColor color) {
  TPenMode mode = Pen.Mode;
  // Plot combines by Pen.Mode, but a single pixel must get exactly this colour, so the mode is
  // switched for the call and put back.
  Pen.Mode = pmCopy;
  Plot(x, y, BgrOf(color));
  Pen.Mode = mode;
}

void TZQtCanvas::Polyline(const std::vector<TPoint>& points) {
  if (points.empty()) return;
  TPoint keep = PenPos;
  styleStep_ = 0;
  MoveTo(points[0].X, points[0].Y);
  for (std::size_t i = 1; i < points.size(); ++i) LineTo(points[i].X, points[i].Y);
  PenPos = keep;  // Polyline does not move the pen
}

void TZQtCanvas::Polygon(const std::vector<TPoint>& points) {
  if (image_.isNull() || points.size() < 2) return;
  QPolygon poly;
  for (const TPoint& p : points) poly << QPoint(p.X, p.Y);
  // The outline is closed by Qt. With the odd-even rule, areas that the polygon covers twice stay
  // unfilled.
  Paint(poly.boundingRect(), true, true, [&](QPainter& p) { p.drawPolygon(poly, Qt::OddEvenFill); });
}

void TZQtCanvas::PolyBezier(const std::vector<TPoint>& points) {
  if (image_.isNull() || points.size() < 4) return;
  QPainterPath path(QPointF(points[0].X, points[0].Y));
  // The first point is the start, and each further three are two control points and an end. Seven
  // points give two curves; with six, the last two are left out.
  for (std::size_t i = 1; i + 2 < points.size(); i += 3)
    path.cubicTo(points[i].X, points[i].Y, points[i + 1].X, points[i + 1].Y, points[i + 2].X, points[i + 2].Y);
  Paint(path.boundingRect().toAlignedRect(), true, false, [&](QPainter& p) { p.drawPath(path); });
}

// The corners may come in any order, and the right and bottom edges are exclusive: from 0 to 10
// the outline covers cells 0 to 9. The fill comes first so that the outline lies on top.
void TZQtCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  if (image_.isNull()) return;
  int l = std::min(x1, x2), r = std::max(x1, x2), t = std::min(y1, y2), b = std::max(y1, y2);
  if (r - l < 1 || b - t < 1) return;
  bool pen = Pen.Style != psClear;
  if (Brush.Style == bsSolid) {
    // Without a pen the filled area is one pixel smaller, as the outline would have covered it.
    int w = r - l - (pen ? 0 : 1), h = b - t - (pen ? 0 : 1);
    QRect area(l, t, w, h);
    if (w > 0 && h > 0) Paint(area, false, true, [&](QPainter& p) { p.fillRect(area, QColorOf(Brush.Color)); });
  }
  if (!pen) return;
  if (ThinPen()) {
    // Each edge ends on the cell where the next one starts, and the pattern begins afresh at the
    // upper left corner.
    styleStep_ = 0;
    ThinLine(l, t, r - 1, t);
    ThinLine(r - 1, t, r - 1, b - 1);
    ThinLine(r - 1, b - 1, l, b - 1);
    ThinLine(l, b - 1, l, t);
    if (r - l == 1 && b - t == 1) Plot(l, t, BgrOf(Pen.Color));  // one cell: no edge reaches it
    return;
  }
  // Moves the outline inwards so that a wide pen stays within the rectangle. For 0 to 10 and a pen
  // of 3, inset is 1 and the box runs from 1 to 8; one more cell on either side gives 0 to 9.
  int inset = Pen.Width / 2;
  QRect box(l + inset, t + inset, r - l - 1 - 2 * inset, b - t - 1 - 2 * inset);
  Paint(box, true, false, [&](QPainter& p) { p.drawRect(box); });
}

void TZQtCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  if (image_.isNull()) return;
  int l = std::min(x1, x2), r = std::max(x1, x2), t = std::min(y1, y2), b = std::max(y1, y2);
  if (r - l < 1 || b - t < 1) return;
  // Qt's outline reaches one pixel beyond the box's width and height, so the box is made one
  // smaller.
  QRect box(l, t, r - l - 1, b - t - 1);
  Paint(box, true, true, [&](QPainter& p) { p.drawEllipse(box); });
}

void TZQtCanvas::RoundRect(int x1, int y1, int x2, int y2, int w, int h) {
  if (image_.isNull()) return;
  int l = std::min(x1, x2), r = std::max(x1, x2), t = std::min(y1, y2), b = std::max(y1, y2);
  if (r - l < 1 || b - t < 1) return;
  QRect box(l, t, r - l - 1, b - t - 1);
  // w and h are full diameters of the corner ellipse while Qt takes radii, hence the halves.
  Paint(box, true, true, [&](QPainter& p) { p.drawRoundedRect(box, w / 2.0, h / 2.0, Qt::AbsoluteSize); });
}

// The first two points span the ellipse; the other two only give directions from its centre and
// need not lie on the curve.
void TZQtCanvas::ArcShape(TArcKind kind, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  if (image_.isNull()) return;
  int l = std::min(x1, x2), r = std::max(x1, x2), t = std::min(y1, y2), b = std::max(y1, y2);
  if (r - l < 1 || b - t < 1) return;
  double cx = (l + r) / 2.0, cy = (t + b) / 2.0;
  // Angles on the screen, counter-clockwise from three o'clock.
  double a0 = std::atan2(cy - y3, x3 - cx) * 180.0 / M_PI, a1 = std::atan2(cy - y4, x4 - cx) * 180.0 / M_PI;
  // Made positive so that the arc runs counter-clockwise: from 0 to 90 degrees it spans 90, from
  // 90 to 0 it spans 270. Equal directions give the full 360.
  double span = a1 - a0;
  while (span <= 0) span += 360.0;
  // Qt counts in sixteenths of a degree, so 90 degrees become 1440.
  int start = static_cast<int>(std::lround(a0 * 16)), len = static_cast<int>(std::lround(span * 16));
  QRect box(l, t, r - l - 1, b - t - 1);
  // An open arc has no area, so only the chord and the pie get the brush.
  Paint(box, true, kind != akArc, [&](QPainter& p) {
    if (kind == akArc) p.drawArc(box, start, len);
    else if (kind == akChord) p.drawChord(box, start, len);
    else p.drawPie(box, start, len);
  });
}

void TZQtCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  ArcShape(akArc, x1, y1, x2, y2, x3, y3, x4, y4);
}
void TZQtCanvas::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  ArcShape(akChord, x1, y1, x2, y2, x3, y3, x4, y4);
}
void TZQtCanvas::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  ArcShape(akPie, x1, y1, x2, y2, x3, y3, x4, y4);
}

void TZQtCanvas::FillRect(const TRect& r) {
  if (image_.isNull() || Brush.Style == bsClear || r.Right <= r.Left || r.Bottom <= r.Top) return;
  QRect area(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
  Paint(area, false, true, [&](QPainter& p) {
    // Setup has applied the pen's mode, which must not affect a plain fill.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.fillRect(area, QColorOf(Brush.Color));
  });
}

void TZQtCanvas::FloodFill(int x, int y, TColor color, TFillStyle style) {
  // Works on the bitmap itself, without Paint. color and style are passed on to steer the fill,
  // while the colour painted is the brush's.
  if (!image_.isNull() && Brush.Style == bsSolid) FloodFillBitmap(bitmap_, x, y, color, style, Brush.Color);
}

// Scales the image to the target and blends it by its alpha, whatever the pen's mode. An empty or
// reversed target draws nothing.
void TZQtCanvas::DrawImageAt(const QRect& target, const QImage& image) {
  if (image_.isNull() || image.isNull() || target.isEmpty()) return;
  Paint(target, false, false, [&](QPainter& p) {
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawImage(target, image);
  });
}

void TZQtCanvas::Draw(int x, int y, const TZGraphic& g) { DrawImageAt(QRect(x, y, g.Width, g.Height), GraphicToQImage(g)); }

void TZQtCanvas::StretchDraw(const TRect& r, const TZGraphic& g) {
  DrawImageAt(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top), GraphicToQImage(g));
}

// The text is first drawn into an image of its own and then placed like any picture, so it also
// ignores the pen's mode.
void TZQtCanvas::TextOut(int x, int y, const std::string& text) {
  if (image_.isNull() || text.empty()) return;
  QFont font(QString::fromStdString(Font.Name));
  font.setPointSize(std::max(Font.Size, 1));
  font.setBold(Font.Bold);
  QFontMetrics m(font);
  QString s = QString::fromUtf8(text.c_str());
  // At least one pixel each way, as a QImage without size would be null and could not be painted
  // on.
  QImage label(std::max(m.horizontalAdvance(s), 1), std::max(m.height(), 1), QImage::Format_ARGB32);
  // An opaque brush paints the text's background, as TextOut does.
  label.fill(Brush.Style == bsSolid ? QColorOf(Brush.Color) : QColor(0, 0, 0, 0));
  {
    QPainter p(&label);
    p.setFont(font);
    p.setPen(QColorOf(Font.Color));
    p.drawText(0, m.ascent(), s);
  }
  DrawImageAt(QRect(x, y, label.width(), label.height()), label);
  // The pen ends up behind the text, so a following LineTo starts there.
  MoveTo(x + label.width(), y);
}
