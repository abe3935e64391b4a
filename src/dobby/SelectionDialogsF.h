// The small dialogs of the technical section's selection and paste
// commands: "Sélection manuelle", "Sélection précise" and "Coller/Inserer à
// la position". Each is made per use; its values stay in the globals below
// between uses, and its OK button stores them.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QRadioButton;
class QSpinBox;

// "Sélection manuelle": 0 peg plan ("Carton"), 1 drafting ("Rentrage"); 1-based.
extern std::int32_t ManualSelectionKind;
extern std::int32_t ManualSelectionFirstCol, ManualSelectionLastCol;
extern std::int32_t ManualSelectionFirstRow, ManualSelectionLastRow;
// "Sélection précise": a selection by hook and pick, 1-based.
extern std::int32_t PreciseSelectionFirstHook, PreciseSelectionLastHook;
extern std::int32_t PreciseSelectionFirstPick, PreciseSelectionLastPick;
// "Coller/Inserer à la position".
extern std::int32_t PasteAtColumn, PasteAtRow;
extern bool PasteAtInsert;

class TDobbySelectForm : public QDialog {
  Q_OBJECT
public:
  explicit TDobbySelectForm(bool jacquard, QWidget* parent = nullptr);
  QSpinBox *X1Edit, *X2Edit, *Y2Edit, *Y1Edit;
  QGroupBox* RG;
  QRadioButton *CartonItem, *RentrageItem;
  QLabel *X1Label, *X2Label, *Y2Label, *Y1Label;
  void RGClick();
  void OkClick();

private:
  bool jacquard_;
};

class TSelectSelForm : public QDialog {
  Q_OBJECT
public:
  explicit TSelectSelForm(QWidget* parent = nullptr);
  QSpinBox *X1Edit, *X2Edit, *Y2Edit, *Y1Edit;
  void OkClick();
};

class TInsertForm : public QDialog {
  Q_OBJECT
public:
  explicit TInsertForm(QWidget* parent = nullptr);
  QSpinBox *X1Edit, *Y2Edit;
  QRadioButton *PasteItem, *InsertItem;
  void OkClick();
};

// Runs a dialog modally; tests replace it to fill the fields and press a button.
std::function<int(QDialog&)>& TechDialogRunner();
