// "Impression": the draft print's dialog, where the user drags on a page
// preview the rectangle that the simulation will fill and picks the
// colourway to print.
#pragma once

#include <QDialog>
#include <memory>

#include "reports/PrintAreaSelection.h"

class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QPrinter;
class TSelImpPage;

class TSelImpForm : public QDialog {
public:
  TSelImpForm(TDM& dm, QPrinter& printer, QWidget* parent = nullptr);
  ~TSelImpForm() override;

  TPrintAreaSelection Selection;
  QListWidget* VARCBList = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QPushButton* okBtn = nullptr;
  QRadioButton* Portrait = nullptr;
  QRadioButton* Landscape = nullptr;
  TSelImpPage* Page = nullptr;

  // The pointer on the page, in millimetres (the page widget's events).
  void PageMouseDown(double x, double y);
  void PageMouseMove(double x, double y, bool leftButton);
  void PageMouseUp();
  void TakePrintableBox();

private:
  QPrinter& printer_;
};
