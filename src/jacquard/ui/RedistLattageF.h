// "Redistribution du lattage": the design colours to redistribute (a check
// list drawn with each colour's swatch) and, per technical lat, the sequence
// that replaces it. "&Valider" rewrites the lat table; OK and Cancel only close.
#pragma once

#include <QDialog>

class QListWidget;
class QTableWidget;
class QPushButton;
class TJacquardDesign;

class TRedistLattageForm : public QDialog {
  Q_OBJECT
public:
  explicit TRedistLattageForm(TJacquardDesign& design, QWidget* parent = nullptr);

  QListWidget* ColorListBox = nullptr;
  QTableWidget* Grid1 = nullptr;
  QPushButton* TntSpeedButton1 = nullptr;  // "&Valider"
  QPushButton* TntSpeedButton2 = nullptr;  // "&Initialiser"
  QPushButton* OkBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

  // False (with a message, the lat table untouched) when a text is refused.
  bool Apply();
  void ClearTexts();

private:
  TJacquardDesign& design_;
};
