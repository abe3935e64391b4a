// The frame of the point-paper window and its middle: the point paper, the
// two patterns, the palette and the design overview. The card side and the
// lisage come with their own files.
#include "jacquard/ui/JacquardF.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "dobby/DrawDown.h"
#include "document/DM.h"
#include "document/DesignStripInit.h"
#include "document/MainWindowHooks.h"
#include "imaging/DibImage.h"
#include "imaging/ZDataBitMap.h"
#include "imaging/zview/ZBitmapControl.h"
#include "imaging/zview/ZCanvas.h"
#include "imaging/zview/ui/ZCursors.h"
#include "imaging/zview/ui/ZImageBox.h"
#include "jacquard/Fabric3DObject.h"
#include "jacquard/JacquardDesign.h"
#include "jacquard/PointPaperViews.h"
#include "jacquard/WeaveCells.h"
#include "jacquard/WeavePicture.h"
#include "jacquard/ui/FlipWeaveF.h"
#include "jacquard/ui/JacquardFShared.h"
#include "jacquard/ui/PointPaperDialogsF.h"
#include "jacquard/ui/SelvedgeGrid.h"
#include "jacquard/ui/WeaveTileList.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"
#include "frame/FormTranslator.h"
#include "frame/ui/MainWindow.h"
#include "frame/ui/Ribbon.h"
#include "frame/ui/WhisperSplitter.h"

// The open point-paper window, or null. The QPointer empties itself when the window is deleted, so
// callers can test it without being told of the deletion.
QPointer<TJacquardFrom> JacquardForm;

using namespace jacquardform;

namespace {

constexpr int JfPaletteCell = 28;
// The table of the window's texts.
constexpr const char* JacquardTexts = "JacquardForm";
// Alpha 80 of 255 lets the cells show through the grid of the colour-use areas.
const QColor JfUseGrey(64, 64, 64, 80);

}  // namespace

// The design's colours, one 28-pixel cell each, the current one marked.
class TPointPaperPalette : public QWidget {
public:
  explicit TPointPaperPalette(TJacquardFrom& form, QWidget* parent) : QWidget(parent), form_(form) {
    setObjectName("ZPalette");
    setFixedHeight(JfPaletteCell + 5);
  }
  // The position in this list is the byte value the design stores for the colour, while the cell
  // is labelled one higher: byte 0 is shown as 1. BuildPalette fills the list and sizes the widget
  // to it.
  std::vector<QRgb> Colours;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    for (int i = 0; i < int(Colours.size()); ++i) {
      const QRect cell(i * JfPaletteCell, 0, JfPaletteCell, JfPaletteCell);
      const QColor c(Colours[std::size_t(i)]);
      p.fillRect(cell, c);
      // A sunken edge: dark on the top and left, light on the bottom and right.
      p.setPen(Qt::darkGray);
      p.drawLine(cell.topLeft(), cell.topRight());
      p.drawLine(cell.topLeft(), cell.bottomLeft());
      p.setPen(Qt::white);
      p.drawLine(cell.bottomLeft(), cell.bottomRight());
      p.drawLine(cell.topRight(), cell.bottomRight());
      if (i == form_.CurrentPaletteIndex()) {
        const QRect mark(cell.x() + 3, cell.y() + 3, 4, 4);
        p.setPen(Qt::darkGray);
        p.drawLine(mark.topLeft(), mark.topRight());
        p.drawLine(mark.topLeft(), mark.bottomLeft());
        p.setPen(Qt::white);
        p.drawLine(mark.bottomLeft(), mark.bottomRight());
        p.drawLine(mark.topRight(), mark.bottomRight());
      }
      // The number is written in the complement of the cell's colour. Inverting an opaque colour
      // leaves alpha 0, so full alpha is put back: 0xFF102030 becomes 0x00EFDFCF, then 0xFFEFDFCF.
      p.setPen(QColor(~Colours[std::size_t(i)] | 0xFF000000));
      p.drawText(cell, Qt::AlignCenter, QString::number(i + 1));
    }
  }
  void mousePressEvent(QMouseEvent* e) override {
    const int i = int(e->position().x()) / JfPaletteCell;
    // The widget is 5 pixels wider than its cells, so a press can fall past the last one: with 3
    // colours the width is 89, and x = 86 gives index 3, which is dropped here.
    if (i >= 0 && i < int(Colours.size())) form_.SetCurrentPaletteIndex(i);
  }

private:
  TJacquardFrom& form_;
};

// Returns the stored function by reference, so a caller can assign it. The window's constructor
// copies it into Create3DView, so a maker assigned later does not reach a window that is already
// open.
std::function<std::unique_ptr<TFabric3DObject>()>& Jacquard3DObjectMaker() {
  static std::function<std::unique_ptr<TFabric3DObject>()> maker;
  return maker;
}

// The build order matters: BuildOverview and ConnectDesignViews use the action and views made by
// BuildMiddlePanel, and BuildTranslator comes last because it collects the actions and widgets
// that exist at that moment. design may be null; the window then works without lat counts and card
// generation.
TJacquardFrom::TJacquardFrom(TDM& dm, TJacquardDesign* design, QWidget* parent)
    : QWidget(parent), dm_(dm), design_(design), colours_(dm) {
  setObjectName("JacquardForm");
  setWindowTitle("Mise en carte");
  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(0, 0, 0, 0);
  splitter1_ = new QSplitter(Qt::Horizontal, this);
  splitter1_->setObjectName("SpTBXSplitter1");
  splitter2_ = new QSplitter(Qt::Horizontal);
  splitter2_->setObjectName("SpTBXSplitter2");
  panelLeft_ = new QWidget;
  panelLeft_->setObjectName("PanelLeft");
  panelMiddle_ = new QWidget;
  panelMiddle_->setObjectName("PanelMiddle");
  panelRight_ = new QWidget;
  panelRight_->setObjectName("PanelRight");
  splitter1_->addWidget(panelLeft_);
  splitter1_->addWidget(splitter2_);
  splitter2_->addWidget(panelMiddle_);
  splitter2_->addWidget(panelRight_);
  splitter1_->setStretchFactor(1, 1);
  splitter2_->setStretchFactor(0, 1);
  for (QSplitter* s : {splitter1_, splitter2_}) s->setChildrenCollapsible(false);
  top->addWidget(splitter1_);
  // The splitters fold their panels on a click, lit in orange under the mouse.
  leftSplitter_ = new TWhisperSplitter(splitter1_, panelLeft_, this);
  rightSplitter_ = new TWhisperSplitter(splitter2_, panelRight_, this);
  for (TWhisperSplitter* w : {leftSplitter_, rightSplitter_}) w->HighlightColor = QColor(255, 192, 111);

  BuildMiddlePanel();
  // A resize of this panel leads to LayoutViews, which uses the three views, so the filter is
  // installed after they have been built.
  panelMiddle_->installEventFilter(this);
  BuildOverview();
  ConnectDesignViews();
  BuildRightPanel();
  BuildSelvedgePanel();
  Create3DView = Jacquard3DObjectMaker();
  BuildLisagePanel();
  InitColours();
  // Runs the weave editor modally. The name travels through LastWeaveName in both directions, and
  // a null weave opens the editor on an empty bitmap. On cancel the result is null and the
  // caller's name stays as it was.
  EditWeave = [this](std::unique_ptr<TZDataBitMap> weave, std::string& name) {
    LastWeaveName() = name;
    TFlipWeaveForm editor(dm_, weave ? std::move(weave) : std::make_unique<TZDataBitMap>(), this);
    const bool ok = editor.exec() == QDialog::Accepted;
    // The editor may have changed the library.
    FillWeaveNameList();
    if (!ok) return std::unique_ptr<TZDataBitMap>();
    name = LastWeaveName();
    return editor.TakeExchangeWeave();
  };
  if (design_) {
    // The callback captures this, so the destructor has to clear it: the design belongs to the
    // main window's holder and can outlive this window.
    design_->LayoutCartonViews = [this] { LayoutCartonViews(); };
    doubleSelvedges_->setChecked(design_->DoubleSelvedgesOnRegulator);
  }
  // The ribbon's view switches show all three parts open.
  for (auto name : {"ActShowLisage", "Actshowfinalweave", "ActShowMEC"}) MainWindowHooks().SetActionChecked(name, true);
  dm_.AttachObserver(this);
  const TFabricDocument& d = dm_.Doc();
  colorWindow_->setVisible(HoldsPicture(d.DesignImage) && d.DesignImage->PixelFormat() == pf8bit &&
                           !d.DesignImage->Palette().empty());
  if (HoldsPicture(d.DesignImage))
    sizeLabel_->setText(QString("%1 X %2").arg(d.DesignImage->Width()).arg(d.DesignImage->Height()));
  // The position in this table is the JacquardFabricKind that the rest of the file tests by
  // number: 2 is ActShaded, 3 is Actphoto and 4 is ActColorshade. A kind outside 0 to 4 checks no
  // action here.
  static const char* const kinds[] = {"ActDamasse", "ActComplexe", "ActShaded", "Actphoto", "ActColorshade"};
  if (d.JacquardFabricKind >= 0 && d.JacquardFabricKind <= 4)
    MainWindowHooks().SetActionChecked(kinds[d.JacquardFabricKind], true);
  BuildPalette();
  UpdateActions();
  BuildLisageGrid();
  RefreshSelvedgeThumbnails();
  if (HoldsPicture(d.FinalWeaveMap)) LayoutCartonViews();
  UpdateCardActions();
  BuildTranslator();
}

