// The analyser keeps its grids in TWeaveAnalysis and edits them with the
// grid tools; this file binds them to the two picture views, the commands
// and the mouse. Every command runs through Run(), which shows what a core
// call threw and ends the command.
#include "assistants/ui/AnalyseF.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "assistants/AnalyseGridEdits.h"
#include "document/DM.h"
#include "document/FabricDocument.h"
#include "document/MainWindowHooks.h"
#include "imaging/GridTransforms.h"
#include "imaging/PictureIO.h"
#include "imaging/ZTransparency.h"
#include "imaging/zview/ui/ZImageBox.h"
#include "jacquard/WeavePicture.h"
#include "jacquard/ui/FlipWeaveF.h"
#include "platform/Errors.h"
#include "platform/UserInterface.h"
#include "frame/FormTranslator.h"
#include "frame/ui/TranslatedControl.h"
#include "frame/ui/MainWindow.h"
#include "frame/ui/WeaveMimeData.h"

// Lets the user draw or import a weave, analyse it into drafting and peg plan, and write the
// result to the fabric. Tool bar actions and mouse handlers change the grids in analysis_, mostly
// after an undo copy, and then repaint. The picture views point straight into those grids, so a
// command that may resize one first detaches its view and ends with ShowGrids, which attaches it
// again. The rectangle on layer1_ limits editing to a part of the weave. This pointer holds the
// one open form: ShowAnalyseForm sets it and the destructor clears it.
TAnalyseForm* AnalyseForm = nullptr;

