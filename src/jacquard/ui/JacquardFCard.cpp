// The card side of the point-paper window and the selvedge panel: the card
// with its strips and selvedge map, their corrections, the card overview and
// the 16 selvedge weaves. What the cells show and what a press writes are
// CardViews'.
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QSlider>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "dobby/DrawDown.h"
#include "document/DM.h"
#include "document/DataSet.h"
#include "document/MainWindowHooks.h"
#include "imaging/DibImage.h"
#include "imaging/ZDataBitMap.h"
#include "imaging/zview/ZBitmapControl.h"
#include "imaging/zview/ZCanvas.h"
#include "imaging/zview/ui/ZCursors.h"
#include "imaging/zview/ui/ZImageBox.h"
#include "jacquard/JacquardDesign.h"
#include "jacquard/WeaveCells.h"
#include "jacquard/WeaveLibrary.h"
#include "jacquard/WeaveThumbnail.h"
#include "jacquard/ui/FlipWeaveF.h"
#include "jacquard/ui/JacquardF.h"
#include "jacquard/ui/JacquardFShared.h"
#include "jacquard/ui/SelvedgeGrid.h"
#include "jacquard/ui/WeaveTileList.h"
#include "platform/UserInterface.h"
#include "frame/ui/MainWindow.h"
#include "frame/ui/Ribbon.h"

using namespace jacquardform;

// Builds the card's widgets, wires their callbacks and redraws them as the document changes. Four
// cell views share one scroll state: the end strip's position gives the horizontal offset and the
// pick strip's position the vertical one, and the card and selvedge views copy theirs from these.
// A layout pass sizes the views and then refreshes them; a refresh goes back to the layout pass
// when the card's size no longer matches the one laid out. Cells are drawn one pixel each into a
// view's bitmap and magnified on paint. Selvedge edits store a weave in one of 16 slots and then
// run a common follow-up. Both panels must exist before the card actions are updated, since the
// two sides use each other's actions.
void TJacquardFrom::BuildRightPanel() {
  auto* outer = new QVBoxLayout(panelRight_);
  outer->setContentsMargins(0, 0, 0, 0);
  rightDocks_ = new QMainWindow(panelRight_);
  rightDocks_->setWindowFlags(Qt::Widget);
  rightDocks_->setObjectName("PanelRightDocks");
  outer->addWidget(rightDocks_);
  finalWeaveTB_ = new QDockWidget("Armure Finale", rightDocks_);
  finalWeaveTB_->setObjectName("FinalWeaveTB");
  auto* content = new QWidget(finalWeaveTB_);
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  cardBar_ = new QToolBar(content);
  cardBar_->setObjectName("SpTBXToolbar2");
  globalWeaveView_ = cardBar_->addAction("Vue globale");
  globalWeaveView_->setObjectName("ActGlobalvueWeave");
  globalWeaveView_->setCheckable(true);
  cardZoomBar_ = new QSlider(Qt::Horizontal, cardBar_);
  cardZoomBar_->setObjectName("ZoomArmure");
  cardZoomBar_->setRange(1, 20);
  // The value is set before valueChanged is connected further down, so building the bar does not
  // start a layout.
  cardZoomBar_->setValue(cartonZoom_);
  cardZoomBar_->setMaximumWidth(100);
  cardBar_->addWidget(cardZoomBar_);
  lockWeave_ = cardBar_->addAction("Verouiller les modifications sur l'armure");
  lockWeave_->setObjectName("ActLockWeave");
  lockWeave_->setCheckable(true);
  // Starts locked: CardPress writes no cell until this is unchecked. Choosing a weave's starting
  // point is tested before the lock and still works.
  lockWeave_->setChecked(true);
  inColour_ = cardBar_->addAction("Voir le carton avec les couleurs de fils");
  inColour_->setObjectName("ActShowJacquardInColor");
  inColour_->setCheckable(true);
  blend_ = cardBar_->addAction("Superposer le carton et la mise en carte");
  blend_->setObjectName("ActBlendCarton");
  blend_->setCheckable(true);
  blendBar_ = new QSlider(Qt::Horizontal, cardBar_);
  blendBar_->setObjectName("BlendTB");
  blendBar_->setToolTip("Opacité");
  blendBar_->setRange(0, 255);
  blendBar_->setValue(128);
  blendBar_->setTickInterval(16);
  blendBar_->setMaximumWidth(100);
  cardBar_->addWidget(blendBar_);
  moveWeave_ = cardBar_->addAction("Deplacer le point de départ de l'armure sur une zone donnée");
  moveWeave_->setObjectName("ActMoveWeave");
  moveWeave_->setCheckable(true);
  showLisieres_ = cardBar_->addAction("Lisières");
  showLisieres_->setObjectName("ActShowLisieres");
  showLisieres_->setToolTip("Afficher les lisieres");
  showLisieres_->setCheckable(true);
  showLisieres_->setChecked(true);
  layout->addWidget(cardBar_);

  panelArmure_ = new QWidget(content);
  panelArmure_->setObjectName("PanelArmure");
  auto* grid = new QGridLayout(panelArmure_);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  zRentrage_ = new TDrawDown(panelArmure_);
  zRentrage_->setObjectName("ZRentrage");
  zRentrage_->SetScrollPosition(TScrollPlacement::Top);
  zCarton_ = new TDrawDown(panelArmure_);
  zCarton_->setObjectName("ZCarton");
  zCarton_->SetScrollPosition(TScrollPlacement::Left);
  // Picks count upwards from the bottom edge, so the pick strip, the card and the selvedges are
  // inverted alike. The end strip has no picks and keeps the normal direction.
  zCarton_->Model().InvertedY = true;
  zCarton_->Model().InvertedScrollbarPosition = true;
  zArmure_ = new TDrawDown(panelArmure_);
  zArmure_->setObjectName("ZArmure");
  zArmure_->SetScrollPosition(TScrollPlacement::None);
  zArmure_->Model().InvertedY = true;
  zLisieres_ = new TDrawDown(panelArmure_);
  zLisieres_->setObjectName("ZLisieres");
  zLisieres_->SetScrollPosition(TScrollPlacement::None);
  zLisieres_->Model().InvertedY = true;
  zLisieres_->Model().InvertedScrollbarPosition = true;
  // Stays hidden until LayoutCartonViews finds a selvedge map and weaves with a width above zero.
  zLisieres_->hide();
  for (TDrawDown* v : {zRentrage_, zCarton_, zArmure_, zLisieres_}) {
    v->SetScale(cartonZoom_);
    v->SetMax(0);
  }
  grid->addWidget(zRentrage_, 0, 1);
  grid->addWidget(zCarton_, 1, 0);
  grid->addWidget(zArmure_, 1, 1);
  grid->addWidget(zLisieres_, 1, 2);
  grid->setRowStretch(1, 1);
  grid->setColumnStretch(1, 1);
  layout->addWidget(panelArmure_, 1);
  panelArmure_->hide();
  panelArmure_->installEventFilter(this);
  finalWeaveTB_->setWidget(content);
  rightDocks_->addDockWidget(Qt::RightDockWidgetArea, finalWeaveTB_);
  new TDockCloseWatch(finalWeaveTB_, [] { MainWindowHooks().SetActionChecked("Actshowfinalweave", false); });

  // The slider writes the zoom without clamping, as its own range of 1 to 20 lies within the 1 to
  // 30 that SetCartonZoom allows.
  connect(cardZoomBar_, &QSlider::valueChanged, this, [this](int v) {
    cartonZoom_ = v;
    LayoutCartonViews();
  });
  connect(lockWeave_, &QAction::toggled, this, [this] { UpdateCardActions(); });
  for (QAction* a : {inColour_, blend_}) connect(a, &QAction::toggled, this, [this] { DrawCartonView(); });
  connect(blendBar_, &QSlider::valueChanged, this, [this] {
    // The action is enabled only while there is a card, so moving the opacity without one draws
    // nothing.
    if (blend_->isEnabled()) DrawCartonView();
  });
  connect(moveWeave_, &QAction::toggled, this, [this](bool) { UpdateCardActions(); });
  // The panel is looked up when the action is toggled, not when it is connected, so it may be
  // built after this bar.
  connect(showLisieres_, &QAction::toggled, this, [this](bool on) { lisieresPanel_->setVisible(on); });
  BuildWeaveOverview();
  ConnectCardViews();
  // A drag of the splitter between the point paper and the card lays the
  // views out once, at the release.
  connect(splitter2_, &QSplitter::splitterMoved, this, [this] { splitterMoving_ = true; });
  if (QSplitterHandle* handle = splitter2_->handle(1)) handle->installEventFilter(this);
}

