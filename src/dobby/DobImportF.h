// "Importation de tissu": the floating window that reads a simplified
// dobby fabric (.dob), shows its warp and weft sequences as colour strips
// and offers one of them to the 2D design as its pending sequence.
#pragma once

#include <QPointer>
#include <QWidget>

class QAction;
class QLabel;
class QRadioButton;
class TDM;
class TMainWindow;

class TDobImportForm : public QWidget {
  Q_OBJECT
public:
  TDobImportForm(TDM& dm, TMainWindow* mainForm, QWidget* parent = nullptr);
  ~TDobImportForm() override;

  // The dobby-file dialog and the reading of the chosen file.
  void ActOpenExecute();
  // The chosen sequence becomes the pending design sequence.
  void ActImportSequenceExecute();
  // The labels and strips from the import buffers.
  void ShowImportedSequences();

  QAction* OpenAction() const { return actOpen_; }
  QAction* ImportAction() const { return actImport_; }
  QRadioButton* SeqRG(int index) const { return seqRG_[index]; }
  QLabel* LabelChaine() const { return labelChaine_; }
  QLabel* LabelTrame() const { return labelTrame_; }
  QLabel* ImgViewChaine() const { return imgChaine_; }
  QLabel* ImgViewTrame() const { return imgTrame_; }

protected:
  void closeEvent(QCloseEvent* e) override;

private:
  TDM& dm_;
  QPointer<TMainWindow> main_;
  QAction *actOpen_, *actImport_;
  QRadioButton* seqRG_[2];
  QLabel *labelChaine_, *labelTrame_, *imgChaine_, *imgTrame_;
};

extern QPointer<TDobImportForm> DobImportForm;
