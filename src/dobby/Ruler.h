// The rulers around the 2D design: a scale in centimetres, millimetres or
// inches with DotPerUnit pixels a unit, starting at ViewPos units, read
// from the other end when inverted, with an optional hair line at the
// pointer. The tick layout is worked out in RulerTicks, without a display.
#pragma once

#include <QWidget>
#include <vector>

enum class TRulerUnits { Centimetres, Millimetres, Inches };

// The ruler's unit factor: 1, 0.1 or 2.54 (centimetres a unit).
double RulerUnitFactor(TRulerUnits units);
// The units of a density unit factor: 0.1 millimetres, 2.54 inches, else centimetres.
TRulerUnits RulerUnitsOfDensityFactor(long double factor);

struct TRulerTick {
  double Position;  // pixels from the ruler's start edge
  int Level;        // 0 labelled, 1 half, 2 smallest
  double Value;     // units
};
// Ticks over length pixels; the step grows so that labels stay 40 pixels apart.
std::vector<TRulerTick> RulerTicks(double dotPerUnit, double viewPos, int length, bool inverted);

class TRuler : public QWidget {
  Q_OBJECT
public:
  explicit TRuler(Qt::Orientation orientation, QWidget* parent = nullptr);

  TRulerUnits Units = TRulerUnits::Centimetres;
  bool Inverted = false;
  bool HairLine = false;
  void SetDotPerUnit(double dots);
  double DotPerUnit() const { return dotPerUnit_; }
  void SetViewPos(double units);
  double ViewPos() const { return viewPos_; }
  // Pixel of the hair line along the ruler; below 0 hides it.
  void SetHairLinePos(int pixel);
  int HairLinePos() const { return hair_; }

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;

private:
  Qt::Orientation orientation_;
  double dotPerUnit_ = 10;
  double viewPos_ = 0;
  int hair_ = -1;
};