// Ends a splitter drag by running just the layouts that were marked as pending. The moving flag is
// dropped first, so whatever the layouts call already sees the drag as over; the pending marks are
// cleared last.
void TJacquardFrom::PendingLayouts() {
  splitterMoving_ = false;
  if (designLayoutPending_) LayoutViews();
  if (cartonLayoutPending_) LayoutCartonViews();
  designLayoutPending_ = cartonLayoutPending_ = false;
}

void TJacquardFrom::BuildWeaveOverview() {
  BuildOverviewPanel({"WeaveGlobalPanel", "ZGlobalWeave", "ActZoomInWeaveGlobal", "ActZoomOutWeaveGlobal",
                      "ActWeaveGlobalFullView"},
                     600, weaveGlobalPanel_, zGlobalWeave_, weaveDragging_, weaveDragX_, weaveDragY_,
                     [this] { return zArmure_->ViewRect; }, [this](int dx, int dy) { WeaveOverviewDragBy(dx, dy); });
  connect(globalWeaveView_, &QAction::toggled, this, [this](bool on) { SetWeaveOverviewVisible(on); });
  zGlobalWeave_->Image().OnPaintBackground = [this](TZComponent*) { PaintWeaveOverviewRect(); };
}

// Shows the overview only if there is a card to show, then brings the action in line with what
// happened. The bitmap is passed as a plain pointer while the document keeps ownership, and hiding
// the panel takes it out of the view again.
void TJacquardFrom::SetWeaveOverviewVisible(bool visible) {
  TFabricDocument& d = dm_.Doc();
  if (visible && HoldsPicture(d.FinalWeaveMap)) {
    zGlobalWeave_->SetBitmap(d.FinalWeaveMap.get());
    weaveGlobalPanel_->show();
    zGlobalWeave_->Image().FitToWindow();
  } else {
    zGlobalWeave_->SetBitmap(nullptr);
    weaveGlobalPanel_->hide();
  }
  // Checking the action without a card leaves the panel hidden, so the action is unchecked here.
  // That raises toggled and enters this method once more with false; the two then agree and the
  // nesting stops.
  if (globalWeaveView_->isChecked() != weaveGlobalPanel_->isVisible())
    globalWeaveView_->setChecked(weaveGlobalPanel_->isVisible());
}

void TJacquardFrom::PaintWeaveOverviewRect() {
  PaintOverviewFrame(zGlobalWeave_, weaveGlobalPanel_, zArmure_->ViewRect);
}

// Turns a drag of the overview frame into new strip positions, bounded by the strips' maxima, and
// moves the other views after them.
void TJacquardFrom::WeaveOverviewDragBy(int dx, int dy) {
  int ends = zRentrage_->Position(), picks = zCarton_->Position();
  PointPaperOverviewDrag(ends, picks, dx, dy, zRentrage_->Max(), zCarton_->Max());
  zRentrage_->SetPosition(ends);
  zCarton_->SetPosition(picks);
  // The offsets are read back from the strips instead of reusing ends and picks, so the card
  // follows the position a strip really took.
  zArmure_->SetOffsetX(zRentrage_->Position());
  zArmure_->SetOffsetY(zCarton_->Position());
  zLisieres_->SetOffsetY(zCarton_->Position());
  RefreshCartonViews();
}