namespace {

std::string Str(const char* key) { return AnalyseText(key); }

QColor QtColour(TColor c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

// Shows a swatch's colour and letter.
void SetSwatch(QLabel& label, TColor colour, const std::string& letter) {
  const QColor c = QtColour(colour);
  // Qt lightness runs from 0 to 255, so the letter turns black on the lighter half and white on
  // the darker one.
  const QColor text = c.lightness() > 128 ? Qt::black : Qt::white;
  label.setStyleSheet(QString("background-color: %1; color: %2; border: 1px solid gray;").arg(c.name(), text.name()));
  label.setText(QString::fromStdString(letter));
}

}  // namespace

TAnalyseForm::TAnalyseForm(TDM& dm, QWidget* parent) : QWidget(parent), dm_(dm) {
  setObjectName("AnalyseForm");
  FollowLanguage(this, "AnalyseForm", "Caption", "Analyse d'armures", "windowTitle");
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  // One tool bar in four rows short enough for the captions.
  auto* bar = new QToolBar(this);
  bar->setObjectName("SpTBXToolbar1");
  root->addWidget(bar);
  auto* bar2 = new QToolBar(this);
  bar2->setObjectName("SpTBXToolbar1b");
  root->addWidget(bar2);
  auto* bar3 = new QToolBar(this);
  bar3->setObjectName("SpTBXToolbar1c");
  root->addWidget(bar3);
  auto* bar4 = new QToolBar(this);
  bar4->setObjectName("SpTBXToolbar1d");
  root->addWidget(bar4);

  auto spin = [this](const char* name, int lo, int hi, int value) {
    auto* s = new QSpinBox(this);
    s->setObjectName(name);
    s->setRange(lo, hi);
    s->setValue(value);
    return s;
  };
  auto label = [this](const char* key, const char* text) {
    auto* l = new QLabel(this);
    FollowLanguage(l, "AnalyseForm", key, text);
    return l;
  };
  nbFils_ = spin("NBFilsEdit", 2, AnalyseMaxSide, 300);
  nbDuites_ = spin("NBDuitesEdit", 1, AnalyseMaxSide, 300);
  nbCMax_ = spin("NBCMaxEdit", 2, 100, 24);

  bar->addWidget(label("FilsLabel", "Fils"));
  bar->addWidget(nbFils_);
  AddAction(bar, "ActResizeLg", "Redimensionner", [this] { ResizeWidth(); });
  bar->addWidget(label("DuitesLabel", "Duites"));
  bar->addWidget(nbDuites_);
  AddAction(bar, "ActResizeHT", "Redimensionner", [this] { ResizeHeight(); });
  bar->addWidget(label("CadresMaxLabel", "Cadres max"));
  bar->addWidget(nbCMax_);
  bar->addSeparator();
  AddAction(bar, "ActNewWeave", "Nouvelle Armure", [this] { NewWeave(); });
  AddAction(bar, "ActImportFromSection", QString::fromUtf8("Récupérer"), [this] { ImportFromSection(); },
            "Recuperer l'armure de la section tecnique");
  AddAction(bar, "ActImport", "Importer une armure", [this] { ImportPicture(); });
  AddAction(bar, "ActExporter", "Exporter sous forme d'image", [this] { ExportPicture(); });
  AddAction(bar4, "ActAutocrop", "Decoupage automatique", [this] { AutoCrop(); });
  AddAction(bar4, "ActAnalyse", "Analyser l'armure", [this] { Analyse(); });
  // Qt flips a checkable action before it emits triggered, so isChecked() already gives the state
  // the user asked for.
  QAction* hide = AddAction(bar4, "ActHideDrafting", "Rentrage", [this] { ShowDrafting(Action("ActHideDrafting")->isChecked()); },
                            "Hide/show Drafting");
  hide->setCheckable(true);
  AddAction(bar4, "ActValid", "Valider le carton et le rentrage", [this] { Validate(); });

  QAction* sel = AddAction(bar2, "ActSelect", QString::fromUtf8("Sélectionner"), [this] {
    const bool on = Action("ActSelect")->isChecked();
    layer1_->SetActive(on);
    // Leaving the selection tool also drops its rectangle, which disables the commands that need
    // one.
    if (!on) layer1_->ClearObjects(nullptr);
    RepaintWeave();
  });
  sel->setCheckable(true);
  sel->setShortcut(QKeySequence("Ctrl+S"));
  // Declared with its short cut, not on the tool bar.
  auto* deselect = new QAction(QString::fromUtf8("Désélectionner"), this);
  deselect->setObjectName("ActDeselect");
  deselect->setShortcut(QKeySequence("Ctrl+U"));
  deselect->setCheckable(true);
  // This action does not go through AddAction, so it has to call Run and UpdateActions itself.
  connect(deselect, &QAction::triggered, this, [this] {
    Run([this] {
      layer1_->ClearObjects(nullptr);
      layer1_->SetActive(false);
      RepaintWeave();
      UpdateActions();
    });
  });
  addAction(deselect);
  AddAction(bar2, "ActInsertVert", "Inserer des colonnes", [this] { InsertOrDelete(true, true); }, "Insert columns");
  AddAction(bar2, "ActinsertHor", QString::fromUtf8("Inserer des rangées"), [this] { InsertOrDelete(false, true); },
            "Insert rows");
  AddAction(bar2, "ActDeleteVert", "Supprimer des colonnes", [this] { InsertOrDelete(true, false); },
            "Delete vertical stripes");
  AddAction(bar2, "ActDeleteHor", QString::fromUtf8("Supprimer des rangées"), [this] { InsertOrDelete(false, false); },
            "Delete horizontal stripes");
  AddAction(bar2, "ActUndo", QString::fromUtf8("Défaire"), [this] { Undo(); });
  bar2->addSeparator();
  // Copy has to come before Clear, which empties the cells. Clear asks for an undo copy again
  // through Transform, but the weave has not changed in between, so that copy holds the same
  // cells.
  AddAction(bar2, "ActCut", "Couper", [this] {
    TakeLocalUndo();
    Copy();
    Clear();
  })->setShortcut(QKeySequence("Ctrl+X"));
  AddAction(bar2, "ActCopy", "Copier", [this] { Copy(); })->setShortcut(QKeySequence("Ctrl+C"));
  AddAction(bar2, "ActPaste", "Coller", [this] { Paste(); })->setShortcut(QKeySequence("Ctrl+V"));
  AddAction(bar2, "ActClear", "Effacer le contenu", [this] { Clear(); });
  AddAction(bar2, "ActCrop", "Isoler", [this] { Crop(); });
  AddAction(bar3, "ActFlip", "Miroir vertical", [this] { Transform([](TZDataBitMap& g) { MirrorDataBitmap(g, false, true); }); });
  AddAction(bar3, "ActMirror", "Miroir", [this] { Transform([](TZDataBitMap& g) { MirrorDataBitmap(g, true, false); }); });
  AddAction(bar3, "ActRotate270", "Tourner a gauche", [this] { Rotate(false); }, "Turn selection anti-clockwise");
  AddAction(bar3, "ActrRotate90", "Tourner a droite", [this] { Rotate(true); }, "Turn selection clockwise");
  AddAction(bar3, "ActMoveLeft", QString::fromUtf8("Déplacer à gauche"), [this] { Transform([](TZDataBitMap& g) { ShiftColumns(g, false); }); });
  AddAction(bar3, "ActMoveRight", QString::fromUtf8("Déplacer à droite"), [this] { Transform([](TZDataBitMap& g) { ShiftColumns(g, true); }); });
  AddAction(bar3, "ActMoveDown", QString::fromUtf8("Déplacer en Bas"), [this] { Transform([](TZDataBitMap& g) { ShiftRows(g, true); }); });
  AddAction(bar3, "ActMoveUp", QString::fromUtf8("Déplacer en haut"), [this] { Transform([](TZDataBitMap& g) { ShiftRows(g, false); }); });
  AddAction(bar3, "ActFillToile", "Toile", [this] { Fill(0); }, "Plain weave Filling");
  AddAction(bar3, "ActFillTwill", "Serge", [this] { Fill(1); }, "Automatic Twill filling");
  AddAction(bar3, "ActFillSatin", "Satin", [this] { Fill(2); }, "Automatic Sateen filling");
  AddAction(bar3, "ActInvert", "Inverser l'armure", [this] { Transform(InvertGrid); });
  FollowLanguageInActions(this, "AnalyseForm");
  // The swatches of the warp and weft under the mouse.
  auto* panel1 = new QWidget(this);
  panel1->setObjectName("Panel1");
  auto* swatches = new QHBoxLayout(panel1);
  swatches->setContentsMargins(2, 2, 2, 2);
  panelOurdissage_ = new QLabel(panel1);
  panelOurdissage_->setObjectName("PanelOurdissage");
  FollowLanguage(panelOurdissage_, "AnalyseForm", "PanelOurdissage.Hint", "Couleur chaine", "toolTip");
  panelTramage_ = new QLabel(panel1);
  panelTramage_->setObjectName("PanelTramage");
  FollowLanguage(panelTramage_, "AnalyseForm", "PanelTramage.Hint", "Couleur trame", "toolTip");
  for (QLabel* l : {panelOurdissage_, panelTramage_}) {
    l->setFixedSize(40, 20);
    l->setAlignment(Qt::AlignCenter);
    swatches->addWidget(l);
  }
  swatches->addStretch(1);
  root->addWidget(panel1);

  BuildViews();
  root->addWidget(panelRentrage_);
  root->addWidget(zArmure_, 1);

  ShowGrids();
  SetSpinsFromGrid();
  LayoutDraftingPanel();
  ScrollWeaveToBottom();
  // Fills the undo grids with the opening state, then clears the flag so that Undo stays disabled
  // until a first edit.
  TakeLocalUndo();
  analysis_.UndoAvailable = false;

  // Enabled states also depend on things that change without an action of this form, such as the
  // document's jacquard mode or the drawn rectangle, so they are polled five times a second.
  auto* idle = new QTimer(this);
  connect(idle, &QTimer::timeout, this, &TAnalyseForm::UpdateActions);
  idle->start(200);
  UpdateActions();
}

TAnalyseForm::~TAnalyseForm() {
  // The layer bar goes with the form: it is not rebuilt for the layers
  // leaving (new buttons in a window being destroyed crash Qt).
  zArmure_->Image().LayerSupport().Presenter = nullptr;
  // The layers and grids are members and are destroyed before the base class deletes the child
  // views. Layers and bitmaps are therefore detached first, or the views would be left with
  // dangling pointers.
  layer1_->AttachToControl(&zArmure_->Image(), false);
  layer2_->AttachToControl(&zArmure_->Image(), false);
  zArmure_->SetBitmap(nullptr);
  zRentrage_->SetBitmap(nullptr);
  // Lets the next ShowAnalyseForm build a new form instead of using a deleted one.
  if (AnalyseForm == this) AnalyseForm = nullptr;
}

// Builds the drafting view with its spacer panel and the weave view, then the two selection layers
// and the handlers. The layers come after zArmure_ because they are attached to its image. The
// constructor places the finished widgets in the layout afterwards.
void TAnalyseForm::BuildViews() {
  panelRentrage_ = new QWidget(this);
  panelRentrage_->setObjectName("PanelRentrage");
  auto* row = new QHBoxLayout(panelRentrage_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  zRentrage_ = new TZImageBox(panelRentrage_);
  zRentrage_->setObjectName("ZRentrage");
  panelVide_ = new QWidget(panelRentrage_);
  panelVide_->setObjectName("PanelVide");
  row->addWidget(zRentrage_, 1);
  row->addWidget(panelVide_);
  panelRentrage_->hide();

  zArmure_ = new TZImageBox(this);
  zArmure_->setObjectName("ZArmure");
  for (TZImageBox* box : {zArmure_, zRentrage_}) {
    TZBitmapControl& image = box->Image();
    // Cells stay sharp squares; the mouse paints instead of zooming.
    image.SetZoomFilter(sfBox);
    image.SetZoomActive(false);
    image.SetDisableShiftZoom(true);
    image.SetUseZoom(false);
    image.SetScaleXY(false, CellSize, CellSize);
    // End 1 at the left edge of both views, so that they align end for end.
    image.SetAlign(alLeftTop);
  }
  // The drafting view scrolls with the weave view only.
  zRentrage_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  swatch_ = std::make_unique<TZDataBitMap>();
  swatch_->AllocateInMemory(4, 4, pf32bit, false);
  for (int y = 0; y < 4; ++y) {
    // Opaque lime, with alpha in the top byte. The transparency used when the swatch is drawn
    // makes the selected cells show through.
    const std::uint32_t lime = 0xFF00FF00u;
    for (int x = 0; x < 4; ++x) std::memcpy(swatch_->Rows()[std::size_t(y)] + 4 * x, &lime, 4);
  }

  TZBitmapControl& image = zArmure_->Image();
  auto makeLayer = [this, &image](const char* caption) {
    auto layer = std::make_unique<TZRegionLayer>();
    layer->SetCaption(caption);
    layer->SetObjectType(OTBit(otRect));
    layer->SetCurObjectType(otRect);
    // One rectangle, dragged whole or by its handles, the rectangle tool kept.
    layer->SetMLState(MLBit(mlsDragFull) | MLBit(mlsOnly) | MLBit(mlsFixObjectButtons));
    layer->SetClip(false);
    layer->SetPenColor(TColor(0x00FF00));  // lime
    layer->SetPenWidth(2);
    layer->SetBrushStyle(bsClear);
    layer->AttachToControl(&image, true);
    layer->SetVisible(true);
    layer->SetActive(false);
    // The handlers keep this plain pointer because the unique_ptr is moved out on return. The
    // layer object itself does not move, so the pointer stays valid as long as the layer lives.
    TZRegionLayer* raw = layer.get();
    layer->OnObject = [this, raw](TZComponent*, TObjectAction action, int num) { SelectionObject(*raw, action, num); };
    layer->OnPaintObject = [this, raw](TZComponent*, IZCanvasSupport& izc, int num) {
      TZMarkerObject* o = raw->Objects().GetItem(num);
      if (!o || o->GetMarkerCount() < 2) return;
      TZDoublePoint a, b;
      o->GetMarker(0, a);
      o->GetMarker(1, b);
      const double w = std::abs(b.X - a.X), h = std::abs(b.Y - a.Y);
      if (w <= 0 || h <= 0) return;
      TZTransparency t;
      t.SetMode(tmOpacity);
      t.SetOpacity(96);
      const double sx = zArmure_->Image().ScaleX(), sy = zArmure_->Image().ScaleY();
      // Width and height are in cells and the swatch is 4 pixels square, hence scale times size
      // over 4: 10 columns at 8 pixels per cell cover 80 pixels, a factor of 20. The smaller
      // coordinates serve as origin, so a rectangle dragged backwards is drawn as well.
      izc.DrawDataBitmap(swatch_.get(), nullptr, std::min(a.X, b.X), std::min(a.Y, b.Y), w * sx / 4, h * sy / 4, sfBox, &t,
                         false, nullptr);
    };
    return layer;
  };
  layer1_ = makeLayer("Outils de selections");
  layer2_ = makeLayer("Rectangle");

  image.OnDMouseDown = [this](TZComponent*, TMouseButton b, TShiftState, double x, double y) {
    Run([&] { WeaveMouseDown(b == mbRight, x, y); });
  };
  image.OnDMouseMove = [this](TZComponent*, TShiftState s, double x, double y) { Run([&] { WeaveMouseMove(s, x, y); }); };
  image.OnPaintBackground = [this](TZComponent*) { PaintGridLines(*zArmure_, analysis_.WeaveGrid, false); };
  TZBitmapControl& drafting = zRentrage_->Image();
  drafting.OnDMouseDown = [this](TZComponent*, TMouseButton, TShiftState, double x, double y) {
    Run([&] { DraftingMouseDown(x, y); });
  };
  drafting.OnDMouseMove = [this](TZComponent*, TShiftState, double x, double y) { Run([&] { DraftingMouseMove(x, y); }); };
  drafting.OnPaintBackground = [this](TZComponent*) { PaintGridLines(*zRentrage_, analysis_.DraftingGrid, true); };

  connect(zArmure_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { SyncScroll(true); });
  connect(zRentrage_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { SyncScroll(false); });
  zArmure_->viewport()->setAcceptDrops(true);
  // Drag events reach the viewport and not this form, so eventFilter picks them up there.
  zArmure_->viewport()->installEventFilter(this);
}

QAction* TAnalyseForm::Action(const char* name) const { return findChild<QAction*>(QString::fromLatin1(name)); }

QAction* TAnalyseForm::AddAction(QToolBar* bar, const char* name, const QString& caption, std::function<void()> run,
                                 const QString& hint) {
  auto* a = new QAction(caption, this);
  a->setObjectName(name);
  a->setToolTip(hint.isEmpty() ? caption : hint);
  // The states are refreshed even after a failed command, because Run has already caught what it
  // threw.
  connect(a, &QAction::triggered, this, [this, run = std::move(run)] {
    Run(run);
    UpdateActions();
  });
  bar->addAction(a);
  return a;
}

// An exception must not travel out of a Qt event handler, so standard exceptions stop here and
// become an error message. Steps of the command after the throw are skipped; a command that has to
// restore something needs a guard object, as in Analyse.
void TAnalyseForm::Run(const std::function<void()>& command) {
  try {
    command();
  } catch (const std::exception& e) {
    UI().ShowMessage(e.what(), TMsgKind::Error);
  }
}

// ---- views ----

void TAnalyseForm::ShowGrids() {
  // Both views let go first. A grid without cells is not attached again, so its view stays blank
  // instead of pointing at an empty grid.
  zArmure_->SetBitmap(nullptr);
  zRentrage_->SetBitmap(nullptr);
  if (GridHoldsCells(analysis_.WeaveGrid)) zArmure_->SetBitmap(&analysis_.WeaveGrid);
  if (GridHoldsCells(analysis_.DraftingGrid)) zRentrage_->SetBitmap(&analysis_.DraftingGrid);
  for (TZImageBox* box : {zArmure_, zRentrage_}) box->Image().SetScaleXY(false, CellSize, CellSize);
  RepaintWeave();
  RepaintDrafting();
}

// The spin boxes clamp what they are given: a weave one end wide shows 2, the lower bound of
// nbFils_. An empty weave leaves the values as they are.
void TAnalyseForm::SetSpinsFromGrid() {
  if (!GridHoldsCells(analysis_.WeaveGrid)) return;
  nbFils_->setValue(analysis_.WeaveGrid.Width());
  nbDuites_->setValue(analysis_.WeaveGrid.Height());
}

void TAnalyseForm::ScrollWeaveToBottom() {
  // Pick 1 is the bottom row of the grid, so the start of the weave is at the lower end of the
  // scroll range.
  QScrollBar* v = zArmure_->verticalScrollBar();
  v->setValue(v->maximum());
}

void TAnalyseForm::RepaintWeave(const TRect* cells) {
  if (zArmure_->GetBitmap()) zArmure_->UpdateRect(true, cells);
  // Runs even without a bitmap, so that a picture just detached disappears from the screen.
  zArmure_->viewport()->update();
}

void TAnalyseForm::RepaintDrafting(const TRect* cells) {
  if (zRentrage_->GetBitmap()) zRentrage_->UpdateRect(true, cells);
  zRentrage_->viewport()->update();
}

// Gives the drafting panel the height of its shafts plus a scroll bar, and no height for shafts
// when there is no drafting. It must be called again after anything that changes the shaft count
// or the width of the form.
void TAnalyseForm::LayoutDraftingPanel() {
  const int bar = zArmure_->horizontalScrollBar()->sizeHint().height();
  panelVide_->setFixedWidth(bar);
  const int shafts = GridHoldsCells(analysis_.DraftingGrid) ? analysis_.DraftingGrid.Height() : 0;
  panelRentrage_->setFixedHeight(shafts * CellSize + bar + 4);
  const int room = panelRentrage_->width() - panelVide_->width() - 4;
  // Limits the view to whole cells so that no end is cut at the right edge: with 8-pixel cells and
  // 403 pixels of room, 50 cells fit and the limit is 404. At least one cell is kept when the
  // panel is still very narrow.
  zRentrage_->setMaximumWidth(CellSize * std::max(room / CellSize, 1) + 4);
}

void TAnalyseForm::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // Once closing has begun the panel is no longer laid out.
  if (!Closing) LayoutDraftingPanel();
}

void TAnalyseForm::closeEvent(QCloseEvent* e) {
  Closing = true;
  QWidget::closeEvent(e);
}

void TAnalyseForm::SyncScroll(bool fromWeave) {
  // The setValue calls below emit valueChanged for both bars and would come back here; the flag
  // ends that loop.
  if (syncing_) return;
  syncing_ = true;
  QScrollBar* from = (fromWeave ? zArmure_ : zRentrage_)->horizontalScrollBar();
  QScrollBar* to = (fromWeave ? zRentrage_ : zArmure_)->horizontalScrollBar();
  // Whole cells, so that the two views stay aligned end for end.
  const int snapped = from->value() - from->value() % CellSize;
  from->setValue(snapped);
  to->setValue(snapped);
  syncing_ = false;
  if (!fromWeave) zArmure_->viewport()->update();
}

void TAnalyseForm::PaintGridLines(TZImageBox& box, const TZDataBitMap& grid, bool drafting) {
  TZBitmapControl& image = box.Image();
  // Below 4 pixels per cell the lines would hide the cells, so none are drawn.
  if (!GridHoldsCells(grid) || image.ScaleX() < 4 || image.ScaleY() < 4) return;
  IZCanvasSupport& izc = image.Izc();
  TZCanvas* canvas = izc.GetCanvas();
  if (!canvas) return;
  const int w = grid.Width(), h = grid.Height();
  // At least 1, because the value is used as a divisor below.
  const int every = std::max(1, dm_.Settings.SeparationLines);
  canvas->Pen.Width = 1;
  canvas->Pen.Style = psSolid;
  for (int x = 0; x < w; ++x) {
    canvas->Pen.Color = x % every == 0 ? clRed : TColor(0x808080);
    izc.BitmapLine(x, 0, x, h);
  }
  for (int y = 0; y < h; ++y) {
    // Weave lines are numbered by the picks below them, drafting lines by the shaft index of the
    // row they top. With 24 rows and a separation of 8, the red lines are at y 0, 8 and 16 in the
    // weave and at y 7, 15 and 23 in the drafting.
    const int fromBottom = drafting ? h - y - 1 : h - y;
    canvas->Pen.Color = fromBottom % every == 0 ? clRed : TColor(0x808080);
    izc.BitmapLine(0, y, w, y);
  }
}

// ---- selection ----

void TAnalyseForm::SelectionObject(TZRegionLayer& layer, TObjectAction action, int num) {
  // Writing the snapped corners back can raise this event again, so snapping_ shuts out the nested
  // call. Other object actions do not move the rectangle and are ignored.
  if (snapping_ || !(action == oaAdd || action == oaResize || action == oaMove)) return;
  if (!GridHoldsCells(analysis_.WeaveGrid)) return;
  TZMarkerObject* o = layer.Objects().GetItem(num);
  if (!o || o->GetMarkerCount() < 2) return;
  MainWindowHooks().SetStatusText(1, "");
  TZDoublePoint a, b;
  o->GetMarker(0, a);
  o->GetMarker(1, b);
  const int w = analysis_.WeaveGrid.Width();
  int x1 = std::max(0, int(a.X)), y1 = std::max(0, int(a.Y));
  // The far edge takes in a further cell once it reaches a tenth of the way into it: a drag from
  // 2.3 to 5.2 snaps to 2 and 6, while one ending at 5.05 snaps to 5.
  int x2 = int(b.X + 0.9), y2 = int(b.Y + 0.9);
  if (x1 < w && x2 > w) x2 = w;
  snapping_ = true;
  o->SetMarker(0, TZDoublePoint{double(x1), double(y1)});
  o->SetMarker(1, TZDoublePoint{double(x2), double(y2)});
  snapping_ = false;
  // Stored as inclusive cells, one less than the snapped far edge. Snapped edges 2 and 6 mean
  // columns 2 to 5, shown as 3-6 in the status bar.
  SelectionRect = TRect{x1, y1, x2 - 1, y2 - 1};
  MainWindowHooks().SetStatusText(1, Str("IDS_24") + std::to_string(SelectionRect.Left + 1) + "-" +
                                         std::to_string(SelectionRect.Right + 1) + Str("IDS_25") +
                                         std::to_string(SelectionRect.Top + 1) + "-" +
                                         std::to_string(SelectionRect.Bottom + 1));
  layer.UpdateFrames();
  RepaintWeave();
}

// Needs the tool switched on as well as a rectangle. Copy, Paste and Crop ask for the rectangle
// alone and so can work with the tool off.
bool TAnalyseForm::SelectionActive() const { return layer1_->Active() && layer1_->HasRect(); }

bool TAnalyseForm::ClipSelection(TRect& r) const {
  // Works on a copy, so SelectionRect stays as dragged and can be clipped afresh after the weave
  // changes size. When the result is false the caller must not use r.
  r = SelectionRect;
  if (!GridHoldsCells(analysis_.WeaveGrid)) return false;
  return ClipSelectionRect(r, analysis_.WeaveGrid.Width(), analysis_.WeaveGrid.Height());
}

// Runs op on a copy of the selected cells and pastes it back, or directly on the whole weave when
// no selection is active. In the second case the grid is still attached to its view, so an op that
// can run there must keep the size of the grid. An op on the selection should keep its size too,
// since the result is pasted with whatever size it then has.
void TAnalyseForm::Transform(const std::function<void(TZDataBitMap&)>& op) {
  if (!GridHoldsCells(analysis_.WeaveGrid)) return;
  TakeLocalUndo();
  if (SelectionActive()) {
    TRect r;
    if (!ClipSelection(r)) return;
    CopyGridRect(analysis_.WeaveGrid, r, selectionGrid_);
    op(selectionGrid_);
    PasteTiled(analysis_.WeaveGrid, r.Left, r.Top, selectionGrid_.Width(), selectionGrid_.Height(), selectionGrid_);
  } else {
    op(analysis_.WeaveGrid);
  }
  RepaintWeave();
}

void TAnalyseForm::Rotate(bool clockwise) {
  if (!SelectionActive()) return;
  TRect r;
  if (!ClipSelection(r)) return;
  // Both differences are one less than the cell counts, so comparing them compares the sides. A 4
  // x 6 part turned by 90 degrees would be 6 x 4 and no longer cover its own place.
  if (r.Right - r.Left != r.Bottom - r.Top) {
    UI().ShowMessage(Str("IDS_2"), TMsgKind::Warning);
    return;
  }
  // Replacing the grid's cells through CopyGrid is fine here: an active selection was checked
  // above, so g is selectionGrid_, which no view shows.
  Transform([clockwise](TZDataBitMap& g) {
    TZDataBitMap turned;
    RotateDataBitmap90(clockwise, g, turned);
    CopyGrid(turned, g);
  });
}

void TAnalyseForm::Fill(int tag) {
  bool stepMissing = false;
  Transform([tag, &stepMissing](TZDataBitMap& g) {
    if (tag == 0) FillPlain(g);
    else if (tag == 1) FillTwill(g);
    else stepMissing = !FillSatin(g);
  });
  // Reported after Transform has returned, so the message appears with the weave already
  // repainted.
  if (stepMissing) UI().ShowMessage(Str("IDS_32"), TMsgKind::Warning);
}

void TAnalyseForm::Copy() {
  TRect r;
  if (!layer1_->HasRect() || !ClipSelection(r)) return;
  CopyGridRect(analysis_.WeaveGrid, r, clipboardGrid_);
}

void TAnalyseForm::Paste() {
  if (!layer1_->HasRect() || !GridHoldsCells(clipboardGrid_)) return;
  TakeLocalUndo();
  TRect r;
  if (!ClipSelection(r)) return;
  // The rectangle decides the size and the clipboard is tiled over it. With 8 copied columns and a
  // rectangle 20 wide, No pastes 8 columns and any other answer fills all 20. A rectangle smaller
  // than the clipboard raises no question and takes as many cells as it holds.
  int columns = r.Right - r.Left + 1, rows = r.Bottom - r.Top + 1;
  if (columns > clipboardGrid_.Width() && UI().Ask(Str("IDS_14"), TMsgButtons::YesNo) == TAnswer::No)
    columns = clipboardGrid_.Width();
  if (rows > clipboardGrid_.Height() && UI().Ask(Str("IDS_15"), TMsgButtons::YesNo) == TAnswer::No)
    rows = clipboardGrid_.Height();
  PasteTiled(analysis_.WeaveGrid, r.Left, r.Top, columns, rows, clipboardGrid_);
  RepaintWeave();
}

void TAnalyseForm::Clear() {
  Transform([](TZDataBitMap& g) { g.FillBytes(GridEmpty); });
}

void TAnalyseForm::Crop() {
  TRect r;
  if (!layer1_->HasRect() || !ClipSelection(r)) return;
  TakeLocalUndo();
  TZDataBitMap cropped;
  CopyGridRect(analysis_.WeaveGrid, r, cropped);
  // The view must let go before the swap changes the size of the grid it shows. The old cells end
  // up in cropped and are freed on return, while the drafting and the peg plan keep theirs.
  zArmure_->SetBitmap(nullptr);
  analysis_.WeaveGrid.Swap(cropped);
  ShowGrids();
}

bool TAnalyseForm::AcceptsWeaveDrop(double x, double y) const {
  // A drop needs an active selection to fill, and the cell under the mouse must lie inside it,
  // edges included. Jacquard fabrics refuse the drop.
  if (!SelectionActive() || dm_.Doc().JacquardMode) return false;
  const int cx = int(x), cy = int(y);
  return cx >= SelectionRect.Left && cx <= SelectionRect.Right && cy >= SelectionRect.Top && cy <= SelectionRect.Bottom;
}

void TAnalyseForm::DropWeave(const TBytes& picture) {
  TRect r;
  if (!ClipSelection(r)) return;
  // Starts from the cells already there: if the dropped picture cannot be read, the paste at the
  // end puts the same cells back and the weave is unchanged.
  CopyGridRect(analysis_.WeaveGrid, r, selectionGrid_);
  dm_.TakeUndoSnapshot();
  {
    TBusyCursor busy;
    TZDataBitMap weave;
    if (LoadWeavePicture(picture, -1, -1, weave))
      PasteTiled(selectionGrid_, 0, 0, selectionGrid_.Width(), selectionGrid_.Height(), weave);
  }
  PasteTiled(analysis_.WeaveGrid, r.Left, r.Top, selectionGrid_.Width(), selectionGrid_.Height(), selectionGrid_);
  RepaintWeave();
}

bool TAnalyseForm::eventFilter(QObject* watched, QEvent* e) {
  if (watched == zArmure_->viewport()) {
    const auto type = e->type();
    if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
      // The cast holds for all three event types, because Qt derives the drag enter and drag move
      // events from QDropEvent.
      auto* d = static_cast<QDropEvent*>(e);
      TZBitmapControl& image = zArmure_->Image();
      // Mouse positions arrive in viewport pixels and are converted to cells, the unit of
      // SelectionRect, so the test also holds when the view is scrolled.
      const double x = image.Izc().ParentToBitmapX(d->position().x());
      const double y = image.Izc().ParentToBitmapY(d->position().y());
      const bool ok = d->mimeData() && d->mimeData()->hasFormat(WeaveMimeType) && AcceptsWeaveDrop(x, y);
      if (type == QEvent::Drop && ok) {
        std::string name;
        TBytes picture;
        if (ReadWeaveMimeData(d->mimeData(), name, picture)) Run([&] { DropWeave(picture); });
      }
      if (ok || type == QEvent::DragEnter) d->setAccepted(ok);
      if (ok) d->acceptProposedAction();
      else d->ignore();
      // Stops the event here, so the view does not handle the same drag a second time.
      return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

// ---- mouse ----

void TAnalyseForm::PaintCell(int x, int y, bool right) {
  TZDataBitMap& g = analysis_.WeaveGrid;
  if (x < 0 || y < 0 || x >= g.Width() || y >= g.Height()) return;
  // Asked for on each painted cell; while a drag is running, Painting makes the request do
  // nothing, so one Undo takes back the whole stroke.
  TakeLocalUndo();
  g.Rows()[std::size_t(y)][x] = right ? GridEmpty : GridSet;
  // Repaints the cell with a margin of one, cut at the grid's edges: cell (0, 5) refreshes columns
  // 0 to 1 and rows 4 to 6.
  const TRect r{std::max(0, x - 1), std::max(0, y - 1), std::min(g.Width() - 1, x + 1), std::min(g.Height() - 1, y + 1)};
  RepaintWeave(&r);
}

void TAnalyseForm::WeaveMouseDown(bool right, double x, double y) {
  // While the selection tool is on, mouse presses belong to the rectangle and must not paint.
  if (layer1_->Active() || !GridHoldsCells(analysis_.WeaveGrid)) return;
  PaintCell(int(x), int(y), right);
  UpdateActions();
}

void TAnalyseForm::FollowWarp(int end) {
  const auto& d = dm_.Doc();
  // The sequence repeats along the warp: with a repeat of 4, end index 9 reads entry 1. The lower
  // bound of 1 avoids a division by zero when the repeat is unset.
  const int index = d.WarpSequence[end % std::max(d.WarpRepeat, 1)];
  // The mouse moves far more often than the colour changes, so the swatch is rebuilt only for a
  // new index.
  if (index == warpTag_) return;
  warpTag_ = index;
  SetSwatch(*panelOurdissage_, d.WarpColours[std::size_t(index) % MaxColourSlots], d.ColourLetters[std::size_t(index)]);
}

// The row is counted from the bottom, where pick 1 lies; callers have to convert the view's row,
// which counts from the top.
void TAnalyseForm::FollowWeft(int row) {
  const auto& d = dm_.Doc();
  const int index = d.WeftSequence[row % std::max(d.WeftRepeat, 1)];
  if (index == weftTag_) return;
  weftTag_ = index;
  // No weft (255) shows "@" on white.
  const TColor colour = index == 255 ? clWhite : d.WeftColours[std::size_t(index) % MaxColourSlots];
  SetSwatch(*panelTramage_, colour, d.ColourLetters[std::size_t(index)]);
}

void TAnalyseForm::WeaveMouseMove(unsigned shift, double x, double y) {
  const TZDataBitMap& g = analysis_.WeaveGrid;
  if (!GridHoldsCells(g)) return;
  const int cx = int(x), cy = int(y), h = g.Height();
  if (cx >= 0 && cy >= 0 && cx < g.Width() && cy < h) {
    const auto& d = dm_.Doc();
    const int warp = d.WarpSequence[cx % std::max(d.WarpRepeat, 1)];
    // In a weave 300 picks high, view row 299 is pick index 0 and is shown as pick 1.
    const int weft = d.WeftSequence[(h - 1 - cy) % std::max(d.WeftRepeat, 1)];
    MainWindowHooks().SetStatusText(2, Str("IDS_0") + std::to_string(cx + 1) + " (" + d.ColourLetters[std::size_t(warp)] +
                                           ") | " + Str("IDS_1") + std::to_string(h - cy) + " (" +
                                           d.ColourLetters[std::size_t(weft)] + ")");
    FollowWarp(cx);
    FollowWeft(h - 1 - cy);
  }
  if (!layer1_->Active() && (shift & (ssLeft | ssRight))) {
    // The press that began the stroke has taken the undo copy; a copy per cell would leave only
    // the last cell to undo.
    analysis_.Painting = true;
    // With both buttons held the left one wins and the cell is set; the right button alone erases.
    PaintCell(cx, cy, (shift & ssRight) && !(shift & ssLeft));
    analysis_.Painting = false;
  }
}

void TAnalyseForm::DraftingMouseDown(double x, double y) {
  TZDataBitMap& dr = analysis_.DraftingGrid;
  const int cx = int(x), cy = int(y);
  if (!GridHoldsCells(dr) || cx < 0 || cy < 0 || cx >= dr.Width() || cy >= dr.Height()) return;
  TakeLocalUndo();
  // An end hangs on a single shaft, so its whole column is emptied before the clicked cell is set.
  for (int r = 0; r < dr.Height(); ++r) dr.Rows()[std::size_t(r)][cx] = GridEmpty;
  dr.Rows()[std::size_t(cy)][cx] = GridSet;
  const TRect cols{std::max(0, cx - 2), 0, std::min(dr.Width() - 1, cx + 2), dr.Height() - 1};
  RepaintDrafting(&cols);
  // The end takes the lifting of its new shaft.
  TZDataBitMap& weave = analysis_.WeaveGrid;
  const TZDataBitMap& peg = analysis_.PegPlanGrid;
  // The bottom row is shaft index 0: with 24 shafts, row 23 gives 0 and row 0 gives 23. This
  // relies on the drafting having MaxShafts rows; the test below rejects an index outside the peg
  // plan.
  const int k = analysis_.MaxShafts - 1 - cy;
  if (GridHoldsCells(weave) && GridHoldsCells(peg) && cx < weave.Width() && k >= 0 && k < peg.Width()) {
    // Both grids run from the top row down, so rows match one to one; the shorter grid ends the
    // copy.
    for (int r = 0; r < std::min(weave.Height(), peg.Height()); ++r)
      weave.Rows()[std::size_t(r)][cx] = peg.Rows()[std::size_t(r)][k];
    const TRect wc{std::max(0, cx - 2), 0, std::min(weave.Width() - 1, cx + 2), weave.Height() - 1};
    RepaintWeave(&wc);
  }
  UpdateActions();
}

void TAnalyseForm::DraftingMouseMove(double x, double y) {
  const TZDataBitMap& dr = analysis_.DraftingGrid;
  const int cx = int(x), cy = int(y);
  if (!GridHoldsCells(dr) || cx < 0 || cy < 0 || cx >= dr.Width() || cy >= dr.Height()) return;
  const auto& d = dm_.Doc();
  const int warp = d.WarpSequence[cx % std::max(d.WarpRepeat, 1)];
  MainWindowHooks().SetStatusText(2, Str("IDS_0") + std::to_string(cx + 1) + " (" + d.ColourLetters[std::size_t(warp)] +
                                         ") | " + Str("IDS_3") + std::to_string(cy + 1));
  FollowWarp(cx);
}

// ---- commands ----

void TAnalyseForm::UpdateActions() {
  auto set = [this](const char* name, bool on) {
    // A name without an action is passed over, so a missing button does no harm.
    if (QAction* a = Action(name)) a->setEnabled(on);
  };
  const bool rect = layer1_->HasRect();
  set("ActCopy", rect);
  set("ActCut", rect);
  set("ActCrop", rect);
  set("ActPaste", rect && GridHoldsCells(clipboardGrid_));
  TRect r;
  // The same conditions Rotate checks, so the buttons are enabled when a turn can be carried out.
  const bool square = SelectionActive() && ClipSelection(r) && r.Right - r.Left == r.Bottom - r.Top;
  set("ActRotate270", square);
  set("ActrRotate90", square);
  // setChecked emits toggled but not triggered, to which the commands are connected, so setting
  // the marks here does not run them.
  Action("ActSelect")->setChecked(layer1_->Active());
  Action("ActDeselect")->setChecked(!layer1_->Active());
  set("ActExporter", GridHoldsCells(analysis_.WeaveGrid));
  set("ActUndo", analysis_.UndoAvailable);
  // A jacquard fabric keeps its weave matrix: validation writes dobby data only.
  set("ActValid", !dm_.Doc().JacquardMode);
}

void TAnalyseForm::Undo() {
  // The undo copies may have other sizes than the current grids, so both views let go first. For
  // the same reason the panel is laid out again and the spin boxes are refreshed.
  zArmure_->SetBitmap(nullptr);
  zRentrage_->SetBitmap(nullptr);
  analysis_.Undo();
  ShowGrids();
  LayoutDraftingPanel();
  SetSpinsFromGrid();
}

void TAnalyseForm::ResizeWidth() {
  if (!GridHoldsCells(analysis_.WeaveGrid)) return;
  TakeLocalUndo();
  zArmure_->SetBitmap(nullptr);
  zRentrage_->SetBitmap(nullptr);
  ResizeGridWidth(analysis_.WeaveGrid, nbFils_->value());
  // A drafting column stands for the weave column above or below it, so both grids get the same
  // number of ends. ResizeHeight leaves the drafting alone, since picks do not occur in it.
  if (GridHoldsCells(analysis_.DraftingGrid)) ResizeGridWidth(analysis_.DraftingGrid, nbFils_->value());
  ShowGrids();
  SetSpinsFromGrid();
}

void TAnalyseForm::ResizeHeight() {
  if (!GridHoldsCells(analysis_.WeaveGrid)) return;
  TakeLocalUndo();
  zArmure_->SetBitmap(nullptr);
  ResizeGridHeight(analysis_.WeaveGrid, nbDuites_->value());
  ShowGrids();
  SetSpinsFromGrid();
}

void TAnalyseForm::NewWeave() {
  if (UI().Ask(Str("IDS_28"), TMsgButtons::YesNo) != TAnswer::Yes) return;
  TakeLocalUndo();
  const int w = nbFils_->value(), h = nbDuites_->value(), s = nbCMax_->value();
  zArmure_->SetBitmap(nullptr);
  zRentrage_->SetBitmap(nullptr);
  // The drafting's rows, the peg plan's columns and MaxShafts must agree, because
  // DraftingMouseDown computes the shaft from MaxShafts. All three are set from the same value.
  analysis_.MaxShafts = s;
  AllocateGrid(analysis_.WeaveGrid, w, h);
  StraightDraftingGrid(analysis_.DraftingGrid, w, s);
  AllocateGrid(analysis_.PegPlanGrid, s, h);
  ShowGrids();
  LayoutDraftingPanel();
  ScrollWeaveToBottom();
}

void TAnalyseForm::ImportFromSection() {
  TakeLocalUndo();
  int ends = 0, picks = 0, shafts = 0;
  TWeaveAnalysis::PrepareImport(dm_, ends, picks, shafts);
  // Each spin edit keeps its own bounds; the grids take what they show.
  nbCMax_->setValue(shafts);
  nbFils_->setValue(ends);
  nbDuites_->setValue(picks);
  zArmure_->SetBitmap(nullptr);
  zRentrage_->SetBitmap(nullptr);
  analysis_.ImportFromDocument(dm_, nbFils_->value(), nbDuites_->value(), nbCMax_->value());
  ShowDrafting(true);
  ShowGrids();
  LayoutDraftingPanel();
  ScrollWeaveToBottom();
}

void TAnalyseForm::ImportPicture() {
  TFileDialogRequest request;
  request.Title = FormText("AnalyseForm", "OpenWeave.Title", "Ouvrir une armure");
  request.Filter = "Windows Bitmap|*.bmp";
  request.DefaultExt = "bmp";
  request.PicturePreview = true;
  const auto path = UI().AskFileName(request);
  if (!path) return;
  TakeLocalUndo();
  TZDataBitMap picture;
  std::string error;
  bool ok = LoadPictureToDataBitmap(*path, picture, &error, mmMemory);
  // Pictures without cells or beyond AnalyseMaxSide are refused, with the size given as the
  // reason. Everything is loaded into local bitmaps, so a refusal leaves the current weave as it
  // was.
  if (ok && (picture.Width() < 1 || picture.Height() < 1 || picture.Width() > AnalyseMaxSide ||
             picture.Height() > AnalyseMaxSide)) {
    error = std::to_string(picture.Width()) + " x " + std::to_string(picture.Height());
    ok = false;
  }
  TZDataBitMap weave;
  if (ok) {
    // An 8-bit picture keeps its cell values and palette; any other is read as grey cells.
    if (picture.PixelFormat() == pf8bit)
      CopyGrid(picture, weave);
    else
      ok = ImportWeavePicture(*path, weave, error);
  }
  if (!ok) {
    UI().ShowMessage(Str("PictureRefused") + " " + *path + " (" + error + ")", TMsgKind::Error);
    return;
  }
  zArmure_->SetBitmap(nullptr);
  // Done after the view has let go. The previous weave moves into the local bitmap and is freed on
  // return.
  analysis_.WeaveGrid.Swap(weave);
  ShowGrids();
  SetSpinsFromGrid();
}

void TAnalyseForm::ExportPicture() {
  if (!GridHoldsCells(analysis_.WeaveGrid)) return;
  TFileDialogRequest request;
  request.Title = FormText("AnalyseForm", "SaveWeave.Title", "Sauver fichier");
  request.Filter = "Windows Bitmap|*.bmp";
  request.DefaultExt = "bmp";
  request.Save = true;
  request.ConfirmOverwrite = true;
  const auto path = UI().AskFileName(request);
  if (!path) return;
  if (!ExportWeavePicture(*path, analysis_.WeaveGrid))
    UI().ShowMessage(Str("PictureNotWritten") + " " + *path, TMsgKind::Error);
}

void TAnalyseForm::InsertOrDelete(bool columns, bool insert) {
  const char* caption = insert ? (columns ? "IDS_6" : "IDS_10") : (columns ? "IDS_20" : "IDS_16");
  const char* prompt = insert ? (columns ? "IDS_7" : "IDS_11") : (columns ? "IDS_21" : "IDS_17");
  // Accepts the text only when all of it is a number: "12" gives 12, while "3x", empty text and a
  // value too large for int give 1.
  auto number = [](const std::string& text) {
    try {
      std::size_t used = 0;
      const int v = std::stoi(text, &used);
      return used == text.size() ? v : 1;
    } catch (const std::exception&) {
      return 1;
    }
  };
  std::string start;
  if (!UI().InputQuery(Str(caption), Str(prompt), start)) return;
  TakeLocalUndo();
  std::string count;
  // Cancelling here returns before any grid is touched, as does cancelling the first question.
  if (!UI().InputQuery(Str(caption), Str(columns ? "IDS_9" : "IDS_13"), count)) return;
  const int s = number(start), n = number(count);
  zArmure_->SetBitmap(nullptr);
  TZDataBitMap& g = analysis_.WeaveGrid;
  if (columns)
    insert ? InsertColumns(g, s, n) : DeleteColumns(g, s, n);
  else
    insert ? InsertPicks(g, s, n) : DeletePicks(g, s, n);
  ShowGrids();
  SetSpinsFromGrid();
}

void TAnalyseForm::AutoCrop() {
  zArmure_->SetBitmap(nullptr);
  // The drafting is detached too, because cropping changes its width along with the weave's.
  zRentrage_->SetBitmap(nullptr);
  analysis_.AutoCrop();
  ShowGrids();
  SetSpinsFromGrid();
}

void TAnalyseForm::Analyse() {
  zArmure_->SetBitmap(nullptr);
  zRentrage_->SetBitmap(nullptr);
  // Both views are detached during the analysis. The destructor attaches them again, shows the
  // drafting and clears the progress also when the analysis throws, before Run displays the
  // message.
  struct TRestore {
    TAnalyseForm& f;
    ~TRestore() {
      f.ShowDrafting(true);
      f.ShowGrids();
      f.LayoutDraftingPanel();
      f.ScrollWeaveToBottom();
      f.dm_.ResetProgress();
    }
  } restore{*this};
  // Declared after the guard and so destroyed before it: the busy state ends before the views are
  // rebuilt.
  TBusyCursor busy;
  analysis_.Analyse(nbCMax_->value(), [this](int percent) { dm_.SetProgress(percent); });
  SetSpinsFromGrid();
}

void TAnalyseForm::ShowDrafting(bool on) {
  // Keeps the button in step when a command shows the drafting. It does not emit triggered, so the
  // action does not call back here.
  Action("ActHideDrafting")->setChecked(on);
  panelRentrage_->setVisible(on);
  if (on) RepaintDrafting();
  LayoutDraftingPanel();
  ScrollWeaveToBottom();
}

void TAnalyseForm::Validate() {
  // Validation crops the grids first, so both views must let go. They are attached again whether
  // or not anything was written, which is why the result is not looked at.
  zArmure_->SetBitmap(nullptr);
  zRentrage_->SetBitmap(nullptr);
  analysis_.Validate(dm_, [] { return UI().Ask(Str("IDS_29"), TMsgButtons::YesNo) == TAnswer::Yes; });
  ShowGrids();
  SetSpinsFromGrid();
}

// ---- the main window's command ----

namespace {

// Minimising hides the analyser; the main window's command shows it again.
class TMinimiseHides : public QObject {
public:
  using QObject::QObject;
  // Watches the sub-window and hides it when it is minimised. The form stays alive, so its grids
  // are still there when ShowAnalyseForm brings it back.
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::WindowStateChange) {
      auto* sub = static_cast<QWidget*>(watched);
      // Queued, so that hiding waits until Qt has finished the state change in progress. With sub
      // as context, the call is dropped if the window is deleted first.
      if (sub->windowState() & Qt::WindowMinimized) QMetaObject::invokeMethod(sub, [sub] { sub->hide(); }, Qt::QueuedConnection);
    }
    return false;
  }
};

}  // namespace

// Creates the form on the first call and brings the existing one to the front on later calls.
// Closing deletes the sub-window and the form inside it, whose destructor resets AnalyseForm, so
// the next call starts a new one.
TAnalyseForm* ShowAnalyseForm(TMainWindow& form, TDM& dm) {
  if (!AnalyseForm) {
    auto* f = new TAnalyseForm(dm);
    AnalyseForm = f;
    QMdiSubWindow* sub = form.DocumentArea()->addSubWindow(f);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(f->windowTitle());
    // The filter is a child of the sub-window and is deleted with it.
    sub->installEventFilter(new TMinimiseHides(sub));
  }
  // addSubWindow made the sub-window the parent of the form, which is how it is found again on
  // later calls.
  auto* sub = qobject_cast<QMdiSubWindow*>(AnalyseForm->parentWidget());
  if (sub) {
    form.ShowMaximizedDocumentWindow(sub);
    form.DocumentArea()->setActiveSubWindow(sub);
    sub->raise();
  }
  // Laid out once more after showing, because the panel's height and the view's limit depend on
  // the width the window has now.
  AnalyseForm->LayoutDraftingPanel();
  return AnalyseForm;
}
