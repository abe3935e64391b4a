// The beam assignment dialog ("Disposition des Chaines"): the warp beam,
// 1 to 16, that carries each of the 16 warp colours.
#pragma once

#include <QDialog>

class QTableWidget;
class TDM;

class TDisposeForm : public QDialog {
  Q_OBJECT

public:
  TDisposeForm(TDM& dm, QWidget* parent);

  QTableWidget* EditGrid() const { return grid_; }
  void AucunBtnClick();
  // Stores the beams and closes; false, the beams kept, when a cell holds no beam.
  bool OkBtnClick();

private:
  TDM& dm_;
  QTableWidget* grid_;
};

// Shows the dialog modally; the technical section is redrawn afterwards.
void ShowDisposeForm(TDM& dm, QWidget* parent);