void TJacquardFrom::ConnectCardViews() {
  // A horizontal scroll concerns only the end strip and the card. The pick strip and the selvedges
  // do not move sideways and are not redrawn.
  zRentrage_->OnScroll = [this](TDrawDown* v, TScrollCode, int&) {
    zArmure_->SetOffsetX(v->Position());
    DrawEndStripView();
    DrawCartonView();
  };
  zCarton_->OnScroll = [this](TDrawDown* v, TScrollCode, int&) {
    zArmure_->SetOffsetY(v->Position());
    // isHidden tells whether the view itself was hidden, whatever its parents are doing; isVisible
    // would also be false inside a hidden parent.
    if (!zLisieres_->isHidden()) {
      zLisieres_->SetOffsetY(v->Position());
      DrawSelvedgeView();
    }
    DrawPickStripView();
    DrawCartonView();
  };
  // The card proposes an offset and the strips decide: each value goes through a strip's
  // SetPosition and is written back through the reference, so card and strips cannot drift apart.
  zArmure_->OnOffsetChange = [this](TDrawDown*, int& ox, int& oy) {
    zCarton_->SetPosition(oy);
    oy = zCarton_->Position();
    zRentrage_->SetPosition(ox);
    ox = zRentrage_->Position();
    zLisieres_->SetOffsetY(oy);
    RefreshCartonViews();
  };
  zArmure_->OnImagePaintCells = [this](TDrawDown* v, QPainter& p) { return PaintGridCells(v, p, cardCells_); };
  zArmure_->OnImagePaintStage = [this](TDrawDown* v, QPainter& p, int stage) { PaintCartonGrid(v, p, stage); };
  // Every card view is opaque: its cells are copied, and magnified once a redraw.
  zLisieres_->OnImagePaintCells = [this](TDrawDown* v, QPainter& p) { return PaintGridCells(v, p, selvedgeCells_); };
  zCarton_->OnImagePaintCells = [this](TDrawDown* v, QPainter& p) { return PaintGridCells(v, p, pickStripCells_, false); };
  zRentrage_->OnImagePaintCells = [this](TDrawDown* v, QPainter& p) { return PaintGridCells(v, p, endStripCells_, false); };
  zCarton_->OnImagePaintStage = [this](TDrawDown*, QPainter& p, int stage) { PaintPickStripGrid(p, stage); };
  zRentrage_->OnImagePaintStage = [this](TDrawDown*, QPainter& p, int stage) { PaintEndStripGrid(p, stage); };

  zArmure_->OnImageMouseDown = [this](TDrawDown*, Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y, bool, bool) {
    // The move callback carries no button, so the pressed one is remembered here and cleared at
    // the release.
    cardHeld_ = b;
    CardPress(b, m, x, y);
  };
  zArmure_->OnImageMouseMove = [this](TDrawDown*, Qt::KeyboardModifiers m, int x, int y, bool, bool) {
    // Control wins over Alt, and both win over the starting-point mode, in the same order in which
    // the press and release handlers look at them. Zero stands for the ordinary cursor.
    int cursor = 0;
    if (m & Qt::ControlModifier) cursor = 315;
    else if (m & Qt::AltModifier) cursor = 316;
    else if (moveWeave_->isChecked()) cursor = 264;
    zArmure_->Image()->setCursor(cursor ? ScreenCursor(cursor) : QCursor());
    const auto& card = dm_.Doc().FinalWeaveMap;
    // Positions outside the card can arrive here, so the cell is checked against the map before
    // its text is built. Off the card the status is cleared only if one is being shown.
    if (HoldsPicture(card) && x >= 0 && y >= 0 && x < card->Width() && y < card->Height()) SetStatus(CardStatusText(x, y));
    else if (statusShown_) SetStatus("");
    // Dragging repeats the press, which lets a held button paint a run of cells. In starting-point
    // mode it is not repeated, so one press reports one area.
    if ((cardHeld_ == Qt::LeftButton || cardHeld_ == Qt::RightButton) && !moveWeave_->isChecked()) CardPress(cardHeld_, m, x, y);
  };
  zArmure_->OnImageMouseUp = [this](TDrawDown*, Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y, bool, bool) {
    cardHeld_ = Qt::NoButton;
    CardRelease(b, m, x, y);
  };
  // Fabric kinds 2 and 3 accept a weave anywhere in the view. The others need the design preview
  // and a cell on the card, because DropCardWeave picks the colour to fill from the cell under the
  // pointer.
  zArmure_->OnImageDragOver = [this](TDrawDown*, const QMimeData* data, int x, int y, bool& accept) {
    const TFabricDocument& d = dm_.Doc();
    const int kind = d.JacquardFabricKind;
    const auto& card = d.FinalWeaveMap;
    const bool onCard = HoldsPicture(card) && x >= 0 && y >= 0 && x < card->Width() && y < card->Height();
    accept = data && data->hasFormat(WeaveMimeType) &&
             (kind == 2 || kind == 3 || (HoldsPicture(d.FinalDesignPreview) && onCard));
  };
  zArmure_->OnImageDragDrop = [this](TDrawDown*, const QMimeData* data, int x, int y) {
    std::string name;
    TBytes picture;
    if (ReadWeaveMimeData(data, name, picture)) DropCardWeave(x, y, name, picture);
  };

  // Shared by press and drag. Nothing is redrawn when the strip reports no change. A regulator
  // change also alters the selvedges while they are doubled on regulator stops, so they are
  // generated again before the strip is drawn.
  auto pickPress = [this](Qt::KeyboardModifiers m, int x, int y) {
    const TStripPress done = PressPickStrip(dm_.Doc(), CardStripInput(), x, y, m & Qt::ControlModifier);
    if (done == TStripPress::None) return;
    if (done == TStripPress::RegulatorChanged && doubleSelvedges_->isChecked() &&
        HoldsPicture(dm_.Doc().FinalSelvedgeMap) && design_) {
      design_->GenerateSelvedges();
      DrawSelvedgeView();
    }
    DrawPickStripView();
  };
  zCarton_->OnImageMouseDown = [this, pickPress](TDrawDown*, Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y, bool,
                                                 bool) {
    pickHeld_ = b;
    // Recorded at the press too, so the first small movement inside the same cell does not toggle
    // it back.
    lastPickCell_ = {x, y};
    pickPress(m, x, y);
  };
  zCarton_->OnImageMouseMove = [this, pickPress](TDrawDown*, Qt::KeyboardModifiers m, int x, int y, bool, bool) {
    const auto& s = dm_.Doc().FinalWeavePickStrip;
    // The strip picture can be wider than the columns laid out, so x is held to the smaller of the
    // two.
    if (HoldsPicture(s) && x >= 0 && y >= 0 && x < std::min(s->Width(), zCarton_->Column()) && y < s->Height())
      SetStatus(PickStripStatusText(dm_.Doc(), x, y));
    else if (statusShown_) SetStatus("");
    // A drag paints as presses, once a cell: the toggles would flicker otherwise.
    if (pickHeld_ == Qt::LeftButton && QPoint(x, y) != lastPickCell_) {
      lastPickCell_ = {x, y};
      pickPress(m, x, y);
    }
  };
  zCarton_->OnImageMouseUp = [this](TDrawDown*, Qt::MouseButton, Qt::KeyboardModifiers, int, int, bool, bool) {
    pickHeld_ = Qt::NoButton;
  };
  auto endPress = [this](Qt::KeyboardModifiers m, int x, int y) {
    if (PressEndStrip(dm_.Doc(), CardStripInput(), x, y, m & Qt::ControlModifier)) DrawEndStripView();
  };
  zRentrage_->OnImageMouseDown = [this, endPress](TDrawDown*, Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y, bool,
                                                  bool) {
    endHeld_ = b;
    endPress(m, x, y);
  };
  zRentrage_->OnImageMouseMove = [this, endPress](TDrawDown*, Qt::KeyboardModifiers m, int x, int y, bool, bool) {
    const auto& s = dm_.Doc().FinalWeaveEndStrip;
    // Only x is tested, since the text depends on the end alone and is the same on any row of the
    // strip.
    if (HoldsPicture(s) && x >= 0 && x < s->Width()) SetStatus(EndStripStatusText(dm_.Doc(), x));
    else if (statusShown_) SetStatus("");
    if (endHeld_ == Qt::LeftButton) endPress(m, x, y);
  };
  zRentrage_->OnImageMouseUp = [this](TDrawDown*, Qt::MouseButton, Qt::KeyboardModifiers, int, int, bool, bool) {
    endHeld_ = Qt::NoButton;
  };
  zLisieres_->OnImageMouseMove = [this](TDrawDown*, Qt::KeyboardModifiers, int x, int y, bool, bool) {
    const auto& s = dm_.Doc().FinalSelvedgeMap;
    if (HoldsPicture(s) && x >= 0 && y >= 0 && x < s->Width() && y < s->Height()) SetStatus(CardStatusText(x, y));
    else if (statusShown_) SetStatus("");
  };
  for (TDrawDown* v : {zArmure_, zCarton_, zRentrage_, zLisieres_})
    v->OnImageMouseLeave = [this](TDrawDown*) {
      if (statusShown_) SetStatus("");
    };
}

