// The care codes ("Codes d'entretien") and bar codes ("Code barre") of the
// colourways: two small modal dialogs of the technical data form, each with
// one grid row per colourway, written into the fabric on OK only.
#pragma once

#include <QDialog>
#include <QImage>
#include <QPixmap>

class QAction;
class QLabel;
class QPushButton;
class QTableWidget;
class TDM;

// The picture of care symbol index of a kind (0 washing .. 4 tumble drying),
// 30 x 25 pixels; a null picture for an index beyond the kind's list.
QPixmap CareSymbolPicture(int kind, int index);

class TEntretienForm : public QDialog {
  Q_OBJECT
public:
  explicit TEntretienForm(TDM& dm, QWidget* parent = nullptr);
  QTableWidget* AdvStringGrid1;
  QAction* ActApplyToAll;
  QPushButton *OkBtn, *CancelBtn;

  void ActApplyToAllExecute();
  void OkBtnClick();

private:
  TDM& dm_;
};

class TBarcodeForm : public QDialog {
  Q_OBJECT
public:
  explicit TBarcodeForm(TDM& dm, QWidget* parent = nullptr);
  QTableWidget* Grid;
  // The code of the current row as the report prints it (Code 128).
  QLabel* Preview;
  QPushButton *OkBtn, *CancelBtn;

  void OkBtnClick();
  void UpdatePreview();

private:
  TDM& dm_;
};
