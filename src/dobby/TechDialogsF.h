// The thin forms of the technical section's dialogs: shaft redistribution,
// peg plan redeployment by pick list, insertion, and the numeric peg plan.
// Their work is done by the cores (ShaftRedistribution, PickListRedeploy,
// TTechEditor, NumericPegPlan); each form only gathers what the user typed.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "dobby/NumericPegPlan.h"

class QButtonGroup;
class QPrinter;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QSpinBox;
class QTableWidget;
class TDM;

// "Redistribution des cadres": a source and a destination column, one row per shaft.
class TExchangeShaftForm : public QDialog {
  Q_OBJECT
public:
  TExchangeShaftForm(TDM& dm, QWidget* parent = nullptr);
  QTableWidget* EditGrid() const { return grid_; }
  // Check and apply; the dialog stays open on a refused grid.
  void OkClick();

private:
  TDM& dm_;
  QTableWidget* grid_;
};

// "Redéploiment du carton": the peg plan rebuilt from a typed pick list.
class TCartonClavierForm : public QDialog {
  Q_OBJECT
public:
  TCartonClavierForm(TDM& dm, QWidget* parent = nullptr);
  QPlainTextEdit* Memo() const { return memo_; }
  void OkClick();

private:
  TDM& dm_;
  QPlainTextEdit* memo_;
};

// "Insertion": shafts, ends or picks after a typed position.
class TInsertDobbyForm : public QDialog {
  Q_OBJECT
public:
  TInsertDobbyForm(TDM& dm, QWidget* parent = nullptr);
  QSpinBox *AfterColonne, *NBColonne, *AfterRangee, *NBRangee;
  // 0 "Carton", 1 "Rentrage".
  int Item() const;
  void SetItem(int item);
  void ValidColonneClick();
  void ValidRangeeClick();

private:
  void DobbyRGClick();
  TDM& dm_;
  QButtonGroup* dobbyRG_;
  QGroupBox *colonneGB_, *rangeeGB_;
  QLabel *label1_, *label2_, *label3_, *label4_;
};

// The numeric peg plan's print dialog (true: OK); tests answer it here.
inline std::function<bool(QPrinter&)> PegPlanPrintDialogHook;
// The grid on an open printer, cut into pages by row pairs: the title line
// centred at the top of each, the number cells framed over their two rows.
int PrintNumericPegPlan(const TNumericPegPlanGrid& grid, QPrinter& printer, const std::string& title);

// "Carton numérique": the raised shafts of every pick, printed or exported.
class TPegPlanForm : public QDialog {
  Q_OBJECT
public:
  TPegPlanForm(TDM& dm, QWidget* parent = nullptr);
  QTableWidget* PegPlanGrid() const { return grid_; }
  const TNumericPegPlanGrid& Grid() const { return data_; }
  // Asks for a file name and exports; false when nothing was written.
  bool SaveAs();
  bool ExportTo(const QString& fileName);
  // The print dialog, then the grid with its title line; the pages printed.
  int Print();

private:
  void FillGrid();
  TDM& dm_;
  TNumericPegPlanGrid data_;
  QTableWidget* grid_;
};

// Opened modally by the section's commands; true when the dialog ended with OK.
bool ShowExchangeShaftForm(TDM& dm, QWidget* parent);
bool ShowCartonClavierForm(TDM& dm, QWidget* parent);
bool ShowInsertDobbyForm(TDM& dm, QWidget* parent);
void ShowPegPlanForm(TDM& dm, QWidget* parent);
