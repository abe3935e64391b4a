// "Séquence littérale du rentrage": the modal dialog in which the drafting
// repeat is typed as shaft letters, with an optional mirror, a running total
// of ends and small text files; OK applies it to the fabric.
#pragma once

#include <QDialog>
#include <QPointer>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TDM;
class TFormTranslator;

class TRentrageClavierForm : public QDialog {
  Q_OBJECT
public:
  explicit TRentrageClavierForm(TDM& dm, QWidget* parent = nullptr);
  ~TRentrageClavierForm() override;

  QPlainTextEdit* Memo() const { return memo_; }
  QLabel* TotalWarp() const { return totalwarp_; }
  QCheckBox* Symmetry() const { return symchaine_; }
  QPushButton* OkButton() const { return okbtn_; }
  QAction* Command(const char* name) const;

  void GetwarpsequenceClick();
  void totalwarpClick();
  void okbtnClick();
  void OpenChaineBtnClick();
  void SaveChaineBtnClick();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  TDM& dm_;
  QPlainTextEdit* memo_ = nullptr;
  QLabel* totalwarp_ = nullptr;
  QCheckBox* symchaine_ = nullptr;
  QPushButton* okbtn_ = nullptr;
  std::unique_ptr<TFormTranslator> translator_;
};

// The dialog while it is open.
extern QPointer<TRentrageClavierForm> RentrageClavierForm;
