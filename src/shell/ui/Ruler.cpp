// Paints the ticks of RulerTicks along the widget's length, labels at the
// long ones, and the hair line over them in red.
#include "shell/ui/Ruler.h"

#include <QPainter>
#include <cmath>

TRuler::TRuler(Qt::Orientation orientation, QWidget* parent) : QWidget(parent), orientation_(orientation) {
  if (orientation_ == Qt::Horizontal) setFixedHeight(22);
  else setFixedWidth(22);
}

QSize TRuler::sizeHint() const { return orientation_ == Qt::Horizontal ? QSize(200, 22) : QSize(22, 200); }

void TRuler::SetDotPerUnit(double dots) {
  dotPerUnit_ = dots;
  update();
}

void TRuler::SetPixelsPerMillimetre(double pixels) {
  // A scale of nothing keeps the last one rather than blanking the ruler.
  if (!(pixels > 0) || !std::isfinite(pixels)) return;
  // A unit is RulerUnitFactor centimetres of ten millimetres.
  SetDotPerUnit(pixels * 10.0 * RulerUnitFactor(Units));
}

void TRuler::SetViewPos(double units) {
  viewPos_ = units;
  update();
}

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
  for (const auto& t : RulerTicks(dotPerUnit_, viewPos_, length, Inverted)) {
    int at = int(std::lround(t.Position));
    int size = t.Level == 0 ? thick / 2 : t.Level == 1 ? thick / 3 : thick / 5;
    if (horizontal) p.drawLine(at, thick - size, at, thick - 1);
    else p.drawLine(thick - size, at, thick - 1, at);
    if (t.Level != 0) continue;
    QString label = QString::number(t.Value, 'g', 6);
    if (horizontal) p.drawText(at + 2, 9, label);
    else {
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
