// "Assistant Jacquard": per design colour the warps it binds and the lats it
// needs, typed as sequences, with the density text, the regulator lats, the
// layer counts and the priority colours. "Appliquer" writes the warp and
// weft patterns of the whole design at once; OK also stores the settings.
#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>

#include "assistants/JacqWizard.h"

class QAction;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class TDM;
class TFormTranslator;

class TJacqWizardForm2 : public QDialog {
  Q_OBJECT
public:
  explicit TJacqWizardForm2(TDM& dm, QWidget* parent = nullptr);
  ~TJacqWizardForm2() override;

  // Row 0 is the header; row c + 1 is design colour c (colour, warps, lats).
  QTableWidget* Grid1 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QLabel* totalwarp = nullptr;
  QListWidget* RegulateurList = nullptr;
  QSpinBox *ChaineEdit = nullptr, *TrameEdit = nullptr;
  QSpinBox *PrioriteChaineEdit = nullptr, *PrioriteTrameEdit = nullptr;
  QAction *ActResetChaine = nullptr, *ActResetTrame = nullptr;
  QAction *ActCopyChaine = nullptr, *ActCopyTrame = nullptr, *ActStraightPattern = nullptr;
  QPushButton *okBtn = nullptr, *CancelBtn = nullptr, *ApplyBtn = nullptr;

  void ApplyBtnClick();
  void okBtnClick();
  // The warp (column 1) or weft (column 2) text of design colour c.
  QString CellText(int colour, int column) const;
  void SetCellText(int colour, int column, const QString& text);

private:
  TJacqWizardValues Collect() const;
  void Memo1Change();
  void FillColumn(int column, const std::function<QString(int colour)>& text);
  void Translate();
  // The point-paper window shows the new patterns when it is open.
  void RefreshJacquardForm();

  TDM& dm_;
  std::unique_ptr<TFormTranslator> translator_;
};

// The assistant while it is shown.
extern QPointer<TJacqWizardForm2> JacqWizardForm2;

// Runs an assistant's dialog modally; tests replace it to act on the dialog.
std::function<int(QDialog&)>& AssistantDialogRunner();
