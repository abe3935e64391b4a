// "Assistant séquence régulateur": the modal dialog that gives the picks of
// one weft colour their regulator flags from a short literal sequence.
#pragma once

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QLineEdit;
class QSpinBox;
class TDM;

class TRegulatorSequenceform : public QDialog {
  Q_OBJECT
public:
  explicit TRegulatorSequenceform(TDM& dm, QWidget* parent = nullptr);
  ~TRegulatorSequenceform() override;

  QSpinBox* WeftEdit() const { return weft_; }
  QLineEdit* SequenceEdit() const { return sequence_; }
  QCheckBox* RaccordCB() const { return raccord_; }

  void SeSkinButton5Click();

private:
  TDM& dm_;
  QSpinBox* weft_ = nullptr;
  QLineEdit* sequence_ = nullptr;
  QCheckBox* raccord_ = nullptr;
};

extern QPointer<TRegulatorSequenceform> RegulatorSequenceform;
