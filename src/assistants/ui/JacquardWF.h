// "Assistant tissu Jacquard": the first step of a new jacquard fabric. It asks
// for the contexture, the warp and weft yarns and the kind of design; "Go"
// resets the document to a blank jacquard fabric, remembers the entries and
// asks for the picture of the design. The main window finishes the fabric
// when the dialog ends with OK. The contexture box is shared with the dobby
// assistant, its twin.
#pragma once

#include <QDialog>
#include <QGroupBox>
#include <functional>
#include <memory>
#include <string>

#include "assistants/NewFabricWizards.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QVBoxLayout;
class TDM;
class TFormTranslator;
class TUnitSpinEdit;

// The group "Contexture": density, count and unit, plies and material of the
// warp and of the weft. The density edits show the preferences' unit.
class TNewFabricContextureBox : public QGroupBox {
  Q_OBJECT
public:
  TNewFabricContextureBox(long double densityUnitFactor, const char* warpDensityName, const char* weftDensityName,
                          QWidget* parent = nullptr);
  TUnitSpinEdit *WarpDensityEdit, *WeftDensityEdit;
  TUnitSpinEdit *TitreChaineEdit, *TitreTrameEdit;
  QSpinBox *RetorsChaineEdit, *RetorsTrameEdit;
  QComboBox *TitreChaineCb, *TitreTrameCb;
  QComboBox *MatiereChaineCb, *MatiereTrameCb;
  QLabel *WarpLabel, *WeftLabel;
  // The column titles: density, count, plies, material.
  QLabel* Headers[4];

  // Its title and captions follow the language through the form's translator.
  void Translate(TFormTranslator& translator);
  void Show(const TNewFabricContexture& c);
  TNewFabricContexture Entries() const;
};

// The assistants' "Go" row at the foot of box: the default button, running go.
QPushButton* AddNewFabricGoRow(QDialog* form, QVBoxLayout* box, std::function<void()> go);

class TNewJacForm : public QDialog {
  Q_OBJECT
public:
  TNewJacForm(TDM& dm, std::string appDataProductFolder, QWidget* parent = nullptr);
  ~TNewJacForm() override;

  TNewFabricContextureBox* Contexture;
  TUnitSpinEdit *WarpEdit, *WeftEdit;
  QGroupBox* JTBox;
  QButtonGroup* JT;
  QPushButton* GoBtn;

  int JTIndex() const;
  void SetJTIndex(int index);
  // Builds the blank fabric, remembers the entries, asks for the picture; then OK.
  void GoBtnClick();

private:
  TDM& dm_;
  std::string folder_;
  std::unique_ptr<TFormTranslator> translator_;
};

// The form's message texts (its translation table).
TNewFabricYarnNames NewJacquardYarnNames();
