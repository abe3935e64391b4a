// The dataset filter dialog: a component that keeps a table's filter text,
// options and switch, and the form where the user builds the filter from a
// list of simple conditions. The component's one form keeps its list from
// one showing to the next.
#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/FilterConditions.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class TDataSet;
class TFormTranslator;

class TFFilterDialog : public QDialog {
  Q_OBJECT
public:
  explicit TFFilterDialog(QWidget* parent = nullptr);
  ~TFFilterDialog() override;

  // What the component hands over before showing and takes back after OK.
  TDataSet* Table = nullptr;
  std::string Title;
  std::string Filter;
  bool CaseInsensitive = false;
  bool NoPartialCompare = false;
  bool Filtered = false;

  const std::vector<std::string>& Lines() const { return list_.Lines; }
  // The form's actions, as its buttons run them.
  void AddToList();
  void DeleteSelected();
  void ApplyFilter();
  void RemoveFilter();
  void SaveList();
  void OpenList();
  void UpdateButtons();
  void ResetEditor();

  QComboBox* ColumnNames() const { return cbColNames_; }
  QComboBox* Operators() const { return cbOperators_; }
  QLineEdit* ValueEdit() const { return edValue_; }
  QRadioButton* AndButton() const { return rbAND_; }
  QRadioButton* OrButton() const { return rbOR_; }
  QListWidget* List() const { return listBox_; }
  QCheckBox* CaseSensitive() const { return chkCaseSensitive_; }
  QCheckBox* PartialCompare() const { return chkPartialCompare_; }

protected:
  void showEvent(QShowEvent* e) override;
  void done(int result) override;

private:
  void ShowLines();
  TFilterConditionList list_;
  std::vector<std::string> fieldNames_;
  bool wasOpen_ = false;
  std::int64_t bookmark_ = 0;
  bool prepared_ = false;
  QComboBox* cbColNames_;
  QComboBox* cbOperators_;
  QLineEdit* edValue_;
  QRadioButton* rbAND_;
  QRadioButton* rbOR_;
  QPushButton* btnAdd_;
  QListWidget* listBox_;
  QPushButton* deleteBtn_;
  QCheckBox* chkCaseSensitive_;
  QCheckBox* chkPartialCompare_;
  QPushButton* saveBtn_;
  QPushButton* openBtn_;
  QPushButton* applyBtn_;
  QPushButton* suppressBtn_;
  std::unique_ptr<TFormTranslator> translator_;
  QPushButton* cancelBtn_;
};

class TFilterDialog : public QObject {
  Q_OBJECT
public:
  explicit TFilterDialog(QObject* parent = nullptr, QWidget* formParent = nullptr);
  ~TFilterDialog() override;

  // Setting the table copies its filter text, options and switch.
  void SetTable(TDataSet* table);
  TDataSet* Table() const { return table_; }
  std::string Title;
  std::string Filter;
  bool CaseInsensitive = false;
  bool NoPartialCompare = false;
  bool Filtered = false;

  // True when the form was closed by applying or removing the filter, which
  // then goes to the table; false on Cancel, nothing changed. Throws
  // EWeaveError "Propriété Table manquante." without a table.
  bool Execute();
  TFFilterDialog* Form() const { return form_.data(); }

private:
  TDataSet* table_ = nullptr;
  // The form may have a window as parent, which can free it first.
  QPointer<TFFilterDialog> form_;
};