// Collects the toolbar's display choices. Both the full redraw and the recolouring of a single
// pressed cell take them from here, so a pressed cell matches its neighbours.
TCardLook TJacquardFrom::CardLook() const {
  TCardLook look;
  look.YarnColours = inColour_->isChecked();
  look.Blend = blend_->isChecked();
  look.Opacity = blendBar_->value();
  return look;
}

// Gathers the current colours, their locks and the ribbon choices at the moment of a press, so the
// strip functions need no access to the window.
TCardStripInput TJacquardFrom::CardStripInput() const {
  TCardStripInput in;
  in.WarpColour = dm_.CurrentWarpColour;
  in.WeftColour = dm_.CurrentWeftColour;
  in.WarpLocks = dm_.WarpColourLocks;
  in.WeftLocks = dm_.WeftColourLocks;
  in.DensityItem = RibbonComboIndex("MECDensiteCB");
  in.SelvedgeItem = RibbonComboIndex("MECLisiereCB");
  in.HeightItem = RibbonComboIndex("MECHauteurCB");
  return in;
}

// Enables the actions that the present card, fabric kind and selvedges allow. It is called from
// the layout, the refresh and the action handlers, so it must stay cheap and safe to repeat.
void TJacquardFrom::UpdateCardActions() {
  const TFabricDocument& d = dm_.Doc();
  const bool card = HoldsPicture(d.FinalWeaveMap);
  globalWeaveView_->setEnabled(card);
  inColour_->setEnabled(card);
  blend_->setEnabled(card);
  const int kind = d.JacquardFabricKind;
  moveWeave_->setEnabled(card && (kind == 0 || kind == 1 || kind == 4));
  // Leaving the mode raises toggled, which calls this method again; that inner call finds the
  // action unchecked and goes no deeper.
  if (!moveWeave_->isEnabled() && moveWeave_->isChecked()) moveWeave_->setChecked(false);
  deleteSelvedges_->setEnabled(design_ && design_->HasSelvedgeWeaves());
}

// Sets the zoom from code, with a higher limit than the slider has. The layout that follows
// scrolls back to the start, so a caller that wants to keep its place must centre the view
// afterwards.
void TJacquardFrom::SetCartonZoom(int zoom) {
  cartonZoom_ = std::clamp(zoom, 1, 30);
  // Without the blocker the slider would overwrite the zoom: for 25 it can only show 20, and its
  // valueChanged handler would store that 20 in cartonZoom_.
  const QSignalBlocker block(cardZoomBar_);
  cardZoomBar_->setValue(std::min(cartonZoom_, cardZoomBar_->maximum()));
  LayoutCartonViews();
}

// Measures the widgets, has LayOutCarton work out sizes and scroll ranges, applies them to the
// four views, returns to the start of the card and redraws. With no card or no end strip it hides
// the panel and stops.
void TJacquardFrom::LayoutCartonViews() {
  if (closing_ || !panelArmure_) return;
  TFabricDocument& d = dm_.Doc();
  UpdateCardActions();
  if (!HoldsPicture(d.FinalWeaveEndStrip) || !HoldsPicture(d.FinalWeaveMap)) {
    panelArmure_->hide();
    // No card measures -1, so the next one is sure to count as a new size and be laid out.
    cardLaidOutEnds_ = cardLaidOutPicks_ = -1;
    return;
  }
  panelArmure_->show();
  const bool selvedges = design_ && design_->HasSelvedgeWeaves() && HoldsPicture(d.FinalSelvedgeMap);
  // The widest selvedge weave sets the column count of the selvedge view. A width of 0 is treated
  // as having no selvedges.
  const int s = selvedges ? design_->MaxSelvedgeWeaveWidth() : 0;
  const bool showSelvedges = selvedges && s > 0;
  zLisieres_->setVisible(showSelvedges);
  if (cartonZoom_ == 0) cartonZoom_ = 10;
  TCartonLayoutIn in;
  in.Zoom = cartonZoom_;
  in.EndStripWidth = zRentrage_->width();
  in.ViewHeight = zCarton_->ImageHeight();
  in.PanelHeight = panelArmure_->height();
  in.Panel2Height = zArmure_->height();
  in.CardEnds = d.FinalWeaveMap->Width();
  in.CardPicks = d.FinalWeaveMap->Height();
  in.TowelMode = d.TowelMode;
  in.SelvedgeWidth = showSelvedges ? s : 0;
  const TCartonLayout out = LayOutCarton(in);
  // The views use the zoom that the layout returned, while cartonZoom_ keeps the one asked for.
  const int k = out.Zoom;
  for (TDrawDown* v : {zRentrage_, zCarton_, zArmure_, zLisieres_}) {
    // Updates are held back on the four views until the matching EndUpdate below, so no half-sized
    // state is painted. No return may be placed between the two loops.
    v->BeginUpdate();
    v->SetScale(k);
  }
  zRentrage_->setFixedHeight(out.RentrageHeight);
  zCarton_->setFixedWidth(out.PickStripWidth);
  if (showSelvedges) zLisieres_->setFixedWidth(out.SelvedgeViewWidth);
  zCarton_->SetColumn(out.PickColumns);
  zCarton_->SetRow(out.PickRow);
  zCarton_->SetMax(out.PickMax);
  zCarton_->ResizeBitmap();
  // The limits are taken from the bitmap, so they have to follow ResizeBitmap.
  zCarton_->SetSelectionLimits(zCarton_->Bitmap().height(), -1);
  zLisieres_->SetColumn(s);
  zRentrage_->SetRow(4);
  zRentrage_->SetColumn(out.EndColumn);
  zRentrage_->SetMax(out.EndMax);
  zRentrage_->ResizeBitmap();
  zRentrage_->SetSelectionLimits(-1, zRentrage_->Bitmap().width());
  zArmure_->SetMaxOffsetX(out.EndMax);
  zArmure_->SetMaxOffsetY(out.PickMax);
  zArmure_->SetColumn(out.CardColumn);
  zArmure_->SetRow(out.CardRow);
  zArmure_->ResizeBitmap();
  if (showSelvedges) {
    zLisieres_->SetMaxOffsetX(s);
    zLisieres_->SetMaxOffsetY(out.PickMax);
    // Taking the card's row count keeps a pick at the same height in both views, which is why the
    // card is sized first.
    zLisieres_->SetRow(zArmure_->Row());
    zLisieres_->ResizeBitmap();
  }
  zCarton_->SetPosition(0);
  // The scrollbar's direction is settled before the position is set and then copied into the
  // card's offset.
  if (dm_.Settings.FirstEndAtRight) zRentrage_->Model().InvertedScrollbarPosition = true;
  zRentrage_->SetPosition(0);
  zArmure_->SetOffsetX(zRentrage_->Position());
  zArmure_->SetOffsetY(zCarton_->Position());
  zLisieres_->SetOffsetY(zCarton_->Position());
  for (TDrawDown* v : {zRentrage_, zCarton_, zArmure_, zLisieres_}) v->EndUpdate();
  // The laid-out sizes must be stored before the refresh. RefreshCartonViews compares them with
  // the document and would otherwise call this method again without end.
  cardLaidOutEnds_ = in.CardEnds;
  cardLaidOutPicks_ = in.CardPicks;
  laidOutSelvedgeWidth_ = in.SelvedgeWidth;
  RefreshCartonViews();
}

