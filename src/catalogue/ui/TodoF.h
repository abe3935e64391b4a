// The task list window: tasks with subject, customer, notes, status,
// priority, completion and dates, kept in ".tod" files, with the shown
// columns remembered in "TodoWeave.Ini". A child window of the main window.
#pragma once

#include <QWidget>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/TodoList.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TDM;
class TFormTranslator;
class TMainWindow;

class TToDoForm : public QWidget {
  Q_OBJECT
public:
  // iniPath: the settings file; defaultFile: the list used when none was.
  TToDoForm(std::string iniPath, std::string defaultFile, QWidget* parent = nullptr);
  ~TToDoForm() override;

  std::vector<TTodoItem>& Items() { return items_; }
  // Column indices (0 Reference .. 10 Total time) in the list's order.
  const std::vector<int>& Columns() const { return columns_; }
  QListWidget* FieldList() const { return fieldList_; }
  QTreeWidget* List() const { return list_; }
  QCheckBox* PreviewNotes() const { return checkBox1_; }
  const std::string& FileName() const { return fileName_; }
  bool Modified() const { return modified_; }

  void SetColumnShown(int column, bool shown);
  void SetPreview(bool on);
  void AddTask();
  void DeleteTask();
  void SaveList();
  void OpenList();
  void ClearList();
  // A task edited in place; a text the column cannot take changes nothing.
  void EditDone(int row, int column, const QString& text);
  // The list ordered by a task column (a click on its header turns it round).
  void SortBy(int column, bool ascending);
  int SortColumn() const { return sortColumn_; }
  // Asks when there are unsaved edits; false keeps the window open.
  bool CanClose();

protected:
  void closeEvent(QCloseEvent* e) override;

private:
  void Fill();
  bool LoadFrom(const std::string& path);
  void WriteSettings();
  std::string iniPath_;
  std::string fileName_;
  std::vector<TTodoItem> items_;
  std::vector<int> columns_;
  bool modified_ = false;
  bool filling_ = false;
  bool settingsWritten_ = false;
  int sortColumn_ = -1;
  bool sortAscending_ = true;
  QTreeWidget* list_;
  QListWidget* fieldList_;
  QLabel* curItem_;
  QCheckBox* checkBox1_;
  std::unique_ptr<TFormTranslator> translator_;
};

// The main window's task list command: one window at a time, a child of the
// document area.
void AttachTodoCommands(TMainWindow& form, TDM& dm);
TToDoForm* TodoFormInstance();
