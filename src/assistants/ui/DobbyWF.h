// "Assistant tissu armuré": the first step of a new dobby fabric. It asks for
// a base weave out of three (with an 8 x 8 preview), the contexture and the
// yarns; "Go" resets the document to a blank dobby fabric with that weave as
// its peg plan and remembers the entries. The main window finishes the
// fabric (straight drafting, sequences, undo snapshot) after OK.
#pragma once

#include <QDialog>
#include <QWidget>
#include <memory>
#include <string>

#include "assistants/NewFabricWizards.h"

class QButtonGroup;
class QGroupBox;
class QPushButton;
class TDM;
class TFormTranslator;
class TNewFabricContextureBox;
class TUnitSpinEdit;

// The preview of the chosen weave: 8 x 8 squares of 10 pixels, pick 1 at the bottom.
class TDobbyWeavePreview : public QWidget {
  Q_OBJECT
public:
  explicit TDobbyWeavePreview(const TMatrix& weave, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {80, 80}; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  const TMatrix& weave_;
};

class TDobbyWizardFrom : public QDialog {
  Q_OBJECT
public:
  TDobbyWizardFrom(TDM& dm, std::string appDataProductFolder, QWidget* parent = nullptr);
  ~TDobbyWizardFrom() override;

  TNewFabricContextureBox* Contexture;
  TUnitSpinEdit *ChaineEdit, *TrameEdit;
  QGroupBox* RGArmureBox;
  QButtonGroup* RGArmure;
  TDobbyWeavePreview* PaintBox1;
  QPushButton* GoBtn;

  // The chosen base weave, rows picks and columns shafts.
  const TMatrix& Weave() const { return weave_; }
  int RGArmureIndex() const;
  void SetRGArmureIndex(int index);
  // The preset of the selected item (another index keeps the weave), and the preview.
  void RGArmureClick();
  void GoBtnClick();

private:
  TDM& dm_;
  std::string folder_;
  TMatrix weave_;
  std::unique_ptr<TFormTranslator> translator_;
};