// Redraws the views after a change in the card's contents, and is the entry to use when its size
// may have changed too, as it then hands over to LayoutCartonViews, which calls back here once its
// sizes are recorded.
void TJacquardFrom::RefreshCartonViews() {
  if (closing_ || !panelArmure_) return;
  const TFabricDocument& d = dm_.Doc();
  // A card of another size (or one that just appeared or went) needs its views laid out first.
  const bool card = HoldsPicture(d.FinalWeaveMap) && HoldsPicture(d.FinalWeaveEndStrip);
  const int s =
      design_ && design_->HasSelvedgeWeaves() && HoldsPicture(d.FinalSelvedgeMap) ? design_->MaxSelvedgeWeaveWidth() : 0;
  // Equality here means disagreement: there is a card but the panel is hidden, or there is none
  // and the panel still shows. With a card, a change in its ends, its picks or the widest selvedge
  // weave also calls for a new layout.
  if (card == panelArmure_->isHidden() ||
      (card && (d.FinalWeaveMap->Width() != cardLaidOutEnds_ || d.FinalWeaveMap->Height() != cardLaidOutPicks_ ||
                s != laidOutSelvedgeWidth_))) {
    LayoutCartonViews();
    return;
  }
  UpdateCardActions();
  DrawEndStripView();
  DrawPickStripView();
  if (!zLisieres_->isHidden()) DrawSelvedgeView();
  DrawCartonView();
}

// Fills the card bitmap from the strips' scroll positions and publishes the part shown. It does
// nothing without a card or before the bitmap has a size.
void TJacquardFrom::DrawCartonView() {
  if (closing_ || !zArmure_) return;
  const TFabricDocument& d = dm_.Doc();
  QImage& bmp = zArmure_->Bitmap();
  if (!HoldsPicture(d.FinalWeaveMap) || bmp.isNull()) return;
  const int e0 = zRentrage_->Position(), p0 = zCarton_->Position(), h = d.FinalWeaveMap->Height();
  PaintCardCells(d, CardLook(), e0, p0, ArgbRowsOf(bmp));
  // Positions count picks from the bottom while the rectangle counts rows from the top. With 100
  // picks, position 10 and 30 rows shown, it runs from row 60 up to row 90, which covers picks 10
  // to 39.
  zArmure_->SetViewRect(TCellRect{e0, h - p0 - bmp.height(), e0 + bmp.width(), h - p0});
  // The frame in the overview follows the rectangle just set, so it is repainted after it.
  if (weaveGlobalPanel_->isVisible()) zGlobalWeave_->UpdateRect(false);
  zArmure_->Changed();
  if (OnCartonViewDrawn) OnCartonViewDrawn();
}

void TJacquardFrom::DrawPickStripView() {
  if (closing_ || !zCarton_) return;
  QImage& bmp = zCarton_->Bitmap();
  if (!HoldsPicture(dm_.Doc().FinalWeavePickStrip) || bmp.isNull()) return;
  PaintPickStripCells(dm_.Doc(), zCarton_->Position(), ArgbRowsOf(bmp));
  zCarton_->Changed();
}

void TJacquardFrom::DrawEndStripView() {
  if (closing_ || !zRentrage_) return;
  QImage& bmp = zRentrage_->Bitmap();
  if (!HoldsPicture(dm_.Doc().FinalWeaveEndStrip) || bmp.isNull()) return;
  PaintEndStripCells(dm_.Doc(), zRentrage_->Position(), ArgbRowsOf(bmp));
  zRentrage_->Changed();
}

// Draws the selvedges at the pick strip's position, so they scroll with the card. There is no
// sideways scroll, hence the left edge of 0, and the rectangle is flipped as in DrawCartonView.
void TJacquardFrom::DrawSelvedgeView() {
  if (closing_ || !zLisieres_) return;
  const TFabricDocument& d = dm_.Doc();
  QImage& bmp = zLisieres_->Bitmap();
  if (!HoldsPicture(d.FinalSelvedgeMap) || bmp.isNull()) return;
  const int p0 = zCarton_->Position(), h = d.FinalSelvedgeMap->Height();
  PaintSelvedgeCells(d, p0, ArgbRowsOf(bmp));
  zLisieres_->SetViewRect(TCellRect{0, h - p0 - bmp.height(), bmp.width(), h - p0});
  zLisieres_->Changed();
}

// Installs the drawing that goes over the card and asks for a repaint; an empty function removes
// it. It may be called before the view exists.
void TJacquardFrom::SetCartonOverlay(std::function<void(TDrawDown*, QPainter&)> overlay) {
  cartonOverlay_ = std::move(overlay);
  if (zArmure_) zArmure_->Changed();
}

