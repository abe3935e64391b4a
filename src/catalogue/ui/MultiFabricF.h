// "Impression Multi-tissus": the list of (fabric, colourway) jobs that the
// several-fabrics sheet prints on one page layout. The fabrics are picked
// from a folder tree and its thumbnails, the colourways ticked and added.
#pragma once

#include <QWidget>
#include <functional>

#include "reports/MultiFabricJobs.h"

class QAction;
class QButtonGroup;
class QFileSystemModel;
class QListWidget;
class QTreeView;
class QTreeWidget;
class TDM;
class TMainWindow;
class TXPThumbsView;

class TMultiFabricForm : public QWidget {
public:
  explicit TMultiFabricForm(TDM& dm, QWidget* parent = nullptr);
  ~TMultiFabricForm() override;

  TMultiFabricJobList Jobs;
  // The several-fabrics sheet (it sets the run's multi-fabric printing, sender
  // ActPrint with tag 99); "Imprimer la liste" stays disabled without it.
  static inline std::function<void(TMultiFabricForm&)> RunMultiFabricReport;

  QTreeView* VirtualExplorerTreeview1 = nullptr;
  TXPThumbsView* thumbs = nullptr;
  QListWidget* VarianteList = nullptr;
  QTreeWidget* Recap = nullptr;
  QButtonGroup* SortByCB = nullptr;
  QButtonGroup* SensCB = nullptr;
  QAction *ActOpenMatrix, *ActAddMatrix, *ActRemoveMatrix, *ActPrint, *ActClear, *ActSave, *ActOpen, *ActGroup,
      *ActUngroup, *ActContract, *ActExpand, *ActSelectAllColorways, *ActDeselectAllColorways;

  void ShowFolder(const std::string& folder);
  // The fabric whose colourways are listed (a thumbnail click).
  void ChooseFabric(const std::string& fabricFile);
  const std::string& ChosenFabric() const { return fabric_; }
  void OpenMatrix();
  void AddMatrix();
  void RemoveMatrix();
  bool Clear();  // false when the user declined
  void Save();
  void Open();
  void Group(bool grouped);
  bool Grouped() const { return grouped_; }
  void UpdateActions();

protected:
  void closeEvent(QCloseEvent* e) override;

private:
  void Rebuild();
  void ApplySort();
  TDM& dm_;
  QFileSystemModel* folders_ = nullptr;
  std::string fabric_;
  bool grouped_ = false;
};

extern TMultiFabricForm* MultiFabricForm;
// Creates the window on first use, else brings it to the front.
TMultiFabricForm* ShowMultiFabricForm(TMainWindow& form, TDM& dm);
