// "Lattage personnalisé": the modal dialog that repeats a list of lattage
// lines, one text a line, over a chosen range of design picks.
#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QPlainTextEdit;
class QSpinBox;
class TDM;

class TCustomLattageForm : public QDialog {
  Q_OBJECT
public:
  explicit TCustomLattageForm(TDM& dm, QWidget* parent = nullptr);
  ~TCustomLattageForm() override;

  QPlainTextEdit* Memo() const { return memo_; }
  QLabel* RapportLabel() const { return rapport_; }
  QSpinBox* StartEdit() const { return start_; }
  QSpinBox* EndEdit() const { return end_; }

  void Memo1Change();
  void ApplyBtnClick();

private:
  TDM& dm_;
  QPlainTextEdit* memo_ = nullptr;
  QLabel* rapport_ = nullptr;
  QSpinBox* start_ = nullptr;
  QSpinBox* end_ = nullptr;
};

extern QPointer<TCustomLattageForm> CustomLattageForm;
