// The warp centring window ("Centrage de l'ourdissage."): the first and the
// last ends of the warp side by side, with their drafting and dents, while
// the colour pattern is shifted across the width; "Valider" writes the
// shifted repeats into the fabric.
#pragma once

#include <QWidget>

class QCheckBox;
class QSpinBox;
class TDM;
struct TWarpCentring;

class Tcentrageform : public QWidget {
  Q_OBJECT

public:
  Tcentrageform(TDM& dm, QWidget* parent);

  void ActLeftExecute();
  void ActRightExecute();
  void ActautoCenterExecute();
  void ActValidExecute();
  void ActCancelExecute();

  // The state shared by every centring window.
  static TWarpCentring& State();
  QWidget* LeftBox() const { return left_; }
  QWidget* RightBox() const { return right_; }

  // Draws one side: the left box shows the first ends, the right one the last.
  void DrawSide(QWidget& box, bool rightSide);

private:
  void Moved();

  TDM& dm_;
  QSpinBox* step_;
  QSpinBox* scale_;
  QCheckBox* moveDrafting_;
  QWidget* left_;
  QWidget* right_;
};

