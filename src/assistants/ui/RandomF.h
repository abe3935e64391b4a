// "Assistant Designer": random stripe proposals for the warp and/or weft of
// the open dobby fabric, shown at once in the 2D design, with one step back
// and sequence proposal files. Made once and kept for the rest of the run,
// so its settings and the previous proposal stay between openings.
#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>
#include <random>

#include "assistants/RandomStripes.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;
class TDM;

// A minimum and a maximum position on one scale, with its label.
struct TRangeBar {
  QSpinBox *Min, *Max;
  QLabel* Label;
};

class Trandomform : public QDialog {
  Q_OBJECT
public:
  // designOpen: a fabric window is open and the 2D design window exists.
  Trandomform(TDM& dm, std::function<bool()> designOpen, QWidget* parent = nullptr);

  QButtonGroup* ProposRG;
  QSpinBox *SpinEdit3, *SpinEdit4;
  QCheckBox *Cb1, *cb2, *CustomBandCB, *PercentCB, *FixedCB;
  TRangeBar RangeBarBand, RangeBarRapport;
  QTableWidget* Grid1;
  QPushButton *RightBtn, *leftbtn, *SaveBtn, *OpenBtn;

  void rightbtnClick();
  void leftbtnClick();
  void SaveBtnClick();
  void OpenBtnClick();
  void SeSkinButton1Click();  // "OK"
  void SeSkinButton2Click();  // "Annuler"
  void CustomBandCBClick();
  void PercentCBClick();
  void FixedCBClick();
  // Draws of the generation; tests put a seeded one in place.
  std::function<int(int)> Random;

  // "Annuler" and closing the window: the sequences as the form found them.
  void reject() override;

protected:
  void keyPressEvent(QKeyEvent* e) override;
  void showEvent(QShowEvent* e) override;

private:
  TStripeSettings Settings(int colours) const;
  void Redraw();
  void UpdateRangeLabels();
  void ShowGenerationError(const TStripeResult& r);
  TDM& dm_;
  std::function<bool()> designOpen_;
  TStripeHistory history_;
  TStripeHistory opened_;
  std::mt19937 random_;
  bool generating_ = false, abort_ = false;
};

extern QPointer<Trandomform> randomform;
