// The ruler along one edge of a picture (the 2D design, the simulation): a
// scale in centimetres, millimetres or inches with DotPerUnit pixels a unit,
// starting at ViewPos units, read from the other end when inverted. Each unit
// chooses its own tick spacing (AdjustTicks); the hair line at the pointer is
// an inverting overlay, so moving it never repaints the scale.
#pragma once

#include <QImage>
#include <QWidget>
#include <vector>

#include "frame/RulerTicks.h"

class TRSRulerBox : public QWidget {
  Q_OBJECT
public:
  explicit TRSRulerBox(TRulerDir direction, QWidget* parent = nullptr);
  explicit TRSRulerBox(QWidget* parent = nullptr) : TRSRulerBox(TRulerDir::rdTop, parent) {}

  // The length of one unit in centimetres.
  double UnitInCentimetres = 1;

  TRulerUnit Units() const { return units_; }
  // Nothing for the unit it has; else converts the view start and takes the
  // unit's spacing.
  void SetUnits(TRulerUnit units);
  double DotPerUnit() const { return dotPerUnit_; }
  void SetDotPerUnit(double dots);
  // The spacing for the current DotPerUnit; call after changing it.
  void AdjustTicks();
  // DotPerUnit from screen pixels per millimetre of fabric, in the ruler's
  // units, with the spacing adjusted.
  void SetPixelsPerMillimetre(double pixels);
  double Frequency() const { return spacing_.Frequency; }
  double LabelFreq() const { return spacing_.LabelFreq; }
  bool TicksDrawn() const { return spacing_.Drawable; }
  void SetViewPos(double units);
  double ViewPos() const { return viewPos_; }
  bool Inverted() const { return inverted_; }
  void SetInverted(bool inverted);

  int OrgShift() const { return orgShift_; }
  void SetOrgShift(int pixels);
  TRulerDir Direction() const { return direction_; }
  void SetDirection(TRulerDir direction);
  bool HairLine() const { return hairLine_; }
  void SetHairLine(bool on);
  // Pixel of the hair line along the ruler; -1 for none.
  int HairLinePos() const { return hair_; }
  void SetHairLinePos(int pixel);
  THairLineStyle HairLineStyle() const { return hairStyle_; }
  void SetHairLineStyle(THairLineStyle style);
  // Text height of "0" in the label font plus 6: the hair line's band.
  int LabelBand() const;

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* event) override;

private:
  bool Horizontal() const { return direction_ == TRulerDir::rdTop || direction_ == TRulerDir::rdBottom; }
  void Refresh();
  void RenderScale();
  // Inverts the hair line's rectangle in the overlay: a second call removes it.
  void DrawHairLine();

  TRulerUnit units_ = TRulerUnit::ruCenti;
  TRulerSpacing spacing_;
  TRulerDir direction_ = TRulerDir::rdTop;
  THairLineStyle hairStyle_ = THairLineStyle::hlsLine;
  double dotPerUnit_ = 10;
  double viewPos_ = 0;
  bool inverted_ = false;
  bool hairLine_ = false;
  int orgShift_ = 0;
  int hair_ = -1;
  // The painted scale and the pixels the hair line inverts over it.
  QImage scale_;
  std::vector<unsigned char> inverted_pixels_;
  bool scaleDirty_ = true;
};