// Registers a setter for the texts whose key the table holds. Keys are built from object names,
// such as "SizeLabel.Caption" or a tab widget's name followed by ".Tab0", so renaming an object
// cuts it off from its translation, and an unnamed object is skipped.
void TJacquardFrom::BuildTranslator() {
  // The texts are found by the names of the window's own actions, panels and
  // controls; the floats panel inside keeps its own table.
  texts_ = std::make_unique<TFormTranslator>(std::string(JacquardTexts));
  auto& store = TTranslationStore::Instance();
  // The text an object carries now is registered along with its setter. The setters hold raw
  // pointers to actions and widgets, so whatever is registered must live as long as texts_.
  const auto add = [this, &store](const QString& key, const QString& text, std::function<void(const QString&)> set) {
    if (!store.HasKey(JacquardTexts, key.toStdString())) return;
    texts_->Add(key.toStdString(), text.toStdString(), [set](const std::string& t) { set(QString::fromStdString(t)); });
  };
  add("Caption", windowTitle(), [this](const QString& t) { setWindowTitle(t); });
  for (QAction* a : findChildren<QAction*>()) {
    const QString name = a->objectName();
    if (name.isEmpty()) continue;
    add(name + ".Caption", a->text(), [a](const QString& t) { a->setText(t); });
    add(name + ".Hint", a->toolTip(), [a](const QString& t) { a->setToolTip(t); });
  }
  for (QWidget* w : findChildren<QWidget*>()) {
    const QString name = w->objectName();
    if (name.isEmpty()) continue;
    if (auto* l = qobject_cast<QLabel*>(w)) add(name + ".Caption", l->text(), [l](const QString& t) { l->setText(t); });
    if (w->isWindow() || qobject_cast<QDockWidget*>(w))
      add(name + ".Caption", w->windowTitle(), [w](const QString& t) { w->setWindowTitle(t); });
    if (auto* tabs = qobject_cast<QTabWidget*>(w))
      for (int i = 0; i < tabs->count(); ++i)
        add(name + ".Tab" + QString::number(i), tabs->tabText(i), [tabs, i](const QString& t) { tabs->setTabText(i, t); });
    // For line edits and combo boxes the hint doubles as the placeholder text. A combo box that is
    // not editable has no line edit, so edit stays null and just the tool tip is set.
    QLineEdit* edit = qobject_cast<QLineEdit*>(w);
    if (auto* box = qobject_cast<QComboBox*>(w)) edit = box->lineEdit();
    add(name + ".Hint", w->toolTip(), [w, edit](const QString& t) {
      w->setToolTip(t);
      if (edit) edit->setPlaceholderText(t);
    });
  }
  texts_->Attach();
}

// Undoes the ties made by the constructor, because the design and the document can go on after the
// window. The global is cleared only if it still points here, so deleting this window cannot drop
// a pointer to another one.
TJacquardFrom::~TJacquardFrom() {
  if (design_) design_->LayoutCartonViews = nullptr;
  dm_.DetachObserver(this);
  if (JacquardForm == this) JacquardForm = nullptr;
}

QWidget* TJacquardFrom::ColorWindow() const { return colorWindow_; }