void TJacquardFrom::PaintCartonGrid(TDrawDown* v, QPainter& p, int stage) {
  if (stage != 2 || closing_) return;
  // The grid is in the magnified cells; what other tools mark goes over it.
  if (cartonOverlay_) cartonOverlay_(v, p);
}

void TJacquardFrom::PaintPickStripGrid(QPainter& p, int stage) {
  const int s = zCarton_->Scale();
  // At 3 pixels a cell or fewer the lines would cover most of the cells, so none are drawn.
  if (stage != 2 || s <= 3 || closing_) return;
  const int rows = zCarton_->Row(), cols = zCarton_->Column(), h = rows * s;
  p.setPen(QColor::fromRgba(ArgbGridNavy));
  // The line between columns 0 and 1 is left out, so the two read as one wide column. Running to
  // cols inclusive draws the closing edge.
  for (int x = 0; x <= cols; ++x)
    if (x != 1) p.drawLine(x * s, 0, x * s, h);
  // Pick lines only over the code columns; the spacer columns stay open.
  std::vector<std::pair<int, int>> spans = {{0, 2}, {3, 4}, {5, 6}, {7, 8}};
  // The further columns exist only in a wider strip, and the loop below drops spans that end past
  // the last column. With 10 columns, 9 to 10 is drawn and 11 to 12 is not.
  if (cols > 8)
    for (int c : {9, 11, 13}) spans.push_back({c, c + 1});
  const int separation = dm_.Settings.SeparationLines;
  for (int i = 0; i <= rows; ++i) {
    // The colour depends on the scroll position as well as the row, so the red separation lines
    // travel with the picks.
    p.setPen(QColor::fromRgba(PickStripLineIsRed(rows, zCarton_->Position(), i, separation) ? GridLineRed : ArgbGridNavy));
    for (const auto& [a, b] : spans)
      if (b <= cols) p.drawLine(a * s, i * s, b * s, i * s);
  }
}

void TJacquardFrom::PaintEndStripGrid(QPainter& p, int stage) {
  const int s = zRentrage_->Scale();
  if (stage != 2 || s <= 3 || closing_) return;
  const int cols = zRentrage_->Column(), rows = zRentrage_->Row(), w = cols * s;
  p.setPen(QColor::fromRgba(ArgbGridNavy));
  for (int y = 0; y <= rows; ++y)
    if (y != 1) p.drawLine(0, y * s, w, y * s);
  const int separation = dm_.Settings.SeparationLines;
  const bool right = dm_.Settings.FirstEndAtRight;
  for (int x = 0; x <= cols; ++x) {
    p.setPen(QColor::fromRgba(EndStripLineIsRed(zRentrage_->Position(), x, separation, right, cols) ? GridLineRed : ArgbGridNavy));
    // The end lines skip row 2, which stays open as a spacer. At a scale of 10 they run from 0 to
    // 20 and from 30 to 40.
    p.drawLine(x * s, 0, x * s, 2 * s);
    if (rows > 3) p.drawLine(x * s, 3 * s, x * s, 4 * s);
  }
}

// Handles a press or a dragged cell on the card. Control and Alt are left to CardRelease, which
// zooms; otherwise the starting-point mode comes first, then the lock, then the writing of the
// cell.
void TJacquardFrom::CardPress(Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
  TFabricDocument& d = dm_.Doc();
  if (!HoldsPicture(d.FinalWeaveMap) || (m & (Qt::AltModifier | Qt::ControlModifier))) return;
  if (moveWeave_->isChecked()) {
    if (OnAreaPress) OnAreaPress(x, y);
    return;
  }
  if (lockWeave_->isChecked()) return;
  if (!PressCard(d, x, y, b != Qt::RightButton)) return;
  // Only the pressed cell is recoloured; the card is not regenerated.
  QImage& bmp = zArmure_->Bitmap();
  // Converts a card cell to a bitmap pixel, with picks counted from the bottom. In a bitmap 30
  // high scrolled to 10, pick 12 lands on row 30 - 1 - 2 = 27. A cell outside the visible part is
  // skipped.
  const int bx = x - zRentrage_->Position(), by = bmp.height() - 1 - (y - zCarton_->Position());
  if (bx >= 0 && by >= 0 && bx < bmp.width() && by < bmp.height()) bmp.setPixel(bx, by, CardCellArgb(d, CardLook(), x, y));
  zArmure_->Changed();
}

// Puts a card cell in the middle by placing the start half a view before it: with 40 columns
// shown, end 100 gives position 80. The offsets are then read back from the strips.
void TJacquardFrom::CentreCartonViewOn(int x, int y) {
  zRentrage_->SetPosition(x - zArmure_->Column() / 2);
  zCarton_->SetPosition(y - zArmure_->Row() / 2);
  zArmure_->SetOffsetX(zRentrage_->Position());
  zArmure_->SetOffsetY(zCarton_->Position());
  zLisieres_->SetOffsetY(zCarton_->Position());
  RefreshCartonViews();
}

// With Control or Alt held, zooms around the released cell; otherwise redraws the whole card after
// the single cells that the press recoloured.
void TJacquardFrom::CardRelease(Qt::MouseButton, Qt::KeyboardModifiers m, int x, int y) {
  if (m & (Qt::ControlModifier | Qt::AltModifier)) {
    const int zoom = PointPaperZoomOnRelease(cartonZoom_, m & Qt::ControlModifier, m & Qt::AltModifier, 30);
    // At either limit the zoom stays the same, and leaving here keeps the view where it is.
    if (zoom == cartonZoom_) return;
    SetCartonZoom(zoom);
    // Has to follow the zoom, as the layout resets the scroll and changes how many cells fit.
    CentreCartonViewOn(x, y);
    return;
  }
  if (HoldsPicture(dm_.Doc().FinalWeaveMap)) DrawCartonView();
}

// Finds which design colour the dropped weave is for and passes both on. Kinds 2 and 3 skip the
// lookup and use colour 0. False means that no colour could be read there, or is PutDroppedWeave's
// own answer.
bool TJacquardFrom::DropCardWeave(int x, int y, const std::string& name, const TBytes& picture) {
  const TFabricDocument& d = dm_.Doc();
  const int kind = d.JacquardFabricKind;
  int colour = 0;
  if (kind != 2 && kind != 3) {
    const auto& preview = d.FinalDesignPreview;
    const auto& card = d.FinalWeaveMap;
    // The preview must have 8 bits a pixel, since the byte read below is used directly as the
    // colour number.
    if (!HoldsPicture(preview) || !HoldsPicture(card) || preview->PixelFormat() != pf8bit) return false;
    if (x < 0 || y < 0 || x >= card->Width() || y >= card->Height() || x >= preview->Width() || y >= preview->Height())
      return false;
    // Picks count from the bottom and preview rows from the top: in a preview 100 high, pick 0 is
    // read from row 99.
    colour = preview->GetByte(x, preview->Height() - 1 - y);
  }
  return PutDroppedWeave(colour, name, picture);
}

