/*
 * Paints a ruler whose tick spacing adapts to the scale. The setters store their value and request
 * a repaint, and paintEvent works out the whole drawing from that stored state, so they can be
 * called in any order. A separate function maps a density factor to a ruler unit.
 */
#include "simulation/ui/SimulationRuler.h"

#include <QPainter>
#include <cmath>

// Fixes just the depth, 22 pixels, and leaves the length to the layout.
TSimulationRuler::TSimulationRuler(Qt::Orientation orientation, QWidget* parent) : QWidget(parent), orientation_(orientation) {
  if (orientation_ == Qt::Horizontal) setFixedHeight(sizeHint().height());
  else setFixedWidth(sizeHint().width());
}

QSize TSimulationRuler::sizeHint() const { return orientation_ == Qt::Horizontal ? QSize(100, 22) : QSize(22, 100); }

void TSimulationRuler::SetUnit(TSimulationRulerUnit unit) {
  unit_ = unit;
  update();
}

void TSimulationRuler::SetScale(double pixelsPerMm) {
  // Zero, negative and non-finite scales are ignored: paintEvent divides by the scale and doubles
  // the tick step until it spans 3 pixels, which would never end at zero.
  if (pixelsPerMm > 0 && std::isfinite(pixelsPerMm)) scale_ = pixelsPerMm;
  update();
}

void TSimulationRuler::SetReversed(bool reversed) {
  reversed_ = reversed;
  update();
}

void TSimulationRuler::SetHairLine(int position) {
  // Pointer moves that stay on the same pixel cost no repaint.
  if (position == hairLine_) return;
  hairLine_ = position;
  update();
}

void TSimulationRuler::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  p.setPen(palette().windowText().color());
  const bool horizontal = orientation_ == Qt::Horizontal;
  const int length = horizontal ? width() : height();
  const int depth = horizontal ? height() : width();
  // Minor tick, and how many minor ticks make a labelled one.
  double minorMm = 1, labelEvery = 10, labelValue = 1;
  switch (unit_) {
    case TSimulationRulerUnit::Milli: minorMm = 1, labelEvery = 10, labelValue = 10; break;
    case TSimulationRulerUnit::Centi: minorMm = 1, labelEvery = 10, labelValue = 1; break;
    case TSimulationRulerUnit::Inch: minorMm = 25.4 / 8, labelEvery = 8, labelValue = 1; break;
  }
  // Ticks no closer than 3 pixels.
  while (minorMm * scale_ < 3) minorMm *= 2, labelEvery /= 2, labelEvery = std::max(labelEvery, 1.0);
  QFont f = font();
  f.setPointSizeF(std::max(6.0, f.pointSizeF() - 2));
  p.setFont(f);
  const int ticks = int(length / (minorMm * scale_)) + 1;
  for (int i = 0; i <= ticks; ++i) {
    const int along = int(std::lround(i * minorMm * scale_));
    // Mirrors the tick: on a ruler 300 pixels long the zero tick lands on pixel 299.
    const int pos = reversed_ ? length - 1 - along : along;
    // Thinning can leave a fractional labelEvery. In centimetres at 0.5 pixels per millimetre the
    // step grows to 8 mm and labelEvery falls to 1.25, so tick 5 is labelled 5 / 1.25 = 4, which
    // is 40 mm.
    const bool label = std::fmod(i, labelEvery) == 0;
    const int tick = label ? depth / 2 : depth / 4;
    if (horizontal) p.drawLine(pos, depth - tick, pos, depth - 1);
    else p.drawLine(depth - tick, pos, depth - 1, pos);
    if (label && i > 0) {
      const QString text = QString::number(i / labelEvery * labelValue);
      if (horizontal) p.drawText(pos + 2, depth / 2, text);
      else p.drawText(1, pos - 2, text);
    }
  }
  // The hair line is a raw pixel position and is not mirrored on a reversed ruler.
  if (hairLine_ >= 0) {
    p.setPen(Qt::red);
    if (horizontal) p.drawLine(hairLine_, 0, hairLine_, depth);
    else p.drawLine(0, hairLine_, depth, hairLine_);
  }
}

// Compares exactly, so a factor that is merely close is refused; unit is then left untouched.
bool SimulationRulerUnitOf(double factor, TSimulationRulerUnit& unit) {
  if (factor == 1) unit = TSimulationRulerUnit::Centi;
  else if (factor == 0.1) unit = TSimulationRulerUnit::Milli;
  else if (factor == 2.54) unit = TSimulationRulerUnit::Inch;
  else return false;
  return true;
}
