// "Ajustement coloristique": the colour that was wanted and the colour the
// printer gave, measured or typed, make the Lab offset (AdjustLabCorrection)
// that the yarn designer subtracts from a yarn colour after OK.
#pragma once

#include <QDialog>

#include <memory>

#include "colourtools/BaseSpectro.h"
#include "colourtools/ColourAdjust.h"

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QRadioButton;

class TADjustForm : public QDialog {
  Q_OBJECT
public:
  explicit TADjustForm(QWidget* parent = nullptr);
  ~TADjustForm() override;

  TAdjustValues Values() const;
  // The origin (false) or found (true) side measured with the instrument.
  void MeasureSide(bool found);
  void CalibrateInstrument();
  void ShowDeltaE();
  bool InstrumentReady() const { return ready_; }
  TBaseSpectro* Instrument() const { return instrument_.get(); }

  QDoubleSpinBox *LOrigin = nullptr, *AOrigin = nullptr, *BOrigin = nullptr;
  QDoubleSpinBox *LFound = nullptr, *AFound = nullptr, *BFound = nullptr;
  QDoubleSpinBox *CoeffL = nullptr, *Coeffa = nullptr, *Coeffb = nullptr;
  QCheckBox* PropCB = nullptr;
  QRadioButton *EyeOneRB = nullptr, *SpectroCamRB = nullptr;
  QPushButton *MesureOriginBtn = nullptr, *MesureFoundBtn = nullptr, *CalibBtn = nullptr, *DeltaEBtn = nullptr;
  QPushButton *okbtn = nullptr, *CancelButton = nullptr;
  QWidget *PanelOrigin = nullptr, *PanelFound = nullptr;
  QLabel* DeltaELabel = nullptr;

protected:
  void done(int result) override;

private:
  // Creates and connects the chosen instrument while it is not ready.
  bool GetInstrument();
  void InstrumentChanged();
  void CoefficientChanged(QDoubleSpinBox* source);
  void ShowNotReady();

  std::unique_ptr<TBaseSpectro> instrument_;
  bool ready_ = false;
};

// Opens the dialog modally; true after OK, with AdjustLabCorrection set.
bool AdjustColourFromProof(QWidget* parent = nullptr);
