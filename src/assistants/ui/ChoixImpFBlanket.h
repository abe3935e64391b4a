// The print choice of a blanket: a report template and the crossings of
// warp and weft colourways to print, in the order chosen. Modal, made by
// the blanket print of the reports.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "assistants/Blanket.h"

class QListWidget;
class QPushButton;
class TDM;

class TChoixImpFormBlanket : public QDialog {
  Q_OBJECT
public:
  // reportTemplateFile: the template chosen last, written back on closing;
  // choice receives the crossings.
  TChoixImpFormBlanket(TDM& dm, std::string& reportTemplateFile, TBlanketPrintChoice& choice, QWidget* parent = nullptr);

  QListWidget *FileListBox1, *ListeChaine, *ListeTrame, *Selectedlist;
  QPushButton *ActSelect, *ActRemove, *TousBtn, *AucunBtn, *OkBtn, *CancelBtn;

  void ActSelectExecute();
  void ActRemoveExecute();
  void TousBtnClick();
  void AucunBtnClick();
  // "OK" and "Annuler" alike store the chosen template and crossings.
  void OkBtnClick(bool accepted);

private:
  void UpdateButtons();
  void AddLine(int warp, int weft);
  TDM& dm_;
  std::string& templateFile_;
  TBlanketPrintChoice& choice_;
  std::vector<std::string> paths_;
};
