// The scale is painted into a picture once per change; the hair line toggles
// an inversion mask over it, as an XOR drawing would, so that drawing the
// same line twice removes it.
#include "frame/ui/RSRulerBox.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

TRSRulerBox::TRSRulerBox(TRulerDir direction, QWidget* parent) : QWidget(parent) {
  QFont f = font();
  f.setPointSizeF(7);
  setFont(f);
  SetDirection(direction);
}

QSize TRSRulerBox::sizeHint() const { return Horizontal() ? QSize(200, 22) : QSize(22, 200); }

void TRSRulerBox::Refresh() {
  scaleDirty_ = true;
  update();
}

void TRSRulerBox::SetUnits(TRulerUnit units) {
  if (units == units_) return;
  viewPos_ = double(RulerConvertLength(viewPos_, units_, units, logicalDpiX()));
  units_ = units;
  spacing_ = RulerUnitSpacing(units, spacing_, &UnitInCentimetres);
  Refresh();
}

void TRSRulerBox::SetDotPerUnit(double dots) {
  dotPerUnit_ = dots;
  Refresh();
}

void TRSRulerBox::AdjustTicks() {
  spacing_ = RulerAdjustTicks(units_, dotPerUnit_, spacing_);
  Refresh();
}

void TRSRulerBox::SetPixelsPerMillimetre(double pixels) {
  // A scale of nothing keeps the last one rather than blanking the ruler.
  if (!(pixels > 0) || !std::isfinite(pixels)) return;
  // A unit is RulerUnitFactor centimetres of ten millimetres.
  SetDotPerUnit(pixels * 10.0 * RulerUnitFactor(units_));
  AdjustTicks();
}

void TRSRulerBox::SetViewPos(double units) {
  viewPos_ = units;
  Refresh();
}

void TRSRulerBox::SetInverted(bool inverted) {
  if (inverted == inverted_) return;
  inverted_ = inverted;
  Refresh();
}

void TRSRulerBox::SetOrgShift(int pixels) {
  if (pixels == orgShift_) return;
  orgShift_ = pixels;
  Refresh();
}

void TRSRulerBox::SetDirection(TRulerDir direction) {
  direction_ = direction;
  // The thickness follows the edge; the picture waits for the next repaint.
  if (Horizontal()) {
    setMinimumWidth(0);
    setMaximumWidth(QWIDGETSIZE_MAX);
    setFixedHeight(22);
  } else {
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    setFixedWidth(22);
  }
}

void TRSRulerBox::SetHairLine(bool on) {
  if (on == hairLine_) return;
  hairLine_ = on;
  Refresh();
}

void TRSRulerBox::SetHairLineStyle(THairLineStyle style) {
  if (style == hairStyle_) return;
  hairStyle_ = style;
  Refresh();
}

void TRSRulerBox::SetHairLinePos(int pixel) {
  DrawHairLine();
  hair_ = pixel;
  DrawHairLine();
  update();
}

int TRSRulerBox::LabelBand() const { return QFontMetrics(font()).height() + 6; }

void TRSRulerBox::DrawHairLine() {
  // Before the scale is painted there is nothing to invert: the paint draws it.
  if (scaleDirty_ || !hairLine_ || hair_ == -1) return;
  const int w = scale_.width(), h = scale_.height();
  TRulerRect r = RulerHairLineRect(direction_, hairStyle_, inverted_, hair_, orgShift_, w, h, LabelBand());
  // A band from the far origin runs right to left: the same pixels either way.
  int l = std::max(0, std::min(r.Left, r.Right)), rr = std::min(w, std::max(r.Left, r.Right));
  int t = std::max(0, std::min(r.Top, r.Bottom)), b = std::min(h, std::max(r.Top, r.Bottom));
  for (int y = t; y < b; ++y)
    for (int x = l; x < rr; ++x) inverted_pixels_[std::size_t(y) * std::size_t(w) + std::size_t(x)] ^= 1;
}

void TRSRulerBox::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) Refresh();
  QWidget::changeEvent(event);
}

void TRSRulerBox::RenderScale() {
  const QSize size = this->size().expandedTo(QSize(1, 1));
  scale_ = QImage(size, QImage::Format_RGB32);
  scale_.fill(palette().window().color());
  inverted_pixels_.assign(std::size_t(size.width()) * std::size_t(size.height()), 0);
  QPainter p(&scale_);
  p.setPen(palette().windowText().color());
  p.setFont(font());
  const bool horizontal = Horizontal();
  const int length = horizontal ? size.width() : size.height();
  const int thick = horizontal ? size.height() : size.width();
  const QFontMetrics fm(font());
  for (const auto& t : RulerTicks(dotPerUnit_, viewPos_, length, inverted_, spacing_)) {
    const int at = int(std::lround(t.Position));
    const int tick = t.Level == 0 ? 7 : 4;
    // Ticks stand on the edge that faces the picture, labels beyond them.
    switch (direction_) {
      case TRulerDir::rdTop: p.drawLine(at, thick - tick, at, thick - 1); break;
      case TRulerDir::rdBottom: p.drawLine(at, 0, at, tick - 1); break;
      case TRulerDir::rdLeft: p.drawLine(thick - tick, at, thick - 1, at); break;
      case TRulerDir::rdRight: p.drawLine(0, at, tick - 1, at); break;
    }
    if (t.Level != 0) continue;
    const QString label = QString::number(t.Value, 'g', 6);
    switch (direction_) {
      case TRulerDir::rdTop: p.drawText(at + 2, thick - 8 - fm.descent(), label); break;
      case TRulerDir::rdBottom: p.drawText(at + 2, 8 + fm.ascent(), label); break;
      case TRulerDir::rdLeft:  // turned 90 degrees, read upwards
        p.save();
        p.translate(thick - 8 - fm.descent(), at - 2);
        p.rotate(-90);
        p.drawText(0, 0, label);
        p.restore();
        break;
      case TRulerDir::rdRight:  // turned 270 degrees, read downwards
        p.save();
        p.translate(8 + fm.descent(), at + 2);
        p.rotate(90);
        p.drawText(0, 0, label);
        p.restore();
        break;
    }
  }
  p.end();
  scaleDirty_ = false;
  DrawHairLine();
}

void TRSRulerBox::paintEvent(QPaintEvent*) {
  if (scaleDirty_ || scale_.size() != size().expandedTo(QSize(1, 1))) RenderScale();
  QImage shown = scale_;
  const int w = shown.width();
  for (int y = 0; y < shown.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(shown.scanLine(y));
    const unsigned char* mask = inverted_pixels_.data() + std::size_t(y) * std::size_t(w);
    for (int x = 0; x < w; ++x)
      if (mask[x]) line[x] ^= 0x00FFFFFFu;
  }
  QPainter(this).drawImage(0, 0, shown);
}
