// The ruler along one edge of a picture (the 2D design, the simulation): a
// scale in centimetres, millimetres or inches with DotPerUnit pixels a unit,
// starting at ViewPos units, read from the other end when inverted, with an
// optional hair line at the pointer. The tick layout is in RulerTicks.
#pragma once

#include <QWidget>

#include "shell/RulerTicks.h"

class TRuler : public QWidget {
  Q_OBJECT
public:
  explicit TRuler(Qt::Orientation orientation, QWidget* parent = nullptr);

  TRulerUnits Units = TRulerUnits::Centimetres;
  bool Inverted = false;
  bool HairLine = false;
  void SetDotPerUnit(double dots);
  double DotPerUnit() const { return dotPerUnit_; }
  // DotPerUnit from screen pixels per millimetre of fabric, in the ruler's units.
  void SetPixelsPerMillimetre(double pixels);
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
