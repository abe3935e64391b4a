// The technical section ("Section technique"): drafting, peg plan and
// drawdown of the open fabric side by side, with the selvedges, in seven
// coupled grid views that scroll in step. It owns no fabric data: it draws
// the data module's document and hears its redraw requests as an observer.
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>
#include <vector>

#include "dobby/TechEdit.h"
#include "dobby/TechSection.h"
#include "document/FabricObserver.h"

class TFormTranslator;
struct TTechPaintScratch;

class QAction;
class QLabel;
class TDM;
class TDrawDown;

class TTechDobbyForm : public QWidget, public IFabricObserver {
  Q_OBJECT
public:
  // cellSize and colourMode as the main window's zoom bar and "N et B" give them.
  TTechDobbyForm(TDM& dm, int cellSize, bool colourMode, QWidget* parent = nullptr);
  ~TTechDobbyForm() override;

  TTechSection& Section() { return section_; }
  TDrawDown* View(TTechView v) const { return views_[std::size_t(v)]; }
  const TCellGrid& Grid(TTechView v) const { return grids_[std::size_t(v)]; }
  QWidget* GapPanel() const { return gapPanel_; }

  int CellSize() const { return cellSize_; }
  void SetCellSize(int cell) { cellSize_ = std::clamp(cell, 1, 64); }
  bool ColourMode() const { return colourMode_; }
  void SetColourMode(bool colour) { colourMode_ = colour; }

  void LayoutViews();
  void RedrawAll();
  void InitColours() { section_.InitColours(); }
  void DrawDrafting();
  void DrawPegPlan();
  void DrawWeave();
  void DrawLeftSelvedgeDrafting() { DrawSelvedgeDrafting(false); }
  void DrawRightSelvedgeDrafting() { DrawSelvedgeDrafting(true); }
  void DrawLeftSelvedgeWeave() { DrawSelvedgeWeave(false); }
  void DrawRightSelvedgeWeave() { DrawSelvedgeWeave(true); }
  void BuildColumnMap() { section_.BuildColumnMap(); }
  int DisplayColumnCount() const { return section_.DisplayColumnCount(); }
  int ColumnToEnd(int c) const { return section_.ColumnToEnd(c); }
  int ColumnMapEntry(int c) const { return section_.ColumnMapEntry(c); }
  // Asks for a file name and saves the weave picture; false when nothing was saved.
  bool SaveWeaveImage();
  // The weave picture written straight to fileName (after the dialog).
  bool SaveWeaveImageTo(const QString& fileName);

  // The editing of the views' cells and the block commands.
  TTechEditor& Editor() { return editor_; }
  // Selection rectangle (inclusive) and the drafting line tool, set by the editing.
  TTechSelection& Selection;
  TLineState& LineState;
  // The selection tool of the main window: the views take bands.
  void SetSelectTool(bool on);
  // The window's own commands (invert, fills, repeats, mirror, flip,
  // insertion and deletion), by name; each enabled as its state routine says.
  QAction* Command(const char* name) const;
  void UpdateCommands();
  // Applies what an edit asks to be redrawn.
  void ApplyRedraw(unsigned what);

  void FormResize();

  // IFabricObserver: the data module's redraw requests.
  void TechnicalSectionResize() override { FormResize(); }
  void TechnicalSectionLayoutViews() override { LayoutViews(); }
  // The colours changed (colourway, opened fabric): new palette, new picture.
  void RepaintColourBox() override;

protected:
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

private:
  void FormCreate();
  void FormShow();
  void DrawSelvedgeDrafting(bool right);
  void DrawSelvedgeWeave(bool right);
  void Present(TTechView v);
  // The view's bitmap from its grid, when the view asks for it.
  void FillBitmap(TTechView v, QImage& bitmap) const;
  bool SelvedgesShown() const;
  // The view's cells straight from its grid into the painter's pixels, with
  // its grid lines in the same pass where nothing is drawn between them;
  // false leaves the cells to the view.
  bool PaintCells(TTechView v, QPainter& p);
  const std::vector<TGridLine>& ViewLines(TTechView v);
  void PaintLines(TTechView v, QPainter& p);
  void ConnectScrolling();
  void ConnectEditing();
  void CreateCommands();
  void RefreshTools();
  void ShowCommandMenu();

  TDM& dm_;
  std::unique_ptr<TFormTranslator> translator_;
  TTechSection section_;
  TTechEditor editor_;
  std::vector<QAction*> commands_;
  std::array<TDrawDown*, 7> views_{};
  std::array<TCellGrid, 7> grids_;
  QWidget* corner_ = nullptr;
  QWidget* gapPanel_ = nullptr;
  int cellSize_ = 10;
  bool colourMode_ = true;
  bool closing_ = false;
  bool shown_ = false;
  // Grid lines are blended here before they go on a view; kept transparent.
  QImage linesOverlay_;
  std::unique_ptr<TTechPaintScratch> scratch_;
  // The lines a view's cells were painted with, in the paint under way.
  std::array<bool, 7> linesPainted_{};
};

// The one technical section while it is open.
extern QPointer<TTechDobbyForm> TechDobbyForm;
// The drafting wizard while it is open, and the end it edits (0-based
// display column of the drafting); the section frames that end.
extern QPointer<QWidget> DraftWizardForm;
extern int DraftWizardCurrentEnd;
// Grid lines blended straight into the pixels a view paints into, where the
// painter allows it; false always goes through an overlay image (for tests).
extern bool TechLinesInPlace;
// The views' cells put straight from their grids into the pixels a view
// paints into, where the painter allows it; false always draws the views'
// bitmaps (for tests).
extern bool TechCellsInPlace;
