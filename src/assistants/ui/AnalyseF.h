// The weave analyser ("Analyse d'armures"): a document window in which the
// user draws or imports a weave on a grid of cells, edits it with the
// selection, its own clipboard, transforms and fills, then analyses it into
// shafts, drafting and peg plan and validates them into the fabric. The
// selection is a rectangle of a region layer on the weave view, drawn, moved
// and resized with the mouse and snapped to whole cells.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "assistants/WeaveAnalysis.h"
#include "imaging/zview/ZRegionLayer.h"

class QAction;
class QLabel;
class QSpinBox;
class QToolBar;
class TDM;
class TMainWindow;
class TZImageBox;

class TAnalyseForm : public QWidget {
  Q_OBJECT
public:
  explicit TAnalyseForm(TDM& dm, QWidget* parent = nullptr);
  ~TAnalyseForm() override;

  TWeaveAnalysis& Analysis() { return analysis_; }
  TZDataBitMap& WeaveGrid() { return analysis_.WeaveGrid; }
  TZDataBitMap& DraftingGrid() { return analysis_.DraftingGrid; }
  TZDataBitMap& PegPlanGrid() { return analysis_.PegPlanGrid; }
  TZDataBitMap& ClipboardGrid() { return clipboardGrid_; }
  TZImageBox& WeaveView() { return *zArmure_; }
  TZImageBox& DraftingView() { return *zRentrage_; }
  QWidget& DraftingPanel() { return *panelRentrage_; }
  // "Outils de selections", switched by ActSelect; "Rectangle", which no command activates.
  TZRegionLayer& SelectionLayer() { return *layer1_; }
  TZRegionLayer& RectangleLayer() { return *layer2_; }
  QAction* Action(const char* name) const;
  QSpinBox& ThreadsEdit() { return *nbFils_; }
  QSpinBox& PicksEdit() { return *nbDuites_; }
  QSpinBox& MaxShaftsEdit() { return *nbCMax_; }
  QLabel& WarpSwatch() { return *panelOurdissage_; }
  QLabel& WeftSwatch() { return *panelTramage_; }

  // The selected cells, inclusive, as the layer's object handler left them.
  TRect SelectionRect{0, 0, -1, -1};
  const int CellSize = 10;
  bool Closing = false;

  // The idle update of the commands' states.
  void UpdateActions();
  void LayoutDraftingPanel();
  // Mouse on the views, in bitmap units.
  void WeaveMouseDown(bool right, double x, double y);
  void WeaveMouseMove(unsigned shift, double x, double y);
  void DraftingMouseDown(double x, double y);
  void DraftingMouseMove(double x, double y);
  // The object handler of both region layers.
  void SelectionObject(TZRegionLayer& layer, TObjectAction action, int num);
  // A library weave dropped at cell (x, y): tiled into the selection.
  bool AcceptsWeaveDrop(double x, double y) const;
  void DropWeave(const TBytes& picture);

protected:
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  QAction* AddAction(QToolBar* bar, const char* name, const QString& caption, std::function<void()> run,
                     const QString& hint = {});
  void BuildViews();
  void Run(const std::function<void()>& command);
  void TakeLocalUndo() { analysis_.TakeLocalUndo(); }
  void ShowGrids();
  void SetSpinsFromGrid();
  void ScrollWeaveToBottom();
  void RepaintWeave(const TRect* cells = nullptr);
  void RepaintDrafting(const TRect* cells = nullptr);
  bool SelectionActive() const;
  bool ClipSelection(TRect& r) const;
  // op on the selected cells (active selection) or on the whole weave.
  void Transform(const std::function<void(TZDataBitMap&)>& op);
  void PaintCell(int x, int y, bool right);
  void FollowWarp(int end);
  void FollowWeft(int row);
  void PaintGridLines(TZImageBox& box, const TZDataBitMap& grid, bool drafting);
  void SyncScroll(bool fromWeave);

  void ResizeWidth();
  void ResizeHeight();
  void NewWeave();
  void ImportFromSection();
  void ImportPicture();
  void ExportPicture();
  void InsertOrDelete(bool columns, bool insert);
  void Copy();
  void Paste();
  void Clear();
  void Crop();
  void Rotate(bool clockwise);
  void Fill(int tag);
  void AutoCrop();
  void Analyse();
  void ShowDrafting(bool on);
  void Validate();
  void Undo();

  TDM& dm_;
  TWeaveAnalysis analysis_;
  TZDataBitMap clipboardGrid_, selectionGrid_;
  TZImageBox* zArmure_ = nullptr;
  TZImageBox* zRentrage_ = nullptr;
  QWidget* panelRentrage_ = nullptr;
  QWidget* panelVide_ = nullptr;
  QLabel* panelOurdissage_ = nullptr;
  QLabel* panelTramage_ = nullptr;
  int warpTag_ = -1, weftTag_ = -1;
  QSpinBox* nbFils_ = nullptr;
  QSpinBox* nbDuites_ = nullptr;
  QSpinBox* nbCMax_ = nullptr;
  std::unique_ptr<TZRegionLayer> layer1_, layer2_;
  std::unique_ptr<TZDataBitMap> swatch_;
  bool snapping_ = false, syncing_ = false;
};

// The one analyser, while it exists.
extern TAnalyseForm* AnalyseForm;
// Creates the analyser on first use; shows it maximised and in front.
TAnalyseForm* ShowAnalyseForm(TMainWindow& form, TDM& dm);
