// "Séquence degradée": the modal form that lays a dithered two-colour
// gradient on a stretch of the warp or the weft sequence. OK applies and
// leaves the form open for another stretch.
#pragma once

#include <QDialog>
#include <memory>

#include "dobby/ZQFiltre.h"

class QComboBox;
class QRadioButton;
class QSpinBox;
class TDM;
class TZDataBitMap;

class TGradientForm : public QDialog {
  Q_OBJECT
public:
  explicit TGradientForm(TDM& dm, QWidget* parent = nullptr);
  ~TGradientForm() override;

  TDitheredGradient Gradient() const;
  void OkBtnClick();

  QRadioButton* SeqTypeRG(int index) const { return seqType_[index]; }
  QComboBox* FromCB() const { return fromCB_; }
  QComboBox* ToCB() const { return toCB_; }
  QSpinBox* FromSE() const { return fromSE_; }
  QSpinBox* ToSE() const { return toSE_; }
  const TZDataBitMap& Ramp() const { return *ramp_; }

private:
  TDM& dm_;
  QRadioButton* seqType_[2];
  QComboBox *fromCB_, *toCB_;
  QSpinBox *fromSE_, *toSE_;
  std::unique_ptr<TZDataBitMap> ramp_;
};