// The selvedge panel.

void TJacquardFrom::BuildSelvedgePanel() {
  auto* outer = new QVBoxLayout(panelLeft_);
  outer->setContentsMargins(0, 0, 0, 0);
  leftDocks_ = new QMainWindow(panelLeft_);
  leftDocks_->setWindowFlags(Qt::Widget);
  leftDocks_->setObjectName("SpTBXMultiDock1");
  outer->addWidget(leftDocks_);
  lisieresPanel_ = new QDockWidget("Lisieres", leftDocks_);
  lisieresPanel_->setObjectName("LisieresPanel");
  auto* content = new QWidget(lisieresPanel_);
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QToolBar(content);
  deleteSelvedges_ = bar->addAction("Supprimer");
  deleteSelvedges_->setObjectName("ActDeleteAllSelvedges");
  deleteSelvedges_->setToolTip("Supprimer toutes les armures");
  doubleSelvedges_ = bar->addAction("Dédoubler");
  doubleSelvedges_->setObjectName("ActDoubleSelvedgesOnRegulator");
  doubleSelvedges_->setToolTip("Dedoubler les armures de lisieres sur les arrêts de régulateur");
  doubleSelvedges_->setCheckable(true);
  layout->addWidget(bar);
  auto* scroll = new QScrollArea(content);
  // Created without a parent because the scroll area takes ownership in setWidget.
  lisiereGrid_ = new TSelvedgeGrid;
  scroll->setWidget(lisiereGrid_);
  scroll->setWidgetResizable(true);
  layout->addWidget(scroll, 1);
  lisieresPanel_->setWidget(content);
  leftDocks_->addDockWidget(Qt::LeftDockWidgetArea, lisieresPanel_);
  new TDockCloseWatch(lisieresPanel_, [this] {
    // The panel is already closing, so the action is only unchecked. Its toggled signal is held
    // back, as it would call setVisible on the panel again.
    const QSignalBlocker block(showLisieres_);
    showLisieres_->setChecked(false);
  });

  popupLisieres_ = new QMenu(this);
  popupLisieres_->setObjectName("PopupLisieres");
  invertLisiere_ = popupLisieres_->addAction("Inverser l'armure");
  invertLisiere_->setObjectName("ActInvertWeaveLisiere");
  mirrorLisiere_ = popupLisieres_->addAction("Symmetrie horizontale de l'armure");
  mirrorLisiere_->setObjectName("ActMirrorWeaveLisiere");
  flipLisiere_ = popupLisieres_->addAction("Symmetrie verticale de l'armure");
  flipLisiere_->setObjectName("ActFlipWeaveLisiere");
  moveFromLisiere_ = popupLisieres_->addAction("Deplacer le point de départ de l'armure");
  moveFromLisiere_->setObjectName("ActMoveWeaveFromLisiere");
  popupLisieres_->addSeparator();
  lisiereNameEdit_ = new QComboBox;
  lisiereNameEdit_->setObjectName("LisiereWeaveNameFindEdit");
  lisiereNameEdit_->setEditable(true);
  lisiereNameEdit_->setInsertPolicy(QComboBox::NoInsert);
  lisiereNameEdit_->setToolTip("Selection d'armure");
  lisiereNameEdit_->lineEdit()->setPlaceholderText("Selection d'armure");
  auto* nameAction = new QWidgetAction(popupLisieres_);
  // The widget action takes ownership of the combo box, which was created without a parent.
  nameAction->setDefaultWidget(lisiereNameEdit_);
  popupLisieres_->addAction(nameAction);
  popupLisieres_->addSeparator();
  modifLisiere_ = popupLisieres_->addAction("Selectionner/modifier une Armure");
  modifLisiere_->setObjectName("ActModifWeaveLisiere");

  moveWeavePanel_ = new QWidget(this, Qt::Tool);
  moveWeavePanel_->setObjectName("MoveWeavePanel");
  moveWeavePanel_->setWindowTitle("Point de départ");
  moveWeavePanel_->move(100, 200);

  // Gives the weave of the row the menu was opened on, or null if the row is out of range or its
  // slot unused. Rows start at 1 and slots at 0, so row 16 is slot 15. The document still owns the
  // weave.
  auto weaveOf = [this]() -> TDibImage* {
    const int k = popupSelvedgeRow_ - 1;
    if (k < 0 || k > 15) return nullptr;
    const auto& w = dm_.Doc().SelvedgeWeaves[std::size_t(k)];
    return WeaveInUse(w) ? w.get() : nullptr;
  };
  connect(invertLisiere_, &QAction::triggered, this, [this, weaveOf] {
    if (TDibImage* w = weaveOf()) {
      // Inverting, mirroring and flipping change the stored weave in place, so the slot itself is
      // not reassigned.
      InvertCellWeave(*w);
      SelvedgeWeaveChanged(popupSelvedgeRow_ - 1);
    }
  });
  for (QAction* a : {flipLisiere_, mirrorLisiere_})
    connect(a, &QAction::triggered, this, [this, weaveOf, mirror = a == mirrorLisiere_] {
      if (TDibImage* w = weaveOf()) {
        if (mirror) MirrorDib8Horizontal(*w);
        else FlipDib8Vertical(*w);
        SelvedgeWeaveChanged(popupSelvedgeRow_ - 1);
      }
    });
  connect(modifLisiere_, &QAction::triggered, this, [this, weaveOf] {
    const int k = popupSelvedgeRow_ - 1;
    // The slot is checked here rather than through weaveOf alone, so that an empty slot can also
    // be given a weave by the editor.
    if (k < 0 || k > 15 || !EditWeave) return;
    std::string name;
    auto edited = EditWeave(WeaveToMap(weaveOf()), name);
    // Without a result, or with one of no size, the slot keeps its present weave.
    if (!edited || edited->Width() <= 0 || edited->Height() <= 0) return;
    dm_.Doc().SelvedgeWeaves[std::size_t(k)] = WeaveFromMap(*edited);
    SelvedgeWeaveChanged(k);
  });
  connect(moveFromLisiere_, &QAction::triggered, this, [this, weaveOf] {
    moveFromSelvedge_ = true;
    movedSelvedge_ = popupSelvedgeRow_ - 1;
    if (weaveOf()) moveWeavePanel_->show();
    UpdateMoveArrows();
  });
  // A name that is not accepted clears the field and leaves the menu open for another try; an
  // accepted one closes it.
  auto acceptName = [this] {
    const QString text = lisiereNameEdit_->currentText();
    if (!AssignSelvedgeWeaveByName(text.toStdString())) lisiereNameEdit_->setEditText(QString());
    else popupLisieres_->close();
  };
  connect(lisiereNameEdit_->lineEdit(), &QLineEdit::returnPressed, this, acceptName);
  connect(lisiereNameEdit_, &QComboBox::activated, this, acceptName);
  connect(deleteSelvedges_, &QAction::triggered, this, [this] {
    DeleteAllSelvedgeWeaves(dm_.Doc());
    dm_.SetModified(true);
    RefreshSelvedgeThumbnails();
    // A full layout is needed because the card can take over the room of the selvedge view.
    LayoutCartonViews();
    UpdateCardActions();
    UpdateMoveArrows();
  });
  connect(doubleSelvedges_, &QAction::toggled, this, [this](bool on) {
    // The flag is set before the selvedges are generated, as the generation depends on it.
    if (design_) design_->DoubleSelvedgesOnRegulator = on;
    RegenerateSelvedges();
  });

  lisiereGrid_->OnPopup = [this](int row, QPoint global) {
    // Stored before the menu opens, because popup returns at once and the actions read the row
    // later, when one is chosen.
    popupSelvedgeRow_ = row;
    // The name choice lists the library's weaves.
    lisiereNameEdit_->clear();
    TDataSet& table = dm_.Tables().WeaveTable;
    if (table.Active()) {
      TWeaveLibrary library(table);
      library.RefreshWeaveNameList();
      for (const std::string& n : library.WeaveNames()) lisiereNameEdit_->addItem(QString::fromStdString(n));
    }
    // Adding the first item to an empty combo box selects it and fills the field with its name, so
    // the field is emptied after the list is filled.
    lisiereNameEdit_->setEditText(QString());
    popupLisieres_->popup(global);
  };
  lisiereGrid_->OnDragOver = [](int, const QMimeData* data) {
    return data && (data->hasFormat(WeaveMimeType) || data->hasFormat(SelvedgeRowMimeType));
  };
  lisiereGrid_->OnDrop = [this](int row, const QMimeData* data) {
    if (data->hasFormat(WeaveMimeType)) {
      std::string name;
      TBytes picture;
      ReadWeaveMimeData(data, name, picture);
      DropSelvedgeWeave(row, &picture, 0);
    } else if (data->hasFormat(SelvedgeRowMimeType)) {
      // The dragged data holds a slot number from 0 while the drop expects a row from 1, so "3"
      // becomes row 4, which is turned back into slot 3.
      DropSelvedgeWeave(row, nullptr, data->data(SelvedgeRowMimeType).toInt() + 1);
    }
  };
  // The thumbnails are rendered to the width of the weave column, so a new width calls for new
  // pictures.
  lisiereGrid_->OnResized = [this] { RefreshSelvedgeThumbnails(); };
}

