// A ruler along one edge of a picture: ticks in centimetres, millimetres or
// inches at a given number of screen pixels per millimetre, counted from the
// left (top) or from the right (bottom), with a hair line that follows the
// pointer.
#pragma once

#include <QWidget>

enum class TSimulationRulerUnit { Milli, Centi, Inch };

class TSimulationRuler : public QWidget {
  Q_OBJECT
public:
  explicit TSimulationRuler(Qt::Orientation orientation, QWidget* parent = nullptr);

  void SetUnit(TSimulationRulerUnit unit);
  TSimulationRulerUnit Unit() const { return unit_; }
  // Screen pixels per millimetre of fabric.
  void SetScale(double pixelsPerMm);
  double Scale() const { return scale_; }
  void SetReversed(bool reversed);
  bool Reversed() const { return reversed_; }
  // Position of the hair line in pixels along the ruler; below 0 hides it.
  void SetHairLine(int position);
  int HairLine() const { return hairLine_; }

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  Qt::Orientation orientation_;
  TSimulationRulerUnit unit_ = TSimulationRulerUnit::Milli;
  double scale_ = 3.0;
  bool reversed_ = false;
  int hairLine_ = -1;
};

// Ruler units of the density unit factor: 1 per cm, 0.1 per mm, 2.54 per
// inch; any other value keeps the form's own unit (false).
bool SimulationRulerUnitOf(double factor, TSimulationRulerUnit& unit);