// Builds the tool bar, then a grid with the warp pattern above the point paper and the weft
// pattern to its left, and the palette below. The signals are connected at the end, once the views
// their handlers use exist.
void TJacquardFrom::BuildMiddlePanel() {
  auto* layout = new QVBoxLayout(panelMiddle_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* bar = new QToolBar(panelMiddle_);
  bar->setObjectName("SpTBXToolbar3");
  globalView_ = bar->addAction("Vue globale");
  globalView_->setObjectName("ActGlobalvueMEC");
  globalView_->setToolTip("Afficher la vue globale");
  globalView_->setCheckable(true);
  zoomBar_ = new QSlider(Qt::Horizontal, bar);
  zoomBar_->setObjectName("MECZoomTB");
  zoomBar_->setRange(1, 16);
  // Set before valueChanged is connected, so no layout runs while the views are still missing.
  zoomBar_->setValue(designZoom_);
  zoomBar_->setMaximumWidth(120);
  bar->addWidget(zoomBar_);
  lock_ = bar->addAction("Verouiller le dessin");
  lock_->setObjectName("ActLockdrawing");
  lock_->setCheckable(true);
  // The window starts locked. UpdateActions then disables point_ and pipette_, and DesignPress
  // ignores presses until the lock is released.
  lock_->setChecked(true);
  realTime_ = bar->addAction("Regenerer le carton aprés chaque modification");
  realTime_->setObjectName("ActRealTimeUpdate");
  realTime_->setCheckable(true);
  insertBand_ = bar->addAction("Bandes");
  insertBand_->setObjectName("ActInsertBand");
  insertBand_->setToolTip("Insertion de bandes");
  removeWeft_ = bar->addAction("Trames");
  removeWeft_->setObjectName("ActRemoveWeftInDesign");
  removeWeft_->setToolTip("Suppression de trames dans un lattage");
  // An action group is exclusive by default, so checking the pipette unchecks the point tool and
  // the reverse.
  auto* group = new QActionGroup(this);
  point_ = bar->addAction("Dessin au point");
  point_->setObjectName("ActPoint");
  pipette_ = bar->addAction("Pipette de couleurs");
  pipette_->setObjectName("ActPipette");
  for (QAction* a : {point_, pipette_}) {
    a->setCheckable(true);
    group->addAction(a);
  }
  point_->setChecked(true);
  sizeLabel_ = new QLabel(bar);
  sizeLabel_->setObjectName("SizeLabel");
  bar->addWidget(sizeLabel_);
  layout->addWidget(bar);

  auto* grid = new QGridLayout;
  grid->setSpacing(0);
  warp_ = new TDrawDown(panelMiddle_);
  warp_->setObjectName("ZEchLatWarp");
  warp_->SetScrollPosition(TScrollPlacement::Top);
  weft_ = new TDrawDown(panelMiddle_);
  weft_->setObjectName("ZEchLatWeft");
  weft_->SetScrollPosition(TScrollPlacement::Left);
  weft_->Model().InvertedY = true;
  weft_->Model().InvertedScrollbarPosition = true;
  zmec_ = new TDrawDown(panelMiddle_);
  zmec_->setObjectName("ZMEC");
  // The point paper has no scroll bar of its own. The warp strip holds the horizontal position and
  // the weft strip the vertical one, and its offsets have to be kept equal to theirs.
  zmec_->SetScrollPosition(TScrollPlacement::None);
  zmec_->Model().InvertedY = true;
  for (TDrawDown* v : {warp_, weft_, zmec_}) {
    v->SetScale(designZoom_);
    v->SetMax(0);
  }
  warp_->OnImagePaintStage = [this](TDrawDown*, QPainter& p, int stage) { PaintWarpOverlay(p, stage); };
  weft_->OnImagePaintStage = [this](TDrawDown*, QPainter& p, int stage) { PaintWeftOverlay(p, stage); };
  // mecCells_ keeps the magnified picture between paints, so its memory is reused while the size
  // stays the same.
  zmec_->OnImagePaintCells = [this](TDrawDown* v, QPainter& p) { return PaintGridCells(v, p, mecCells_); };
  grid->addWidget(warp_, 0, 1);
  grid->addWidget(weft_, 1, 0);
  grid->addWidget(zmec_, 1, 1);
  grid->setRowStretch(1, 1);
  grid->setColumnStretch(1, 1);
  layout->addLayout(grid, 1);
  colorWindow_ = new QWidget(panelMiddle_);
  colorWindow_->setObjectName("ColorWindow");
  auto* pl = new QHBoxLayout(colorWindow_);
  pl->setContentsMargins(2, 2, 2, 2);
  palette_ = new TPointPaperPalette(*this, colorWindow_);
  pl->addWidget(palette_);
  pl->addStretch(1);
  layout->addWidget(colorWindow_);

  connect(zoomBar_, &QSlider::valueChanged, this, [this](int v) {
    designZoom_ = v;
    LayoutViews();
  });
  connect(lock_, &QAction::toggled, this, [this] { UpdateActions(); });
  connect(insertBand_, &QAction::triggered, this, [this] {
    const TFabricDocument& d = dm_.Doc();
    if (!HoldsPicture(d.DesignImage) || d.DesignImage->PixelFormat() != pf8bit) return;
    // The limits are stored before the dialog is built. Its choices come back the same way,
    // through the BandInsert values that InsertBand reads.
    BandInsertMaxRow = d.DesignImage->Height();
    BandInsertMaxColumn = d.DesignImage->Width();
    TInsertMECForm dialog(d.DesignColourCount, this);
    if (dialog.exec() == QDialog::Accepted) InsertBand();
  });
  connect(removeWeft_, &QAction::triggered, this, [this] {
    const TFabricDocument& d = dm_.Doc();
    if (!HoldsPicture(d.DesignPickStrip) || !design_) return;
    TRemoveitemFromMECForm dialog(WeftRemovalItems(design_->GetLatCodeCount() + 1, d.ColourLetters),
                                  d.DesignPickStrip->Height(), this);
    if (dialog.exec() != QDialog::Accepted) return;
    // Starts with nothing marked, so a lat the dialog does not set is kept.
    std::array<bool, 16> mask{};
    dialog.OkBtnClick(mask);
    RemoveWefts(mask);
  });
}

void TJacquardFrom::BuildOverview() {
  BuildOverviewPanel({"MECGlobalPanel", "ZGlobalMEC", "ActZoomInMECGlobal", "ActZoomOutMECGlobal", "ActMECGlobalFullView"},
                     300, globalPanel_, zGlobal_, globalDragging_, globalDragX_, globalDragY_,
                     [this] { return zmec_->ViewRect; }, [this](int dx, int dy) { OverviewDragBy(dx, dy); });
  connect(globalView_, &QAction::toggled, this, [this](bool on) { SetOverviewVisible(on); });
  zGlobal_->Image().OnPaintBackground = [this](TZComponent*) { PaintOverviewRect(); };
}

// Builds a floating overview with zoom actions and a frame that can be dragged. The handlers keep
// references to box, dragging, dragX and dragY after this method returns, so the arguments must be
// members of the window and not locals. viewRect gives the visible part in picture coordinates,
// and dragBy receives the movement since the last mouse event.
void TJacquardFrom::BuildOverviewPanel(const TOverviewNames& names, int top, QWidget*& panel, TZImageBox*& box,
                                       bool& dragging, int& dragX, int& dragY, std::function<TCellRect()> viewRect,
                                       std::function<void(int, int)> dragBy) {
  panel = new QWidget(this, Qt::Tool);
  panel->setObjectName(names.Panel);
  panel->setWindowTitle("Vue Globale");
  panel->resize(300, 240);
  panel->move(300, top);
  auto* gl = new QVBoxLayout(panel);
  gl->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QToolBar(panel);
  // box is assigned further down, so the zoom actions keep the address of the member and read it
  // when they are triggered.
  TZImageBox** boxAt = &box;
  struct TZoomAction {
    const char* Name;
    const char* Caption;
    int Steps;  // 0: fit to the window
  };
  for (const TZoomAction& z : {TZoomAction{names.ZoomIn, "Zoom +", 1}, TZoomAction{names.ZoomOut, "Zoom -", -1},
                               TZoomAction{names.Fit, "Adapter à la fenêtre", 0}}) {
    QAction* a = bar->addAction(z.Caption);
    a->setObjectName(z.Name);
    const int steps = z.Steps;
    connect(a, &QAction::triggered, this, [boxAt, steps] {
      if (steps == 0) (*boxAt)->Image().FitToWindow();
      else (*boxAt)->Image().ZoomBy(steps);
    });
  }
  gl->addWidget(bar);
  box = new TZImageBox(panel);
  box->setObjectName(names.Box);
  gl->addWidget(box);
  TZBitmapControl& overview = box->Image();
  overview.SetGridScale(4);
  TZImageBox* b = box;
  overview.OnDMouseDown = [b, &dragging, &dragX, &dragY, viewRect](TZComponent*, TMouseButton button, TShiftState,
                                                                   double x, double y) {
    const TCellRect r = viewRect();
    // A drag starts with the left button inside the frame. The right and lower edges are excluded,
    // so a frame from 10 to 20 takes x = 19 but not x = 20.
    if (button != mbLeft || x < r.X1 || x >= r.X2 || y < r.Y1 || y >= r.Y2) return;
    dragging = true;
    dragX = int(x);
    dragY = int(y);
    b->setCursor(ScreenCursor(253));
  };
  overview.OnDMouseMove = [b, &dragging, &dragX, &dragY, viewRect, dragBy](TZComponent*, TShiftState s, double x,
                                                                           double y) {
    if (dragging && (s & ssLeft)) {
      // Passes on the step since the last event and then moves the start point: a press at 10
      // followed by moves to 13 and 17 gives steps of 3 and 4. Without that update the earlier
      // movement would be counted again.
      dragBy(int(x) - dragX, int(y) - dragY);
      dragX = int(x);
      dragY = int(y);
      return;
    }
    const TCellRect r = viewRect();
    const bool inside = x >= r.X1 && x < r.X2 && y >= r.Y1 && y < r.Y2;
    b->setCursor(inside ? ScreenCursor(252) : QCursor());
  };
  overview.OnDMouseUp = [b, &dragging](TZComponent*, TMouseButton, TShiftState, double, double) {
    dragging = false;
    b->setCursor(QCursor());
  };
}

// Outlines the visible part r on an overview. pmNot inverts the pixels under the line, so no frame
// colour has to be chosen, and the clear brush leaves the inside untouched. The pen goes back to
// pmCopy because the canvas belongs to the box and is used for its other drawing.
void TJacquardFrom::PaintOverviewFrame(TZImageBox* box, const QWidget* panel, const TCellRect& r) {
  TZBitmapControl& image = box->Image();
  TZCanvas* canvas = image.Izc().Canvas;
  if (!canvas || !panel->isVisible()) return;
  canvas->Pen.Mode = pmNot;
  canvas->Pen.Width = 1;
  canvas->Brush.Style = bsClear;
  canvas->Rectangle(int(image.Izc().BitmapToControlX(r.X1)), int(image.Izc().BitmapToControlY(r.Y1)),
                    int(image.Izc().BitmapToControlX(r.X2)), int(image.Izc().BitmapToControlY(r.Y2)));
  canvas->Pen.Mode = pmCopy;
}

void TJacquardFrom::ConnectDesignViews() {
  // A horizontal scroll does not affect the weft pattern, so just the warp pattern and the point
  // paper are redrawn; the weft handler below does the same for the other direction.
  warp_->OnScroll = [this](TDrawDown* d, TScrollCode, int&) {
    zmec_->SetOffsetX(d->Position());
    DrawWarpPatternView();
    DrawDesignView();
  };
  weft_->OnScroll = [this](TDrawDown* d, TScrollCode, int&) {
    zmec_->SetOffsetY(d->Position());
    DrawWeftPatternView();
    DrawDesignView();
  };
  // Offsets changed on the point paper go through the strips. The position a strip really took is
  // written back into ox and oy, so the three views stay aligned even if it differs from the one
  // requested.
  zmec_->OnOffsetChange = [this](TDrawDown*, int& ox, int& oy) {
    weft_->SetPosition(oy);
    oy = weft_->Position();
    warp_->SetPosition(ox);
    ox = warp_->Position();
    RepaintDesignViews();
  };
  zmec_->OnImageMouseDown = [this](TDrawDown*, Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y, bool, bool) {
    held_ = b;
    DesignPress(b, m, x, y);
  };
  zmec_->OnImageMouseMove = [this](TDrawDown*, Qt::KeyboardModifiers m, int x, int y, bool, bool) {
    PointerOverDesign(m, x, y);
    // A move with a button held acts as a press of it, so a drag draws or picks.
    if (held_ == Qt::LeftButton || held_ == Qt::RightButton) DesignPress(held_, m, x, y);
  };
  zmec_->OnImageMouseUp = [this](TDrawDown*, Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y, bool, bool) {
    held_ = Qt::NoButton;
    DesignRelease(b, m, x, y);
  };
  zmec_->OnImageDragOver = [this](TDrawDown*, const QMimeData* data, int, int, bool& accept) {
    const TFabricDocument& d = dm_.Doc();
    const int kind = d.JacquardFabricKind;
    // Kinds 2 and 3 accept a weave without a design picture, because DropWeave files it under
    // colour 0 for them. The other kinds need the picture to find the colour under the pointer.
    accept = data && data->hasFormat(WeaveMimeType) && (kind == 2 || kind == 3 || HoldsPicture(d.DesignImage));
  };
  zmec_->OnImageDragDrop = [this](TDrawDown*, const QMimeData* data, int x, int y) {
    std::string name;
    TBytes picture;
    if (ReadWeaveMimeData(data, name, picture)) DropWeave(x, y, name, picture);
  };
  warp_->OnImageMouseDown = [this](TDrawDown*, Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y, bool, bool) {
    ShowRefusal(PressWarpPattern(dm_.Doc(), LattageInput(), x, y,
                                 b == Qt::RightButton ? TLattageButton::Right : TLattageButton::Left,
                                 m & Qt::ControlModifier));
    DrawWarpPatternView();
  };
  warp_->OnImageMouseMove = [this](TDrawDown*, Qt::KeyboardModifiers, int x, int, bool, bool) {
    SetStatus(FormText(JacquardTexts, "HookStatus", "Corde : ") + std::to_string(x + 1));
  };
  weft_->OnImageMouseDown = [this](TDrawDown*, Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y, bool, bool) {
    // Must be set before WeftPress, which resets it when the press is refused. Set afterwards, the
    // button would count as held although the message box took its release.
    weftHeld_ = b;
    WeftPress(b, m, x, y);
  };
  weft_->OnImageMouseMove = [this](TDrawDown*, Qt::KeyboardModifiers m, int x, int y, bool, bool) {
    SetStatus(WeftStatusText(dm_.Doc(), x, y));
    // A drag paints the column it started in.
    if (weftHeld_ == Qt::LeftButton || weftHeld_ == Qt::RightButton) WeftPress(weftHeld_, m, x, y);
  };
  weft_->OnImageMouseUp = [this](TDrawDown*, Qt::MouseButton, Qt::KeyboardModifiers, int, int, bool, bool) {
    weftHeld_ = Qt::NoButton;
    // Forgets the state WeftPress carried through the drag, so the next press starts afresh.
    weftDrag_ = {};
  };
  for (TDrawDown* v : {warp_, weft_, zmec_})
    v->OnImageMouseLeave = [this](TDrawDown*) {
      if (statusShown_) SetStatus("");
    };
}

// Remembers whether this window has a text in the status bar, so that leaving a view or the design
// does not send an empty text when there is nothing to clear.
void TJacquardFrom::SetStatus(const std::string& text) {
  statusShown_ = !text.empty();
  MainWindowHooks().SetStatusText(1, text);
}

// Clamps through the slider, so a zoom of 20 becomes 16. A changed value already lays the views
// out through valueChanged; the explicit call covers a value equal to the present one, for which
// the slider emits nothing.
void TJacquardFrom::SetDesignZoom(int zoom) {
  zoomBar_->setValue(std::clamp(zoom, 1, 16));
  designZoom_ = zoomBar_->value();
  LayoutViews();
}

void TJacquardFrom::SetCurrentPaletteIndex(int i) {
  currentPaletteIndex_ = i;
  palette_->update();
}

void TJacquardFrom::UpdateActions() {
  const bool unlocked = !lock_->isChecked();
  point_->setEnabled(unlocked);
  pipette_->setEnabled(unlocked);
  const TFabricDocument& d = dm_.Doc();
  globalView_->setEnabled(HoldsPicture(d.DesignImage));
  removeWeft_->setEnabled(HoldsPicture(d.DesignPickStrip));
}

// A true result also guarantees that the usage map is there, and LayoutViews relies on this when
// it reads the map's height. ShowWeftUse gives the same guarantee for the map's width.
bool TJacquardFrom::ShowWarpUse() const {
  return MainWindowHooks().ActionChecked("ActShowColorUsedInWarp") && HoldsPicture(dm_.Doc().WarpColourUsageMap);
}

bool TJacquardFrom::ShowWeftUse() const {
  return MainWindowHooks().ActionChecked("ActShowColorUsedInWeft") && HoldsPicture(dm_.Doc().WeftColourUsageMap);
}

// Gathers the current colours, modes and ribbon choices for one press on a pattern, so a changed
// setting counts from the next press on. The class numbers are filled in replication mode and
// otherwise keep their defaults.
TLattageInput TJacquardFrom::LattageInput() const {
  const TFabricDocument& d = dm_.Doc();
  TLattageInput in;
  in.WarpColour = dm_.CurrentWarpColour;
  in.WeftColour = dm_.CurrentWeftColour;
  in.NoWeftMode = dm_.NoWeftMode;
  in.ReplicationMode = MainWindowHooks().ActionChecked("ActAutoSequence");
  if (in.ReplicationMode) {
    in.PickClasses = d.DesignPickPatternNumbers;
    in.EndClasses = d.DesignEndPatternNumbers;
  }
  in.DensityItem = RibbonComboIndex("MECDensiteCB");
  in.SelvedgeItem = RibbonComboIndex("MECLisiereCB");
  in.HeightItem = RibbonComboIndex("MECHauteurCB");
  return in;
}

// An empty key means the operation was accepted, so results can be passed in without a test.
void TJacquardFrom::ShowRefusal(const std::string& key) {
  if (!key.empty()) UI().ShowMessage(PointPaperMessage(key));
}

// Serves the first press and the moves of a drag alike; weftDrag_ carries what the pattern code
// needs from one call to the next. Control, Alt and a held C key change what the press does. After
// a refusal the strip is still redrawn.
void TJacquardFrom::WeftPress(Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
  const bool alt = m & Qt::AltModifier;
  const std::string refused =
      PressWeftPattern(dm_.Doc(), LattageInput(), x, y, b == Qt::RightButton ? TLattageButton::Right : TLattageButton::Left,
                       m & Qt::ControlModifier, keyC_, alt, weftDrag_);
  if (!refused.empty()) {
    // A refused press ends the drag: the message box takes the release.
    weftHeld_ = Qt::NoButton;
    weftDrag_ = {};
    ShowRefusal(refused);
  }
  // The pile flags are drawn over the strip: a repaint shows them.
  if (alt && HoldsPicture(dm_.Doc().TowelLayerImage) && !keyC_) weft_->Changed();
  else DrawWeftPatternView();
}

// Inserts rows or columns from the BandInsert values. A refusal returns before the document is
// marked as modified. After a success the design has a new size, so a full layout is needed and
// not just a repaint.
void TJacquardFrom::InsertBand() {
  TFabricDocument& d = dm_.Doc();
  const std::string refused =
      BandInsertRows ? InsertPointPaperBand(d, true, BandInsertAfterRow, BandInsertRowCount, BandInsertFillColour)
                     : InsertPointPaperBand(d, false, BandInsertAfterColumn, BandInsertColumnCount, BandInsertFillColour);
  ShowRefusal(refused);
  if (!refused.empty()) return;
  dm_.SetModified(true);
  LayoutViews();
  if (HoldsPicture(d.DesignImage))
    sizeLabel_->setText(QString("%1 X %2").arg(d.DesignImage->Width()).arg(d.DesignImage->Height()));
}

void TJacquardFrom::RemoveWefts(const std::array<bool, 16>& mask) {
  if (!design_) return;
  // RemoveMarkedLats takes just the range of lines, so the mask has to be in the design before the
  // call.
  design_->LatRemovalMask = mask;
  design_->RemoveMarkedLats(PickRemovalFirstLine, PickRemovalLastLine);
  dm_.SetModified(true);
  DrawWeftPatternView();
}

// Finds the colour the weave is meant for and passes it on. Kinds 2 and 3 use colour 0 wherever
// the drop lands; the other kinds need an 8-bit design and a drop inside it, or the result is
// false.
bool TJacquardFrom::DropWeave(int x, int y, const std::string& name, const std::vector<std::uint8_t>& picture) {
  const TFabricDocument& d = dm_.Doc();
  const int kind = d.JacquardFabricKind;
  int colour = 0;
  if (kind != 2 && kind != 3) {
    if (!HoldsPicture(d.DesignImage) || d.DesignImage->PixelFormat() != pf8bit) return false;
    const TZDataBitMap& img = *d.DesignImage;
    if (x < 0 || y < 0 || x >= img.Width() || y >= img.Height()) return false;
    colour = img.GetByte(x, img.Height() - 1 - y);
  }
  return PutDroppedWeave(colour, name, picture);
}

bool TJacquardFrom::PutDroppedWeave(int colour, const std::string& name, const TBytes& picture) {
  TFabricDocument& d = dm_.Doc();
  auto weave = WeaveFromPicture(picture);
  // Tested before anything is written, so an unreadable picture or a colour outside 0 to 255
  // leaves the document as it was.
  if (!weave || colour < 0 || colour > 255) return false;
  const int kind = d.JacquardFabricKind;
  d.JacquardCellWeaves[std::size_t(colour)][0][0] = weave;
  d.JacquardCellWeaveNames[std::size_t(colour)][0][0] = name;
  // For kinds 1 and 4 the colour is also flagged in CompoundWeaveColours and the lisage grid is
  // rebuilt; for the others a repaint of the grid is enough.
  if (kind == 1 || kind == 4) {
    d.CompoundWeaveColours[std::size_t(colour)] = true;
    dm_.NotifyObservers([](IFabricObserver& o) { o.BuildLisageGrid(); });
  } else {
    dm_.NotifyObservers([](IFabricObserver& o) { o.RepaintJacquardGrid(); });
  }
  dm_.SetModified(true);
  // Comes before the refresh of the card views, so that they draw the regenerated card.
  Regenerate();
  dm_.NotifyObservers([](IFabricObserver& o) { o.RefreshCartonViews(); });
  return true;
}

void TJacquardFrom::keyPressEvent(QKeyEvent* e) {
  // Mouse events report modifiers but not letter keys, so the state of C is kept here for
  // WeftPress.
  if (e->key() == Qt::Key_C) keyC_ = true;
  QWidget::keyPressEvent(e);
}

void TJacquardFrom::keyReleaseEvent(QKeyEvent* e) {
  // Holding a key down sends repeated release events as well. They are ignored, or the flag would
  // drop while C is still held.
  if (e->key() == Qt::Key_C && !e->isAutoRepeat()) keyC_ = false;
  QWidget::keyReleaseEvent(e);
}

// Computes the sizes of the three views from the zoom, the design and the space available, then
// applies them and repaints. The scroll positions go back to 0, so a caller that wants to keep a
// place in view must set it afterwards, as DesignRelease does with CentreDesignViewOn.
void TJacquardFrom::LayoutViews() {
  if (closing_) return;
  TFabricDocument& d = dm_.Doc();
  const bool has = HoldsPicture(d.DesignImage);
  // A picture design without patterns gets new ones, several yarns first.
  if (has && d.DesignImage->PixelFormat() != pf8bit && (!HoldsPicture(d.DesignPickStrip) || !HoldsPicture(d.DesignEndStrip))) {
    InitDesignStripsMultiColour(dm_);
    // Runs if the first attempt left a strip missing.
    if (!HoldsPicture(d.DesignPickStrip) || !HoldsPicture(d.DesignEndStrip)) InitDesignStripsSingleColour(dm_);
  }
  TPointPaperLayoutIn in;
  in.Zoom = designZoom_;
  in.WarpViewWidth = warp_->width();
  in.ViewHeight = weft_->ImageHeight();
  in.DesignEnds = has ? d.DesignImage->Width() : 0;
  in.DesignLines = has ? d.DesignImage->Height() : 0;
  in.TowelMode = d.TowelMode;
  in.ShowWarpUse = ShowWarpUse();
  in.ShowWeftUse = ShowWeftUse();
  in.EndUseRows = in.ShowWarpUse ? d.WarpColourUsageMap->Height() : 0;
  in.PickUseColumns = in.ShowWeftUse ? d.WeftColourUsageMap->Width() : 0;
  const TPointPaperLayout out = LayOutPointPaper(in);
  for (TDrawDown* v : {warp_, weft_, zmec_}) {
    // Brackets the changes to the three views, as their sizes, ranges and positions agree again
    // only at the matching EndUpdate.
    v->BeginUpdate();
    v->SetScale(designZoom_);
  }
  warp_->setFixedHeight(out.RentrageHeight);
  weft_->setFixedWidth(out.WeftViewWidth);
  weft_->SetColumn(out.WeftColumns);
  weft_->SetRow(out.WeftRow);
  weft_->SetMax(out.WeftMax);
  weft_->ResizeBitmap();
  // Taken from the bitmap, so it has to follow ResizeBitmap.
  weft_->SetSelectionLimits(weft_->Bitmap().height(), out.WeftColumns);
  warp_->SetRow(out.WarpRows);
  warp_->SetColumn(out.WarpColumn);
  warp_->SetMax(out.WarpMax);
  warp_->ResizeBitmap();
  warp_->SetSelectionLimits(d.JacquardWarpLayers, warp_->Bitmap().width());
  zmec_->SetColumn(out.MecColumn);
  zmec_->SetRow(out.MecRow);
  zmec_->SetMaxOffsetX(out.WarpMax);
  zmec_->SetMaxOffsetY(out.WeftMax);
  zmec_->ResizeBitmap();
  warp_->SetPosition(0);
  weft_->SetPosition(0);
  zmec_->SetOffsetX(0);
  zmec_->SetOffsetY(0);
  for (TDrawDown* v : {warp_, weft_, zmec_}) v->EndUpdate();
  UpdateActions();
  RepaintDesignViews();
}

void TJacquardFrom::RepaintDesignViews() {
  DrawDesignView();
  DrawWeftPatternView();
  DrawWarpPatternView();
}

// Fills the point paper's bitmap, which holds one pixel per design cell; the enlargement is left
// to PaintGridCells. It then updates the visible rectangle that the overview frame is drawn from.
void TJacquardFrom::DrawDesignView() {
  if (closing_) return;
  const TFabricDocument& d = dm_.Doc();
  QImage& bmp = zmec_->Bitmap();
  if (bmp.isNull()) return;
  const int x0 = warp_->Position(), line0 = weft_->Position();
  PaintDesignCells(d, x0, line0, ArgbRowsOf(bmp));
  if (HoldsPicture(d.DesignImage)) {
    // Converts the lowest visible line into a top row of the picture: with a height of 200, a
    // first line of 30 and 50 visible lines, y1 is 200 - 80 = 120 and the frame covers rows 120 to
    // 170.
    const int y1 = d.DesignImage->Height() - (line0 + bmp.height());
    zmec_->SetViewRect(TCellRect{x0, y1, x0 + bmp.width(), y1 + bmp.height()});
    if (globalPanel_->isVisible()) zGlobal_->UpdateRect(false);
  }
  zmec_->Changed();
}

void TJacquardFrom::DrawWarpPatternView() {
  if (closing_) return;
  QImage& bmp = warp_->Bitmap();
  if (bmp.isNull()) return;
  PaintWarpPatternCells(dm_.Doc(), warp_->Position(), ShowWarpUse(), ArgbRowsOf(bmp));
  warp_->Changed();
}

void TJacquardFrom::DrawWeftPatternView() {
  if (closing_) return;
  QImage& bmp = weft_->Bitmap();
  if (bmp.isNull()) return;
  PaintWeftPatternCells(dm_.Doc(), weft_->Position(), ShowWeftUse(), ArgbRowsOf(bmp));
  weft_->Changed();
}

// Rebuilds the colour cells from the design's palette, or from SeparationPalette for kind 4. A
// kind 4 design without a separation gets an empty strip, and a design without a palette gets
// greys. At most 256 colours are shown, as many as a byte can address.
void TJacquardFrom::BuildPalette() {
  palette_->Colours.clear();
  const TFabricDocument& d = dm_.Doc();
  const bool shade = d.JacquardFabricKind == 4;
  if (HoldsPicture(d.DesignImage) && d.DesignColourCount > 0 && (!shade || !d.SeparationPalette.empty())) {
    const TPalArray& pal = d.DesignImage->Palette();
    for (int i = 0; i < std::min(d.DesignColourCount, 256); ++i) {
      QRgb c = pal.empty() ? qRgb(i, i, i) : PaletteArgb(pal, i);
      if (shade && i < int(d.SeparationPalette.size())) {
        const TRGBQuad& q = d.SeparationPalette[std::size_t(i)];
        c = qRgb(q.Red, q.Green, q.Blue);
      }
      palette_->Colours.push_back(c);
    }
  }
  // Room for the cells plus a small margin: 8 colours give 8 * 28 + 5 = 229 pixels.
  palette_->setFixedWidth(int(palette_->Colours.size()) * JfPaletteCell + 5);
  palette_->update();
}

// Draws a view's cell bitmap at the view's scale. Without a bitmap it draws nothing and returns
// false. The cache belongs to the caller and is reallocated when the size changes, so two views
// should not share one.
bool TJacquardFrom::PaintGridCells(TDrawDown* v, QPainter& p, QImage& cache, bool withGrid) {
  const int s = v->Scale();
  QImage& cells = v->Bitmap();
  if (cells.isNull()) return false;
  // The cells are opaque: drawn as RGB32 they are copied, not blended.
  if (s == 1) {
    // Wraps the memory of cells without copying it, so it must not be kept beyond this call.
    const QImage opaque(cells.constBits(), cells.width(), cells.height(), cells.bytesPerLine(), QImage::Format_RGB32);
    p.drawImage(0, 0, opaque);
    return true;
  }
  const bool grid = withGrid && s >= 4;
  // The grid needs one more pixel each way for its closing line: 100 cells at scale 8 take 801
  // pixels with the grid and 800 without. Below scale 4 no grid is drawn.
  const QSize size(cells.width() * s + (grid ? 1 : 0), cells.height() * s + (grid ? 1 : 0));
  if (cache.size() != size) cache = QImage(size, QImage::Format_RGB32);
  MagnifyCells(ArgbRowsOf(cells), s, grid, ArgbGridNavy, ArgbRowsOf(cache));
  p.drawImage(0, 0, cache);
  return true;
}

// Returns a transparent square with n drawn in its centre, made once for each number, scale and
// colour, because the weft overlay needs such numbers on every row at every paint.
const QImage& TJacquardFrom::NumberStamp(int n, int scale, QRgb colour) {
  // Packs the three values into one key: the colour in the low 32 bits, the scale above it and n
  // from bit 40 up. For n = 3, scale 8 and colour 0x80000000 the key is 0x30880000000. The scale
  // must stay below 256 or it would run into n.
  const std::uint64_t key = std::uint64_t(std::uint32_t(n)) << 40 | std::uint64_t(std::uint32_t(scale)) << 32 | colour;
  auto it = numberStamps_.find(key);
  if (it != numberStamps_.end()) return it->second;
  QImage stamp(scale, scale, QImage::Format_ARGB32_Premultiplied);
  stamp.fill(Qt::transparent);
  QPainter sp(&stamp);
  QFont f = font();
  f.setPixelSize(std::max(1, scale * 2 / 3));
  sp.setFont(f);
  sp.setPen(QColor::fromRgba(colour));
  sp.drawText(stamp.rect(), Qt::AlignCenter, QString::number(n));
  // The painter has to be finished before the image it draws on is moved into the map.
  sp.end();
  return numberStamps_.emplace(key, std::move(stamp)).first->second;
}

// Draws the grid over the enlarged warp pattern, at paint stage 2 and from scale 4 up. The first
// 10 rows are the pattern itself; rows beyond them show the colour use and get grey vertical
// lines. With 14 rows, 10 have navy verticals and 4 have grey ones.
void TJacquardFrom::PaintWarpOverlay(QPainter& p, int stage) {
  const int s = warp_->Scale();
  if (stage != 2 || s < 4 || closing_) return;
  const int cols = warp_->Column(), rows = warp_->Row(), w = cols * s;
  const int stripRows = std::min(rows, 10);
  p.setPen(QColor::fromRgba(ArgbGridNavy));
  for (int y = 0; y <= rows; ++y) p.drawLine(0, y * s, w, y * s);
  for (int x = 0; x <= cols; ++x) p.drawLine(x * s, 0, x * s, stripRows * s);
  if (rows > stripRows) {
    p.setPen(JfUseGrey);
    // Starts one pixel lower, so the grey does not cover the navy line that closes the pattern.
    for (int x = 0; x <= cols; ++x) p.drawLine(x * s, stripRows * s + 1, x * s, rows * s);
  }
}

// Draws the grid, lat marks and numbers over the enlarged weft pattern. Columns 0 to 9 are the lat
// slots, and 10 and 11 hold numbers. In towel mode column 12 is a spacer and 13 and 14 belong to
// the towel layer. The colour use starts at WeftUseColumn, and is drawn if the view is wide enough
// to reach it.
void TJacquardFrom::PaintWeftOverlay(QPainter& p, int stage) {
  const int sc = weft_->Scale();
  if (stage != 2 || sc < 4 || closing_) return;
  const TFabricDocument& d = dm_.Doc();
  const int rows = weft_->Row(), cols = weft_->Column(), h = rows * sc;
  const bool towel = d.TowelMode;
  const int useColumn = WeftUseColumn(d);
  const bool use = ShowWeftUse() && cols > useColumn;
  p.setPen(QColor::fromRgba(ArgbGridNavy));
  for (int y = 0; y <= rows; ++y) {
    p.drawLine(0, y * sc, 12 * sc, y * sc);
    if (towel) p.drawLine(13 * sc, y * sc, 15 * sc, y * sc);
  }
  if (use) {
    p.setPen(JfUseGrey);
    for (int y = 0; y <= rows; ++y) p.drawLine(useColumn * sc, y * sc, cols * sc, y * sc);
    for (int x = useColumn; x <= cols; ++x) p.drawLine(x * sc, 0, x * sc, h);
  }
  const int lastStrip = towel ? 15 : 12;
  for (int x = 0; x <= lastStrip; ++x) {
    if (x == 12 && towel) continue;  // the white spacer before the towel columns
    // The red line separates the ten lat slots from the number columns.
    p.setPen(QColor::fromRgba(x == 10 ? GridLineRed : ArgbGridNavy));
    p.drawLine(x * sc, 0, x * sc, h);
  }
  if (!HoldsPicture(d.DesignPickStrip)) return;
  const TZDataBitMap& s = *d.DesignPickStrip;
  const int inset = sc / 3;
  const bool towelData = towel && HoldsPicture(d.TowelLayerImage) && d.TowelLayerImage->Width() >= 2;
  const QImage& cells = weft_->Bitmap();
  for (int r = 0; r < rows; ++r) {
    const int line = weft_->Position() + r;
    if (line >= s.Height()) break;
    const int mapRow = s.Height() - 1 - line, y = (rows - 1 - r) * sc;
    const int lats = design_ ? design_->GetLatCount(mapRow) : 0;
    for (int slot = 0; slot < std::min(lats, 10); ++slot) {
      // The lat table can be shorter than the strip or than the count from the design, so both
      // indexes are checked before the read.
      if (std::size_t(line) >= d.LatTable.size() || std::size_t(slot) >= d.LatTable[std::size_t(line)].size()) break;
      const int lat = d.LatTable[std::size_t(line)][std::size_t(slot)];
      // A small square in the middle of the slot: at scale 9 the inset is 3 and the square 3
      // pixels wide. Masking the lat with 15 keeps the palette index between 16 and 31.
      p.fillRect(QRect(slot * sc + inset, y + inset, sc - 2 * inset, sc - 2 * inset),
                 QColor::fromRgba(colours_.DrawingPalette32[std::size_t(16 + (lat & 15))] | 0xFF000000));
    }
    if (sc > 4) {
      const QRgb halfBlack = 0x80000000;
      // The number shown is the stored byte less 229, so a byte of 230 appears as 1.
      p.drawImage(10 * sc, y, NumberStamp(s.GetByte(10, mapRow) - 229, sc, halfBlack));
      p.drawImage(11 * sc, y, NumberStamp(s.GetByte(11, mapRow) - 229, sc, halfBlack));
    }
    if (towelData) {
      const TZDataBitMap& t = *d.TowelLayerImage;
      const int trow = t.Height() - 1 - line;
      // The towel layer can have fewer lines than the strip; the row is then negative and no
      // number is drawn.
      if (trow >= 0) p.drawImage(14 * sc, y, NumberStamp(t.GetByte(1, trow) - 229, sc, 0xFF000000));
      if (std::size_t(line) < d.TowelLayerRows.size()) {
        const auto& flags = d.TowelLayerRows[std::size_t(line)];
        const int f = sc / 5;
        for (int slot = 0; slot < std::min<int>(10, int(flags.size())); ++slot) {
          if (!flags[std::size_t(slot)]) continue;
          // Reads the colour the cell already has in the view's bitmap and outlines the flag in
          // its half-transparent complement, so a white cell gets a dark outline.
          const QRgb cell = cells.pixel(slot, rows - 1 - r);
          p.setPen(QColor(255 - qRed(cell), 255 - qGreen(cell), 255 - qBlue(cell), 128));
          p.setBrush(Qt::NoBrush);
          p.drawRect(slot * sc + f, y + f, sc - 2 * f - 1, sc - 2 * f - 1);
        }
      }
    }
  }
}

// Shows or hides the overview and keeps the action's check mark in step. The box gets a raw
// pointer to the document's picture, so hiding also takes that pointer away from it.
void TJacquardFrom::SetOverviewVisible(bool visible) {
  TFabricDocument& d = dm_.Doc();
  if (visible && HoldsPicture(d.DesignImage)) {
    zGlobal_->SetBitmap(d.DesignImage.get());
    globalPanel_->show();
    zGlobal_->Image().FitToWindow();
  } else {
    zGlobal_->SetBitmap(nullptr);
    globalPanel_->hide();
  }
  // Without a design the panel stays hidden and the action is unchecked again. setChecked calls
  // this method once more through toggled; the states then agree and the calls end.
  if (globalView_->isChecked() != globalPanel_->isVisible()) globalView_->setChecked(globalPanel_->isVisible());
}

void TJacquardFrom::PaintOverviewRect() { PaintOverviewFrame(zGlobal_, globalPanel_, zmec_->ViewRect); }

void TJacquardFrom::OverviewDragBy(int dx, int dy) {
  int warp = warp_->Position(), weft = weft_->Position();
  PointPaperOverviewDrag(warp, weft, dx, dy, warp_->Max(), weft_->Max());
  // The strips take the new positions first, and the point paper's offsets are then read back from
  // them, so the three views stay aligned if a strip took a different value.
  warp_->SetPosition(warp);
  weft_->SetPosition(weft);
  zmec_->SetOffsetX(warp_->Position());
  zmec_->SetOffsetY(weft_->Position());
  RepaintDesignViews();
}

void TJacquardFrom::PointerOverDesign(Qt::KeyboardModifiers m, int x, int y) {
  int cursor = 0;
  // The cursor announces what a click will do. Control and Alt come first because they mean
  // zooming, which also works while the design is locked.
  if (m & Qt::ControlModifier) cursor = 315;
  else if (m & Qt::AltModifier) cursor = 316;
  else if (!lock_->isChecked() && point_->isChecked()) cursor = 320;
  else if (!lock_->isChecked() && pipette_->isChecked()) cursor = 346;
  zmec_->Image()->setCursor(cursor ? ScreenCursor(cursor) : QCursor());
  const TFabricDocument& d = dm_.Doc();
  if (!HoldsPicture(d.DesignImage)) return;
  const TZDataBitMap& img = *d.DesignImage;
  if (x < 0 || y < 0 || x >= img.Width() || y >= img.Height()) {
    if (statusShown_) SetStatus("");
    return;
  }
  std::string text = FormText(JacquardTexts, "HookStatus", "Corde : ") + std::to_string(x + 1) + "  " +
                     FormText(JacquardTexts, "PickStatus", "Coup : ") + std::to_string(y + 1);
  // Colours are counted from 1, as on the palette cells. Kind 3 and designs that are not 8-bit
  // have no colour number to show.
  if (d.JacquardFabricKind != 3 && img.PixelFormat() == pf8bit)
    text += " " + FormText(JacquardTexts, "ColourStatus", "Couleur : ") + std::to_string(img.GetByte(x, img.Height() - 1 - y) + 1);
  SetStatus(text);
}

// Draws or picks one cell, for a press and for the moves of a drag. Presses with Control or Alt
// are left out because DesignRelease uses them to zoom, so zooming cannot alter the design.
void TJacquardFrom::DesignPress(Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
  TFabricDocument& d = dm_.Doc();
  if (d.JacquardFabricKind == 3 || !HoldsPicture(d.DesignImage) || lock_->isChecked()) return;
  if (m & (Qt::AltModifier | Qt::ControlModifier)) return;
  TZDataBitMap& img = *d.DesignImage;
  if (img.PixelFormat() != pf8bit || x < 0 || y < 0 || x >= img.Width() || y >= img.Height()) return;
  const int row = img.Height() - 1 - y;
  // With the point tool the right button falls through to the branch below and picks the colour
  // under the pointer.
  if (point_->isChecked() && b != Qt::RightButton) {
    // A cell that already has the colour is left alone, so a drag that stays within one cell
    // repaints once, and a press without effect does not mark the document as modified.
    if (img.GetByte(x, row) == currentPaletteIndex_) return;
    img.SetByte(x, row, std::uint8_t(currentPaletteIndex_));
    dm_.SetModified(true);
    QImage& bmp = zmec_->Bitmap();
    const int bx = x - warp_->Position(), by = bmp.height() - 1 - (y - weft_->Position());
    if (bx >= 0 && by >= 0 && bx < bmp.width() && by < bmp.height()) {
      const int i = currentPaletteIndex_;
      bmp.setPixel(bx, by, i < int(palette_->Colours.size()) ? palette_->Colours[std::size_t(i)] : PaletteArgb(img.Palette(), i));
    }
    zmec_->Changed();
  } else if (pipette_->isChecked() || point_->isChecked()) {
    zmec_->Image()->setCursor(ScreenCursor(346));
    SetCurrentPaletteIndex(img.GetByte(x, row));
  }
}

// Moves the strips so that the given cell lies in the middle: with 60 visible columns and x = 100
// the warp position becomes 70. The offsets are read back from the strips, whose positions may
// differ near the edges.
void TJacquardFrom::CentreDesignViewOn(int x, int y) {
  warp_->SetPosition(x - zmec_->Column() / 2);
  weft_->SetPosition(y - zmec_->Row() / 2);
  zmec_->SetOffsetX(warp_->Position());
  zmec_->SetOffsetY(weft_->Position());
  RepaintDesignViews();
}

void TJacquardFrom::DesignRelease(Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
  const TFabricDocument& d = dm_.Doc();
  if (d.JacquardFabricKind == 3) return;
  if (m & (Qt::ControlModifier | Qt::AltModifier)) {
    const int zoom = PointPaperZoomOnRelease(designZoom_, m & Qt::ControlModifier, m & Qt::AltModifier, 16);
    // At the end of the zoom range nothing changes, and returning here avoids a layout that would
    // reset the scroll positions.
    if (zoom == designZoom_) return;
    SetDesignZoom(zoom);
    // Has to follow SetDesignZoom, whose layout sends the views back to position 0.
    CentreDesignViewOn(x, y);
    return;
  }
  if (!lock_->isChecked() && HoldsPicture(d.DesignImage) && point_->isChecked() && b == Qt::LeftButton) {
    // The card is regenerated at the end of the stroke and not for each cell drawn.
    if (realTime_->isChecked()) Regenerate();
    if (globalPanel_->isVisible()) zGlobal_->UpdateRect(true);
  }
}

// OnRegenerate runs first, so whatever it changes is in place when the card is generated. Without
// a design just the hook runs.
void TJacquardFrom::Regenerate() {
  if (OnRegenerate) OnRegenerate();
  if (design_) design_->GenerateCarton(false, true);
}

// Goes through close(), so the clean-up in closeEvent runs here too.
void TJacquardFrom::CloseFabricWindows() { close(); }

void TJacquardFrom::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Done at the first showing alone, so sizes the user sets later are kept. A width of 1000 gives
  // 200 for the left panel, 500 for the point paper and 300 for the right one. The minimum of 600
  // keeps the shares usable if the window is still narrow.
  if (!sized_) {
    // The point paper takes half the width, the lisage and the card the rest.
    sized_ = true;
    const int w = std::max(width(), 600);
    splitter1_->setSizes({w / 5, w - w / 5});
    splitter2_->setSizes({w / 2, w - w / 5 - w / 2});
  }
  LayoutViews();
  if (MainForm && MainForm->Ribbon()) {
    MainForm->Ribbon()->SetPageTabShown("MECPage", true);
    MainForm->Ribbon()->SetActivePage("MECPage");
  }
  if (colorWindow_->isVisible()) BuildPalette();
}

