// "Impression Multi-tissus": the list of (fabric, colourway) jobs that the
// several-fabrics sheet prints on one page layout. The fabrics are picked
// from a folder tree and its thumbnails, the colourways ticked and added.
#pragma once

#include <functional>

#include "catalogue/ui/PrintListForm.h"
#include "reports/MultiFabricJobs.h"

class QButtonGroup;
class QFileSystemModel;
class QTreeView;
class TMainWindow;

class TMultiFabricForm : public TPrintListForm {
public:
  explicit TMultiFabricForm(TDM& dm, QWidget* parent = nullptr);
  ~TMultiFabricForm() override;

  TMultiFabricJobList Jobs;
  // The several-fabrics sheet (it sets the run's multi-fabric printing, sender
  // ActPrint with tag 99); "Imprimer la liste" stays disabled without it.
  static inline std::function<void(TMultiFabricForm&)> RunMultiFabricReport;

  QTreeView* VirtualExplorerTreeview1 = nullptr;
  QButtonGroup* SortByCB = nullptr;
  QButtonGroup* SensCB = nullptr;
  QAction *ActOpenMatrix, *ActRemoveMatrix;

  void ShowFolder(const std::string& folder);
  const std::string& ChosenFabric() const { return fabric_; }
  void OpenMatrix();
  void AddMatrix() override;
  void RemoveMatrix();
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
  void ApplySort();
  QFileSystemModel* folders_ = nullptr;
};

extern TMultiFabricForm* MultiFabricForm;
// Creates the window on first use, else brings it to the front.
TMultiFabricForm* ShowMultiFabricForm(TMainWindow& form, TDM& dm);
