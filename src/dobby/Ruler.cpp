// Ticks at 1, 2, 5 times a power of ten units, whichever keeps the labels
// readable; the ruler paints them from the start edge or, inverted, from
// the far edge.
#include "dobby/Ruler.h"

#include <QPainter>
#include <cmath>

double RulerUnitFactor(TRulerUnits units) {
  switch (units) {
    case TRulerUnits::Millimetres: return 0.1;
    case TRulerUnits::Inches: return 2.54;
    default: return 1.0;
  }
}

// The factor is compared with a tolerance because 0.1 and 2.54 have no exact binary form, so a
// long double narrowed to double may differ in its last digits.
TRulerUnits RulerUnitsOfDensityFactor(long double factor) {
  if (std::fabs(double(factor) - 0.1) < 1e-6) return TRulerUnits::Millimetres;
  if (std::fabs(double(factor) - 2.54) < 1e-6) return TRulerUnits::Inches;
  return TRulerUnits::Centimetres;
}

std::vector<TRulerTick> RulerTicks(double dotPerUnit, double viewPos, int length, bool inverted) {
  std::vector<TRulerTick> ticks;
  // Written as a negated test so that a NaN density is refused along with zero and negative ones;
  // the logarithm below needs a positive, finite argument.
  if (!(dotPerUnit > 0) || !std::isfinite(dotPerUnit) || !std::isfinite(viewPos) || length <= 0) return ticks;
  // Label step: the smallest 1/2/5 x 10^n units at least 40 pixels long.
  double step = std::pow(10.0, std::floor(std::log10(40.0 / dotPerUnit)));
  // At 10 pixels a unit, 40 / 10 = 4 gives a starting power of 1; 10 and 20 pixels are too close,
  // so the factor 5 wins and labels stand 5 units (50 pixels) apart, with small ticks every 0.5.
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (step * m * dotPerUnit >= 40.0) {
      step *= m;
      break;
    }
  const double minor = step / 10.0;
  const double endValue = viewPos + length / dotPerUnit;
  // Ticks are counted by whole number and multiplied out, so rounding errors do not add up along
  // the ruler and the level follows from the index: with a small step of 0.5, index 5 is the half
  // tick at 2.5 and index 10 the label at 5.
  long long first = (long long)std::floor(viewPos / minor);
  long long last = (long long)std::ceil(endValue / minor);
  if (last - first > 100000) return ticks;
  for (long long i = first; i <= last; ++i) {
    double value = double(i) * minor;
    double pos = (value - viewPos) * dotPerUnit;
    // Rounding outwards can give a tick just off the ruler: from 0.3 with a small step of 0.5 at
    // 10 pixels a unit, index 0 falls at -3 and is left out.
    if (pos < 0 || pos > length) continue;
    int level = i % 10 == 0 ? 0 : i % 5 == 0 ? 1 : 2;
    if (level == 2 && minor * dotPerUnit < 3) continue;
    // Inversion mirrors the position alone; the value stays, so on a 200 pixel ruler a tick at 30
    // moves to 170 with the same label.
    ticks.push_back({inverted ? length - pos : pos, level, value});
  }
  return ticks;
}

TRuler::TRuler(Qt::Orientation orientation, QWidget* parent) : QWidget(parent), orientation_(orientation) {
  if (orientation_ == Qt::Horizontal) setFixedHeight(22);
  else setFixedWidth(22);
}

QSize TRuler::sizeHint() const { return orientation_ == Qt::Horizontal ? QSize(200, 22) : QSize(22, 200); }

void TRuler::SetDotPerUnit(double dots) {
  dotPerUnit_ = dots;
  update();
}

void TRuler::SetViewPos(double units) {
  viewPos_ = units;
  update();
}

// The position is stored even while the hair line is switched off, so it is right once HairLine is
// set; a repaint is asked for only when the line shows.
void TRuler::SetHairLinePos(int pixel) {
  if (pixel == hair_) return;
  hair_ = pixel;
  if (HairLine) update();
}

void TRuler::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  const bool horizontal = orientation_ == Qt::Horizontal;
  const int length = horizontal ? width() : height();
  const int thick = horizontal ? height() : width();
  p.setPen(palette().windowText().color());
  QFont f = font();
  f.setPointSizeF(7);
  p.setFont(f);
  // The layout is worked out afresh at each paint from the current fields. Inverted and HairLine
  // are plain members, so changing one asks for no repaint by itself.
  for (const auto& t : RulerTicks(dotPerUnit_, viewPos_, length, Inverted)) {
    int at = int(std::lround(t.Position));
    // Ticks grow inwards from the far edge of the strip; at the fixed thickness of 22 they are 11,
    // 7 and 4 pixels long.
    int size = t.Level == 0 ? thick / 2 : t.Level == 1 ? thick / 3 : thick / 5;
    if (horizontal) p.drawLine(at, thick - size, at, thick - 1);
    else p.drawLine(thick - size, at, thick - 1, at);
    if (t.Level != 0) continue;
    QString label = QString::number(t.Value, 'g', 6);
    if (horizontal) p.drawText(at + 2, 9, label);
    else {
      // The painter is moved to the tick and turned so that the label reads upwards; without the
      // restore the next tick would be drawn in the turned coordinates.
      p.save();
      p.translate(9, at - 2);
      p.rotate(-90);
      p.drawText(0, 0, label);
      p.restore();
    }
  }
  if (HairLine && hair_ >= 0) {
    p.setPen(Qt::red);
    if (horizontal) p.drawLine(hair_, 0, hair_, thick);
    else p.drawLine(0, hair_, thick, hair_);
  }
}
