// "Variantes": the fabric's colourways side by side as simulation
// thumbnails of a chosen size, in a chosen number of columns.
#pragma once

#include <QDialog>
#include <functional>
#include <vector>

#include "reports/ColourwaySheet.h"

class QSpinBox;
class QListWidget;
class QProgressBar;
class QScrollArea;
class QLabel;
class TDM;

class TVarSimulForm : public QDialog {
public:
  TVarSimulForm(TDM& dm, QWidget* parent = nullptr);

  QSpinBox* LargeurEdit = nullptr;
  QSpinBox* HauteurEdit = nullptr;
  QSpinBox* ColonneEdit = nullptr;
  QListWidget* VARCBList = nullptr;
  QProgressBar* PB = nullptr;
  QScrollArea* ScrollBox1 = nullptr;
  // The render of one thumbnail (mode 7 by default); tests replace it.
  TColourwayRender Render;
  // Whether the selvedges are drawn, asked at each run.
  std::function<bool()> SelvedgesShown;

  void SetAllTicked(bool ticked);
  // "Lancer".
  void BuildSheet();
  const std::vector<TColourwayCell>& Cells() const { return cells_; }

private:
  TDM& dm_;
  std::vector<TColourwayCell> cells_;
  QWidget* sheet_ = nullptr;
};
