// "Saisie du piquage au clavier": the modal dialog in which the denting of
// the drafting repeat is typed as dents ("3-", "0-"), applied at once or on
// OK, kept in text files, and the last text applied with OK put back.
#pragma once

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class TDM;

class TPiquageClavierForm : public QDialog {
  Q_OBJECT
public:
  explicit TPiquageClavierForm(TDM& dm, QWidget* parent = nullptr);
  ~TPiquageClavierForm() override;

  QPlainTextEdit* Memo() const { return memo_; }
  QCheckBox* ClearEmptyDents() const { return clearDV_; }
  QPushButton* Button(const char* name) const;

  void okBtnClick();
  void ApplyBtnClick();
  void openBtnClick();
  void savebtnClick();
  void restaureBtnClick();

private:
  // False after the message when the text holds more ends than the denting.
  bool Apply(bool undo);

  TDM& dm_;
  QPlainTextEdit* memo_ = nullptr;
  QCheckBox* clearDV_ = nullptr;
};

extern QPointer<TPiquageClavierForm> PiquageClavierForm;
