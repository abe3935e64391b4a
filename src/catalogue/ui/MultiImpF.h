// "Impression multiple": the batch print. Each task is a fabric picked from
// the folder's thumbnails, a print sheet and the ticked colourways; the list
// prints in one run with a number of copies, is saved and reopened as a task
// list file (".tsk"), and goes to the print spooler when the settings say so.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "reports/BatchPrint.h"
#include "reports/PrintSpool.h"

class QAction;
class QListWidget;
class QSpinBox;
class QTreeWidget;
class TDM;
class TMainWindow;
class TXPThumbsView;

class TMultiImpForm : public QWidget {
public:
  explicit TMultiImpForm(TDM& dm, QWidget* parent = nullptr);
  ~TMultiImpForm() override;

  TMultiPrintTaskList Tasks;
  // The spooler program's commands of the main window's module list (0
  // before, 1 after a spooled run); unset, nothing is started.
  static inline std::function<void(int item)> ActivateSpoolerModule;

  QListWidget* FileListBox1 = nullptr;
  TXPThumbsView* thumbs = nullptr;
  QListWidget* VarianteList = nullptr;
  QTreeWidget* Recap = nullptr;
  QSpinBox* CopyEdit = nullptr;
  QAction *ActSelectFolder, *ActAddMatrix, *ActPrint, *ActClear, *ActSave, *ActOpen, *ActGroup, *ActUngroup,
      *ActContract, *ActExpand, *ActSelectAllColorways, *ActDeselectAllColorways;

  bool SpoolTableOpen() const { return spool_.IsOpen(); }
  TPrintSpoolTable& SpoolTable() { return spool_; }
  void ShowFolder(const std::string& folder);
  const std::string& Folder() const { return folder_; }
  // The fabric whose colourways are listed (a thumbnail click).
  void ChooseFabric(const std::string& fabricFile);
  // The print sheet of the list, by its path; false when it is not listed.
  bool ChooseSheet(const std::string& sheetFile);
  std::string SelectedSheet() const;
  void SelectFolder();
  void AddMatrix();
  void Print();
  bool Clear();  // false when the user declined
  void Save();
  void Open();
  void Group(bool grouped);
  void UpdateActions();

protected:
  void closeEvent(QCloseEvent* e) override;

private:
  void Rebuild();
  TDM& dm_;
  TPrintSpoolTable spool_;
  std::vector<std::string> sheets_;
  std::string fabric_, folder_;
  bool grouped_ = false;
};

extern TMultiImpForm* MultiImpForm;
// Creates the window on first use, else brings it to the front.
TMultiImpForm* ShowMultiImpForm(TMainWindow& form, TDM& dm);
