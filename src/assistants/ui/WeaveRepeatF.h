// The repeat sizes dialog ("Rapports"): the drafting, peg plan, warp, weft
// and regulator repeats and the shaft count of the open fabric, changed on
// OK; the regular denting and the auto reduction act at once. Two charts
// show the heddles per shaft and the ends per beam.
#pragma once

#include <QColor>
#include <QDialog>
#include <QString>
#include <functional>
#include <vector>

#include "jacquard/ui/BarChart.h"

class QLabel;
class QPushButton;
class QTableWidget;
class QTabWidget;
class TDM;
class TMainWindow;
class TUnitSpinEdit;

class TWeaveRepeatform : public QDialog {
  Q_OBJECT
public:
  explicit TWeaveRepeatform(TDM& dm, QWidget* parent = nullptr);

  TUnitSpinEdit *NBCadresEdit, *ChaineEdit, *OurdissageEdit, *PiquageEdit;
  TUnitSpinEdit *TrameEdit, *NavettageEdit, *RegulateurEdit;
  QPushButton *CompressBtn, *PiquageBtn, *OkBtn, *CancelBtn;
  QLabel *RentrageLabel, *CartonLabel, *regulatorcount, *Label2;
  QTabWidget* Pages;
  QTableWidget* LissesGrid;
  TBarChart *LisseChart, *Chart1;

  void OkBtnClick();
  void PiquageBtnClick();
  void CompressBtnClick();
  // After OK: whether the shaft count changed.
  bool ShaftCountChanged() const { return shaftsChanged_; }

private:
  void FormCreate();
  TDM& dm_;
  bool shaftsChanged_ = false;
};

// Runs a dialog of the repeat sizes modally; tests replace it.
std::function<int(QDialog&)>& WeaveRepeatDialogRunner();
// Shows the dialog modally and, after OK, redraws the technical section (laid
// out again when the shaft count changed). True on OK.
bool RunWeaveRepeatDialog(TDM& dm, QWidget* parent);

// ActRepeat and ActRepeatSmall.
void AttachWeaveRepeatCommands(TMainWindow& form, TDM& dm);
