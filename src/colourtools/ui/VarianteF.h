// The colourway editor "Variantes": every colourway of the fabric at once,
// the warp grid above the weft grid, its yarn-folder tool bar, the ribbon
// page "Variante" shown while it is open, and the main window's colourway
// actions that forward to it. One instance; closing it refreshes the active
// colours from the current colourway and frees it.
#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "colourtools/ColourwayModel.h"
#include "document/FabricObserver.h"

class QAction;
class QSplitter;
class TColourwayCommands;
class TColourwayGrid;
class TDM;
class TFormTranslator;
class TMainWindow;

class TVarianteForm : public QWidget, public IFabricObserver {
  Q_OBJECT
public:
  // mainForm may be null (the editor alone, as in tests).
  TVarianteForm(TDM& dm, TMainWindow* mainForm, QWidget* parent = nullptr);
  ~TVarianteForm() override;

  TColourwayModel& Model() { return model_; }
  TColourwayGrid* GrilleChaine() const { return warp_; }
  TColourwayGrid* GrilleTrame() const { return weft_; }
  TColourwayGrid* Grid(TColourwaySide side) const { return side == TColourwaySide::Warp ? warp_ : weft_; }
  QAction* Action(const char* name) const;

  // The opening steps, run again to rebuild the grids (the wizard, a new yarn folder).
  void FormCreate();
  void FillYarnFileCombo();
  const QStringList& YarnNames() const { return yarnNames_; }
  // Both grids show the document again.
  void RefreshGrids();

  // The operations of the ribbon page "Variante".
  void NewColourway();
  void NewCopy();
  void DeleteColourway();
  void WarpToWeft();
  void WeftToWarp();
  void CopyRow(TColourwaySide side);
  void PasteRow(TColourwaySide side);
  void ExchangeSlots(TColourwaySide side);
  void ExportColourways();
  void ImportColourways();
  void InsertColourway(int position);
  void MoveColourway(int from, int to);
  // The editor-only actions.
  void ChangeYarnFolder();
  void ResetFolder();
  void ValidFiltre();
  void ShowPager();

  // The folder dialog of ActChangeYarnFolder; the chosen folder, nothing
  // when cancelled. Tests replace it.
  std::function<std::optional<std::string>(const std::string& start)> AskFolder;
  // The virtual-yarn designer on a slot (the right click); empty: no designer.
  static std::function<void(TColourwaySide side, int colourway, int slot)>& OpenVirtualYarnDesigner();

  // IFabricObserver
  void SetColourwayGridCell(bool weft, int column, int row, const std::string& text) override;
  void CloseFabricWindows() override;

protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

private:
  void BuildActions();
  void BuildTranslator();
  void RestoreMaximisedWindows();
  bool PreviewChecked() const;
  QAction* MainAction(const char* name) const;

  TDM& dm_;
  QPointer<TMainWindow> main_;
  TColourwayModel model_;
  QStringList yarnNames_;
  TColourwayGrid* warp_;
  TColourwayGrid* weft_;
  QSplitter* splitter_;
  std::unique_ptr<TFormTranslator> translator_;
  bool halved_ = false;
  bool closed_ = false;
};

// The one editor while it is open.
extern QPointer<TVarianteForm> VarianteForm;

// ActVar: the editor is made when it is not open and brought to the front in any case.
TVarianteForm* ShowColourwayEditor(TMainWindow& form, TDM& dm);
// The main window's colourway actions of the page "Variante" and ActVar; the
// first five fall back to the commands while no editor is open.
void AttachColourwayEditorCommands(TMainWindow& form, TDM& dm, TColourwayCommands& commands);
