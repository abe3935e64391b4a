// "Configuration du cloquage": the crinkle settings of the 2D simulation,
// its wave and relief strengths and the warp and weft colours that crinkle.
// Values are written back only on OK.
#pragma once

#include <QDialog>

class QCheckBox;
class QListWidget;
class QPushButton;
class QSpinBox;
class TDM;

class TCrinkleForm : public QDialog {
  Q_OBJECT
public:
  explicit TCrinkleForm(TDM& dm, QWidget* parent = nullptr);
  QSpinBox *OndulationEdit, *ReliefEdit;
  QCheckBox* OldCB;
  QListWidget *WarpLB, *WeftLB;
  QPushButton *ResetWarp, *ResetWeft;
  void okbTNClick();

private:
  TDM& dm_;
};