void TJacquardFrom::resizeEvent(QResizeEvent* e) { QWidget::resizeEvent(e); }

// Watches the two middle areas for resizes and the handle between the point paper and the right
// panel for its release. The events are passed on to the base class and not consumed, so the
// panels and the splitter still handle them.
bool TJacquardFrom::eventFilter(QObject* watched, QEvent* e) {
  // While the splitter between the point paper and the card moves, the
  // resizes only mark the layouts pending; its release runs them.
  if (e->type() == QEvent::Resize && watched == panelMiddle_) {
    if (splitterMoving_) designLayoutPending_ = true;
    else LayoutViews();
  } else if (e->type() == QEvent::Resize && watched == panelArmure_) {
    if (splitterMoving_) cartonLayoutPending_ = true;
    else LayoutCartonViews();
  } else if (e->type() == QEvent::MouseButtonRelease && splitter2_ && watched == splitter2_->handle(1)) {
    if (splitterMoving_) PendingLayouts();
  }
  return QWidget::eventFilter(watched, e);
}

// Puts away what would outlast the window's content: the floating panels are windows of their own,
// and the overviews hold pointers to document pictures.
void TJacquardFrom::closeEvent(QCloseEvent* e) {
  SetOverviewVisible(false);
  SetWeaveOverviewVisible(false);
  moveWeavePanel_->hide();
  moveWeaveAreaPanel_->hide();
  fabric3D_.reset();
  compoundWarpSequence_.clear();
  compoundWeftSequence_.clear();
  // An applied final weave goes through AskClearFinalWeave before the window closes. The flag is
  // then reset, so the question does not come again for the same weave.
  if (design_ && dm_.Doc().FinalWeaveApplied) {
    design_->AskClearFinalWeave();
    dm_.Doc().FinalWeaveApplied = false;
  }
  // From here on LayoutViews and the Draw methods return at once, so a resize caused by switching
  // ribbon pages does no work on the views.
  closing_ = true;
  if (MainForm && MainForm->Ribbon()) {
    // The main page is made active before the card page is hidden, so the active page is not one
    // whose tab is gone.
    MainForm->Ribbon()->SetActivePage("MainPage");
    MainForm->Ribbon()->SetPageTabShown("MECPage", false);
  }
  QWidget::closeEvent(e);
}
