// "Réglage de la hauteur de boucle": the 16 loop heights in millimetres that
// the towel columns of the technical section refer to by number. Written
// back on OK only.
#pragma once

#include <QDialog>

class QTableWidget;
class TDM;

class TBoucleForm : public QDialog {
  Q_OBJECT
public:
  explicit TBoucleForm(TDM& dm, QWidget* parent = nullptr);
  QTableWidget* BoucleGrid;
  // "OK": each cell read back; an empty one stores 0, one that is no number
  // leaves its height as it was.
  void SeSkinButton5Click();

private:
  TDM& dm_;
};
