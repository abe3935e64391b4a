// The colourway wizard "Assistant variante": the slots of each side to keep
// in place, the kind of proposals (warp, weft or both), the sample size,
// the run that draws one sample per turn of the event loop, the selection
// of the samples to keep and their addition as new colourways.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "colourtools/ColourwayWizard.h"

class QAction;
class QButtonGroup;
class QLabel;
class QListWidget;
class QSpinBox;
class TBusyCursor;
class TCheckThumbList;
class TDM;
class TFormTranslator;
class TMainWindow;

class TColorwayWizardForm : public QWidget {
  Q_OBJECT
public:
  // mainForm may be null; its zoom is then 100 %.
  TColorwayWizardForm(TDM& dm, TMainWindow* mainForm, QWidget* parent = nullptr);
  ~TColorwayWizardForm() override;

  QListWidget* ChaineListbox() const { return warpList_; }
  QListWidget* TrameListBox() const { return weftList_; }
  QButtonGroup* ChoixRG() const { return mode_; }
  QSpinBox* SizeEdit() const { return size_; }
  QLabel* NBPropLabel() const { return countLabel_; }
  TCheckThumbList* Thumbs() const { return thumbs_; }
  QAction* Action(const char* name) const;
  bool Running() const { return running_; }
  int SourceColourway() const { return source_; }

  // Counts and tables again (the mode or a blocked slot changed).
  void ChoixRGClick();
  void ActProcessExecute();
  void ActStopExecute();
  // Tag 1 select all, 2 select none, 0 invert.
  void SelectionExecute(int tag);
  void ActValidExecute();

protected:
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;

private:
  void BuildActions();
  void FillSlotList(QListWidget* list, int count, const std::array<TColor, MaxColourSlots>& colours);
  std::vector<bool> Blocked(QListWidget* list) const;
  TWizardMode Mode() const;
  TSampleSource Source() const;
  void Step();
  void EndRun();
  void UpdateActions();

  TDM& dm_;
  QPointer<TMainWindow> main_;
  int source_ = 0;
  std::array<TColor, MaxColourSlots> warpColours_{}, weftColours_{};
  std::vector<TProposal> warpTable_, weftTable_;
  QListWidget* warpList_;
  QListWidget* weftList_;
  QButtonGroup* mode_;
  QSpinBox* size_;
  QLabel* countLabel_;
  TCheckThumbList* thumbs_;
  std::unique_ptr<TFormTranslator> translator_;
  // The run: the counts, the next sample, the thumbnail side and the last picture drawn.
  bool running_ = false, stopRequested_ = false;
  TWizardCounts counts_;
  std::uint64_t next_ = 0;
  int thumbSize_ = 0;
  QImage last_;
  std::unique_ptr<TBusyCursor> busy_;
};

extern QPointer<TColorwayWizardForm> ColorwayWizardForm;

// ActColorwayWizard: made when it is not open, brought to the front in any case.
TColorwayWizardForm* ShowColourwayWizard(TMainWindow& form, TDM& dm);
