// The Picanol controller table ("Picanol controler table"): the weft
// densities and pile heights of the fabric as the loom's controller wants
// them typed in.
#pragma once

#include <QDialog>

class QTableWidget;
class TDM;

class TPicanolControlerForm : public QDialog {
  Q_OBJECT

public:
  TPicanolControlerForm(TDM& dm, QWidget* parent);
  QTableWidget* WPSGrid() const { return wps_; }
  QTableWidget* PileGrid() const { return pile_; }

private:
  QTableWidget* wps_;
  QTableWidget* pile_;
};