void TJacquardFrom::BuildSelvedgeThumbnail(int k, int width, int height) {
  if (k < 0 || k > 15) return;
  const auto& weave = dm_.Doc().SelvedgeWeaves[std::size_t(k)];
  // An unused slot gets a null image, which removes the picture of an earlier weave.
  lisiereGrid_->Thumbnails[std::size_t(k)] =
      WeaveInUse(weave) ? ThumbnailPicture(RenderWeaveThumbnail(weave.get(), height, width)) : QImage();
}

void TJacquardFrom::RefreshSelvedgeThumbnails() {
  if (!lisiereGrid_) return;
  for (int k = 0; k < 16; ++k) BuildSelvedgeThumbnail(k, lisiereGrid_->WeaveColumnWidth(), TSelvedgeGrid::RowHeight);
  lisiereGrid_->update();
}

// Generates the selvedge map again from the slots and redraws only its view. It does nothing until
// a design and a selvedge map exist.
void TJacquardFrom::RegenerateSelvedges() {
  if (!design_ || !HoldsPicture(dm_.Doc().FinalSelvedgeMap)) return;
  design_->GenerateSelvedges();
  DrawSelvedgeView();
}

// The common end of a change to one slot: it marks the document modified and renews the thumbnail,
// the selvedges and the actions. The new weave must already be in the slot.
void TJacquardFrom::SelvedgeWeaveChanged(int k) {
  dm_.SetModified(true);
  BuildSelvedgeThumbnail(k, lisiereGrid_->WeaveColumnWidth(), TSelvedgeGrid::RowHeight);
  lisiereGrid_->update();
  RegenerateSelvedges();
  UpdateCardActions();
  UpdateMoveArrows();
}

// Fills the slot of a row either from a dropped picture or, when picture is null, from another
// row; fromRow matters only in that second case.
void TJacquardFrom::DropSelvedgeWeave(int row, const TBytes* picture, int fromRow) {
  const int k = row - 1;
  if (k < 0 || k > 15) return;
  auto& weaves = dm_.Doc().SelvedgeWeaves;
  if (picture) {
    auto weave = WeaveFromPicture(*picture);
    // An unreadable picture leaves the slot empty, as the library holds nothing usable.
    weaves[std::size_t(k)] = weave ? weave : std::make_shared<TDibImage>();
  } else {
    const int from = fromRow - 1;
    // Dropping a row on itself changes nothing, so the document is not marked as modified.
    if (from == k || from < 0 || from > 15) return;
    const auto& source = weaves[std::size_t(from)];
    // The slot gets a weave of its own instead of sharing the pointer. The menu edits weaves in
    // place, so a shared one would change in both rows.
    weaves[std::size_t(k)] = WeaveInUse(source) ? CopyOfWeave(*source) : std::make_shared<TDibImage>();
  }
  SelvedgeWeaveChanged(k);
}

// Looks a typed or chosen name up in the weave table and puts its weave in the menu's row. An
// empty name or a bad row fails silently; a name without a usable picture also shows a message. On
// failure the slot is untouched.
bool TJacquardFrom::AssignSelvedgeWeaveByName(const std::string& name) {
  const int k = popupSelvedgeRow_ - 1;
  if (k < 0 || k > 15 || name.empty()) return false;
  const auto picture = WeavePictureNamed(dm_.Tables().WeaveTable, name);
  auto weave = picture ? WeaveFromPicture(*picture) : nullptr;
  if (!weave) {
    UI().ShowMessage(MissingWeaveMessage(name));
    return false;
  }
  dm_.Doc().SelvedgeWeaves[std::size_t(k)] = weave;
  SelvedgeWeaveChanged(k);
  return true;
}
