// The editor of the machine-function table "Fonctions spéciales": 52
// conditions by 32 function hooks as check boxes, the ".fct" file, and the
// copy into the machine when the editor closes.
#pragma once

#include <QDialog>

class QTableWidget;
class TJacquardExport;

class TFunctionsForm : public QDialog {
  Q_OBJECT
public:
  TFunctionsForm(TJacquardExport& owner, QWidget* parent = nullptr);

  QTableWidget* Grid() const { return grid_; }
  bool Cell(int column, int row) const;
  void SetCell(int column, int row, bool on);
  // The check boxes back to the machine's table ("Tout effacer").
  void LoadFromMachine();
  void ActOpenExecute();
  void ActSaveExecute();
  // True when the file was taken (a newer version leaves the grid as it was).
  bool OpenFile(const std::string& fileName);

protected:
  void closeEvent(QCloseEvent* e) override;

private:
  TJacquardExport& owner_;
  QTableWidget* grid_ = nullptr;
};
