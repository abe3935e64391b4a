// "Séquence d' Ourdissage et de Tramage": the modal form in which the warp
// and weft colour sequences are typed in the sequence notation, previewed
// live in the open windows, converted between warp and weft, multiplied,
// and kept in text files. Its work on the fabric is TSequenceEntry's.
#pragma once

#include <QDialog>
#include <QPointer>
#include <memory>

#include "dobby/SequenceEntry.h"

class QAction;
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;
class TDM;
class TFormTranslator;

class TClavier : public QDialog {
  Q_OBJECT
public:
  explicit TClavier(TDM& dm, QWidget* parent = nullptr);
  ~TClavier() override;

  // Shows the form modally; true when the fabric was written.
  static bool Execute(TDM& dm, QWidget* parent);

  TSequenceEntry& Entry() { return entry_; }
  QPlainTextEdit* Memo(TSequenceDirection d) const { return d == TSequenceDirection::Warp ? memo1_ : memo2_; }
  QCheckBox* Symmetry(TSequenceDirection d) const { return d == TSequenceDirection::Warp ? symchaine_ : symtrame_; }
  QCheckBox* LivePreview(TSequenceDirection d) const { return d == TSequenceDirection::Warp ? apchaine_ : aptrame_; }
  QCheckBox* MultipleBox(TSequenceDirection d) const {
    return d == TSequenceDirection::Warp ? multipleChaineCB_ : multipleTrameCB_;
  }
  QSpinBox* MultipleEdit(TSequenceDirection d) const {
    return d == TSequenceDirection::Warp ? multipleChaineEdit_ : multipleTrameEdit_;
  }
  QLabel* Total(TSequenceDirection d) const { return d == TSequenceDirection::Warp ? totalwarp_ : totalweft_; }
  QLabel* ColourTotal(TSequenceDirection d) const {
    return d == TSequenceDirection::Warp ? totalWarpLabel_ : totalWeftLabel_;
  }
  QDoubleSpinBox* CoeffValue() const { return coeffValue_; }
  QRadioButton* UnitButton(int index) const { return units_[index]; }
  QAction* Command(const char* name) const;

  // The commands, as the buttons run them.
  void WriteText(TSequenceDirection d);
  void CaptureBtnClick();
  void okbtnClick();
  void Inject(TSequenceDirection d);
  // A text whose groups do not pair: the message with the position, the cursor there.
  void ShowSyntaxError(TSequenceDirection d);
  void TBItem1Click();
  void TBItem2Click();
  void warp2weftClick();
  void TRtoCH(bool scale);
  void MultiplyText(TSequenceDirection d, const QString& answer);
  void OpenText(TSequenceDirection d, const QString& path);
  void SaveText(TSequenceDirection d, const QString& path);
  void MemoMouseUp(TSequenceDirection d);

  void done(int result) override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void MemoChange(TSequenceDirection d);
  // Text that the form itself puts into a memo: never previewed.
  void SetMemoText(TSequenceDirection d, const QString& text);
  void ShowKey(const std::string& key);
  int Multiple(TSequenceDirection d) const;
  void Guard(const std::function<void()>& command);

  TDM& dm_;
  TSequenceEntry entry_;
  bool creating_ = true;
  bool writing_ = false;
  bool written_ = false;
  QPlainTextEdit *memo1_, *memo2_;
  QLabel *totalwarp_, *totalweft_, *totalWarpLabel_, *totalWeftLabel_;
  QRadioButton* units_[2];
  QCheckBox *symchaine_, *symtrame_, *apchaine_, *aptrame_, *multipleChaineCB_, *multipleTrameCB_;
  QSpinBox *multipleChaineEdit_, *multipleTrameEdit_;
  QDoubleSpinBox* coeffValue_;
  std::unique_ptr<TFormTranslator> translator_;
};

// The form while it is shown.
extern QPointer<TClavier> ClavierForm;
