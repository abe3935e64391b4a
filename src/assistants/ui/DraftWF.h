// "Assistant rentrage": enters the drafting and the denting end by end, from
// its buttons or the numeric keypad, at a cursor the technical section frames
// while the assistant is open. Each entry is in the fabric at once; "OK"
// makes the drafting and denting repeats one and repeats them.
#pragma once

#include <QDialog>
#include <array>
#include <memory>

#include "assistants/DraftWizard.h"
#include "dobby/TechDobbyF.h"

class QAction;
class QLabel;
class QPushButton;
class TDM;
class TFormTranslator;

// The 0-based end of the next entry; it lives with the technical section,
// which frames it, and keeps its value between openings.
inline int& DraftingCursor = DraftWizardCurrentEnd;

class TDraftWizardForm : public QDialog {
  Q_OBJECT
public:
  explicit TDraftWizardForm(TDM& dm, QWidget* parent = nullptr);
  ~TDraftWizardForm() override;

  TDraftWizard& Wizard() { return wizard_; }
  // Action1..Action32 (Tag = shaft) and ActR1..ActR10 (Tag = ends of the dent).
  std::array<QAction*, 32> ShaftActions{};
  std::array<QAction*, 10> DentActions{};
  QAction *ActAddMissDent, *ActClearMissDent, *ActReset, *ActPrevious, *ActNext, *ActGoto;
  QPushButton* OkBtn;
  QLabel *texte1, *texte2;

  void ShaftExecute(int shaft);
  void DentExecute(int ends);
  void ActGotoExecute();
  void OkBtnClick();

protected:
  void showEvent(QShowEvent* e) override;
  void done(int result) override;

private:
  QAction* MakeAction(const char* name, const QString& caption);
  void UpdateStates();
  void RepaintDrafting();

  TDM& dm_;
  TDraftWizard wizard_;
  std::unique_ptr<TFormTranslator> translator_;
};

// The keypad shortcut of a shaft: 1..9 and 0 for 1 to 10, with Ctrl for 11
// to 19, Alt for 20 to 29, Ctrl+Alt for 30 to 32.
QKeySequence DraftWizardShaftShortcut(int shaft);
