// The warping grid window ("Grille d'ourdissage classique"): evaluates the
// beam counts that fit the creel and the colour repeat, computes the beam
// grid for a chosen count, and prints, exports, saves and opens it.
#pragma once

#include <QFont>
#include <QWidget>
#include <string>

#include "production/WarpingGrid.h"

class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class TDM;
struct TGridPrintOptions;

class Tclassicform : public QWidget {
  Q_OBJECT

public:
  Tclassicform(TDM& dm, QWidget* parent);

  void ActEvaluerExecute();
  void ActevaluerMultipleExecute();
  bool ActCalculerExecute();
  bool OpenFrom(const std::string& path);
  bool SaveTo(const std::string& path);
  bool ExportTo(const std::string& path);
  TGridPrintOptions PrintOptions() const;
  int Print();

  QTableWidget* RouleauGrid() const { return grid_; }
  QPlainTextEdit* Memo() const { return memo_; }
  // The summary that ends the printed title.
  const std::string& TitleText() const { return titleText_; }

private:
  void ShowGrid();
  std::string OptionLine(const TBeamOption& o) const;

  TDM& dm_;
  TWarpingGrid model_;
  std::string titleText_;
  QFont printFont_{"Arial", 8};
  QSpinBox* spindles_;
  QSpinBox* maxBeams_;
  QDoubleSpinBox* multiple_;
  QSpinBox* beams_;
  QLineEdit* title_;
  QCheckBox *date_, *time_, *pages_, *borders_, *fit_, *centre_;
  QRadioButton *vertical_, *horizontal_, *all_;
  QPlainTextEdit* memo_;
  QTableWidget* grid_;
  QAction* calculate_ = nullptr;
};
