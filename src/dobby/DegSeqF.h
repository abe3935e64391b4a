// "Dégradés": the floating form that proposes graded stripe sequences and
// hands them to the 2D design window as its pending sequence; while it is
// shown the design paints with that sequence and it shows which entry.
#pragma once

#include <QPointer>
#include <QWidget>

#include "dobby/GradientStripes.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QRadioButton;
class QSpinBox;
class QToolButton;
class TDM;
class TMainWindow;

class TDegSeqForm : public QWidget {
  Q_OBJECT
public:
  TDegSeqForm(TDM& dm, TMainWindow* mainForm, QWidget* parent = nullptr);
  ~TDegSeqForm() override;

  // The settings as the controls hold them.
  TGradientStripeSettings Settings() const;
  // Generates and reads the proposal; a refusal shows its message and keeps the last one.
  void ComputeBtnClick();
  // The memo into the pending sequence, the overlays and the repeat label.
  void ReadSequenceText();
  // The pending sequence's entry painted last.
  void ShowPosition(int index);

  QSpinBox* Number1() const { return number1_; }
  QSpinBox* End1() const { return end1_; }
  QSpinBox* Number2() const { return number2_; }
  QSpinBox* DecEdit1() const { return decEdit1_; }
  QSpinBox* BandEdit() const { return bandEdit_; }
  QComboBox* ColorCB(int index) const { return colours_[index]; }
  QCheckBox* SymCB() const { return symCB_; }
  QRadioButton* Methode(int index) const { return methods_[index]; }
  QPlainTextEdit* Memo1() const { return memo1_; }
  QLabel* LabelRepeat() const { return labelRepeat_; }
  QProgressBar* Pb() const { return pb_; }
  QLabel* PosLabel() const { return posLabel_; }

protected:
  void closeEvent(QCloseEvent* e) override;

private:
  TDM& dm_;
  QPointer<TMainWindow> main_;
  QSpinBox *number1_, *end1_, *number2_, *decEdit1_, *bandEdit_;
  QComboBox* colours_[3];
  QCheckBox* symCB_;
  QRadioButton* methods_[2];
  QToolButton* computeBtn_;
  QPlainTextEdit* memo1_;
  QLabel *labelRepeat_, *posLabel_;
  QProgressBar* pb_;
};

// The form from its first opening to the end of the program.
extern QPointer<TDegSeqForm> DegSeqForm;
// The form's texts by key, its French text otherwise.
std::string DegSeqText(const char* key, const char* french);
