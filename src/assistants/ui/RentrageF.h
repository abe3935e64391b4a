// "Bibliothèque de rentrage": browses the library table "Drafting", filters
// it by name, shaft count and repeat, edits the records' names and comments,
// and copies a stored drafting into the open fabric.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <array>
#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;
class TDataSet;
class TDM;
class TFormTranslator;

class TRentrageForm : public QDialog {
  Q_OBJECT
public:
  explicit TRentrageForm(TDM& dm, QWidget* parent = nullptr);
  ~TRentrageForm() override;

  // The records shown: name, shafts, drafting repeat, denting repeat, comments.
  QTableWidget* Grid;
  // First, prior, next, last, insert, delete, edit, post, cancel, refresh.
  std::array<QToolButton*, 10> Navigator{};
  QLineEdit *NomEdit, *NBCadresEdit, *RapportEdit;
  QComboBox *opname, *opcadre, *oprapport;
  QPushButton *FindBtn, *ClearFindBtn, *UseRentrageBtn;
  // The conditions given to the table, one a line.
  QStringList Conditions;
  bool Filtered() const { return filtered_; }

  void FindBtnClick();
  void ClearFindBtnClick();
  void UseRentrageBtnClick();
  // Moves the table to the record of a grid row.
  void SelectRow(int row);
  // Reads the table's records that pass the filter into the grid.
  void Reload();

protected:
  void done(int result) override;

private:
  TDataSet* Table() const;
  void Navigate(int button);
  void CellEdited(int row, int column);
  void UpdateButtons();

  TDM& dm_;
  bool undoPending_ = true;
  bool filtered_ = false;
  bool loading_ = false;
  std::unique_ptr<TFormTranslator> translator_;
};

extern QPointer<TRentrageForm> RentrageForm;
