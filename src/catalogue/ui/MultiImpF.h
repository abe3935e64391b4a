// "Impression multiple": the batch print. Each task is a fabric picked from
// the folder's thumbnails, a print sheet and the ticked colourways; the list
// prints in one run with a number of copies, is saved and reopened as a task
// list file (".tsk"), and goes to the print spooler when the settings say so.
#pragma once

#include <functional>
#include <memory>

#include "catalogue/ui/PrintListForm.h"
#include "reports/BatchPrint.h"
#include "reports/PrintSpool.h"

class QListWidget;
class QSpinBox;
class TMainWindow;

class TMultiImpForm : public TPrintListForm {
public:
  explicit TMultiImpForm(TDM& dm, QWidget* parent = nullptr);
  ~TMultiImpForm() override;

  TMultiPrintTaskList Tasks;
  // The spooler program's commands of the main window's module list (0
  // before, 1 after a spooled run); unset, nothing is started.
  static inline std::function<void(int item)> ActivateSpoolerModule;

  QListWidget* FileListBox1 = nullptr;
  QSpinBox* CopyEdit = nullptr;
  QAction* ActSelectFolder;

  bool SpoolTableOpen() const { return spool_.IsOpen(); }
  TPrintSpoolTable& SpoolTable() { return spool_; }
  void ShowFolder(const std::string& folder);
  const std::string& Folder() const { return folder_; }
  // The print sheet of the list, by its path; false when it is not listed.
  bool ChooseSheet(const std::string& sheetFile);
  std::string SelectedSheet() const;
  void SelectFolder();
  void AddMatrix() override;
  void Print() override;
  bool Clear() override;
  void Save() override;
  void Open() override;
  void UpdateActions() override;

protected:
  void closeEvent(QCloseEvent* e) override;
  QString ColourwayText(int colourway) const override;
  void Rebuild() override;

private:
  TPrintSpoolTable spool_;
  std::vector<std::string> sheets_;
  std::string folder_;
};

extern TMultiImpForm* MultiImpForm;
// Creates the window on first use, else brings it to the front.
TMultiImpForm* ShowMultiImpForm(TMainWindow& form, TDM& dm);
