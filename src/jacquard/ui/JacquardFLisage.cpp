// The lisage side of the point-paper window: the grid of weaves per colour,
// warp and lat with its popup and name choices, the start-point and area
// arrows, the compound-weave preview and the lisage print. The rules are
// LisageGrid's, LisageEdit's, WeaveArea's and CompoundPreview's.
#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QDockWidget>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "document/DM.h"
#include "document/DataSet.h"
#include "document/MainWindowHooks.h"
#include "imaging/DibImage.h"
#include "imaging/ZDataBitMap.h"
#include "imaging/zview/ZBitmapControl.h"
#include "imaging/zview/ui/ZImageBox.h"
#include "jacquard/CompoundPreview.h"
#include "jacquard/Fabric3DObject.h"
#include "jacquard/JacquardDesign.h"
#include "jacquard/LisageEdit.h"
#include "jacquard/WeaveCells.h"
#include "jacquard/WeaveLibrary.h"
#include "jacquard/WeaveThumbnail.h"
#include "jacquard/ui/CompoundListF.h"
#include "jacquard/ui/FlipWeaveF.h"
#include "jacquard/ui/JacquardF.h"
#include "jacquard/ui/JacquardFShared.h"
#include "jacquard/ui/LisageGridView.h"
#include "jacquard/ui/WeaveTileList.h"
#include "platform/UserInterface.h"

using namespace jacquardform;

namespace {

// In this fabric kind the whole lisage uses the weave of cell {0, 0, 0}: BuildCellThumbnail sends
// every cell there, and the compound modes, the resulting weave and the preview are switched off.
constexpr int JlPhotoKind = 3;
constexpr int JlColourShadeKind = 4;

// Gates regeneration: edits made before a card has been generated change the weaves but do not
// cause a first card to be built. The width and height tests also turn away a map that is
// allocated but empty.
bool JlHoldsCard(const TFabricDocument& d) {
  return d.FinalWeaveMap && d.FinalWeaveMap->Allocated() && d.FinalWeaveMap->Width() > 0 && d.FinalWeaveMap->Height() > 0;
}

// The render panel's events for the 3D object: paint renders, the mouse
// goes to it (Ctrl and Alt releases to its two extra operations), a resize
// resizes it while the 3D view can be shown.
class TJl3DPanelEvents : public QObject {
public:
  // The panel is the QObject parent, so the filter dies with it. The 3D object comes through a
  // callable because it does not exist yet when the filter is installed and is looked up again for
  // each event.
  TJl3DPanelEvents(QWidget* panel, std::function<TFabric3DObject*()> object, std::function<bool()> enabled)
      : QObject(panel), object_(std::move(object)), enabled_(std::move(enabled)) {
    panel->installEventFilter(this);
  }
  // Runs before the panel handles the event. Mouse events return true and stop here; paint and
  // resize return false and go on to the widget. While there is no 3D object nothing is
  // intercepted.
  bool eventFilter(QObject* watched, QEvent* e) override {
    TFabric3DObject* f = object_();
    if (!f) return false;
    // Packs the modifiers into a bit mask: Shift 1, Alt 2, Ctrl 4, so Shift with Ctrl gives 5.
    auto shift = [](Qt::KeyboardModifiers m) {
      return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::AltModifier ? 2 : 0) | (m & Qt::ControlModifier ? 4 : 0);
    };
    // Right is 2 and middle is 3; the left button and anything else count as 1.
    auto button = [](Qt::MouseButton b) { return b == Qt::RightButton ? 2 : b == Qt::MiddleButton ? 3 : 1; };
    switch (e->type()) {
      case QEvent::Paint: f->Render(); break;
      case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(e);
        f->MouseDown(button(m->button()), shift(m->modifiers()), int(m->position().x()), int(m->position().y()));
        return true;
      }
      case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(e);
        f->MouseMove(shift(m->modifiers()), int(m->position().x()), int(m->position().y()));
        return true;
      }
      case QEvent::MouseButtonRelease: {
        auto* m = static_cast<QMouseEvent*>(e);
        // Alt is tested before Ctrl, so a release with both held zooms out. Neither zoom passes
        // the release on to MouseUp.
        if (m->modifiers() & Qt::AltModifier) f->ZoomOut();
        else if (m->modifiers() & Qt::ControlModifier) f->ZoomIn();
        else f->MouseUp(button(m->button()), shift(m->modifiers()), int(m->position().x()), int(m->position().y()));
        return true;
      }
      case QEvent::Resize:
        // The new size is forwarded under the same condition that enables the 3D view action,
        // which is that a result layer is allocated.
        if (enabled_()) f->Resize(static_cast<QWidget*>(watched)->width(), static_cast<QWidget*>(watched)->height());
        break;
      default: break;
    }
    return false;
  }

private:
  std::function<TFabric3DObject*()> object_;
  std::function<bool()> enabled_;
};

// Clears a flag when it goes out of scope, also when a step raises.
struct TJlFlagGuard {
  // Holds a reference, so the flag must outlive the guard. The destructor writes false rather than
  // the earlier value, so two guards on the same flag must not be nested: the inner one would
  // clear it for the outer.
  explicit TJlFlagGuard(bool& f) : flag(f) { flag = true; }
  ~TJlFlagGuard() { flag = false; }
  bool& flag;
};

// Draws one weave centred in its cell, a square per thread crossing, at four fifths of the largest
// size that fits. A weave too big for its cell is left out, because the square size comes down to
// 0.
void JlPaintPrintedWeave(QPainter& p, const QRect& cell, const TDibImage& weave, int rowsSpanned) {
  const int w = weave.GetWidth(), h = weave.GetHeight();
  if (w <= 0 || h <= 0) return;
  // Integer steps from left to right: a 100 by 100 cell with an 8 by 8 weave and one row gives
  // min(98 / 8, 98 / 8) = 12, then 12 * 8 / 10 = 9 pixels a square. The picture is 72 wide and
  // starts 14 pixels into the cell. The 2 pixels taken off keep it clear of the cell frame.
  int size = std::min((cell.width() - 2) / w, (cell.height() * rowsSpanned - 2) / h) * 8 / 10;
  size = std::min(size, 40);
  if (size <= 0) return;
  const int x0 = cell.x() + (cell.width() - size * w) / 2, y0 = cell.y() + (cell.height() - size * h) / 2;
  // Squares under 5 pixels get no outline, since the black lines would cover most of the colour.
  p.setPen(size < 5 ? Qt::NoPen : QPen(Qt::black, 0));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      p.setBrush(weave.GetByte(x, y) != 0 ? Qt::white : QColor(255, 0, 0));
      p.drawRect(x0 + x * size, y0 + y * size, size, size);
    }
  // The caller frames the cell with drawRect right after this; a brush left set would fill the
  // cell and hide the weave.
  p.setBrush(Qt::NoBrush);
}

}  // namespace

// Gives null for a name that has not been registered. UpdateMoveArrows tests for that, while
// UpdateLisageActions and Update3DActions use the result directly and so need the popup and the
// preview built first.
QAction* TJacquardFrom::LisageAction(const char* name) const {
  const auto it = lisageActions_.find(name);
  return it == lisageActions_.end() ? nullptr : it->second;
}

// Builds the dock, then the popup, the move panels and the preview. The thumbnail store has to
// come first because the grid's model is given a pointer to it.
void TJacquardFrom::BuildLisagePanel() {
  // One slot for each colour, warp and lat, with 16 warps and 16 lats a colour. The size is fixed
  // for the largest design, so a change of layout never moves the slots that the model points to.
  cellThumbnails_.assign(std::size_t(MaxDesignColours) * 16 * 16, QImage());
  // Remembers which weave object each thumbnail was drawn from. The pointers are for comparing in
  // RepaintJacquardGrid and are not followed.
  thumbnailSources_.assign(cellThumbnails_.size(), nullptr);
  resultLayer_ = std::make_unique<TZDataBitMap>();
  // Registers the action under its object name, which is how LisageAction finds it later.
  auto action = [this](const char* name, const QString& caption, const QString& hint = {}) {
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    if (!hint.isEmpty()) a->setToolTip(hint);
    lisageActions_[name] = a;
    return a;
  };
  lisageTb_ = new QDockWidget("Lisage", leftDocks_);
  lisageTb_->setObjectName("LisageTb");
  auto* content = new QWidget(lisageTb_);
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QToolBar(content);
  bar->setObjectName("LisageToolbar");
  QAction* update = action("ActUpdateGrid", "Rafraichir le lisage");
  QAction* separated = action("ActSeparatedWeaves", QString::fromUtf8("Mode armure décomposée"));
  QAction* compound = action("ActCompoundWeaves", QString::fromUtf8("Mode armure composée"));
  QAction* partial = action("ActPartialcompoundWeaves", QString::fromUtf8("Armures en mode composé partiel"));
  QAction* reset = action("ActResetlisage", "Fond", "Mettre les armures en fond");
  for (QAction* a : {update, separated, compound, partial, reset}) bar->addAction(a);
  layout->addWidget(bar);
  grid1_ = new TLisageGrid(dm_.Doc(), design_, content);
  grid1_->Model().SetThumbnails(&cellThumbnails_);
  layout->addWidget(grid1_, 1);
  lisageTb_->setWidget(content);

  // The left dock holds the preview, the lisage and the selvedges, in that order.
  compoundWeaveTb_ = new QDockWidget("Armure", leftDocks_);
  compoundWeaveTb_->setObjectName("CompoundWeaveTB");
  // The selvedge panel is taken out and put back last to get the order right. Removing a dock
  // widget from a main window also hides it, hence the show() below.
  leftDocks_->removeDockWidget(lisieresPanel_);
  leftDocks_->addDockWidget(Qt::LeftDockWidgetArea, compoundWeaveTb_);
  leftDocks_->splitDockWidget(compoundWeaveTb_, lisageTb_, Qt::Vertical);
  leftDocks_->splitDockWidget(lisageTb_, lisieresPanel_, Qt::Vertical);
  lisieresPanel_->show();
  compoundWeaveTb_->hide();
  // Closing the lisage dock takes the preview with it and unticks the menu entry, so the main
  // window does not show as open a panel that is gone.
  new TDockCloseWatch(lisageTb_, [this] {
    compoundWeaveTb_->hide();
    MainWindowHooks().SetActionChecked("ActShowLisage", false);
  });

  TFabricDocument& d = dm_.Doc();
  connect(update, &QAction::triggered, this, [this] { BuildLisageGrid(); });
  // Both actions share one handler; the captured flag is true for the compound action and false
  // for the separated one.
  for (QAction* a : {separated, compound})
    connect(a, &QAction::triggered, this, [this, on = a == compound] {
      SetAllCompound(dm_.Doc(), TLisageGridLayout::BlockCount(dm_.Doc()), on);
      dm_.SetModified(true);
      BuildLisageGrid();
    });
  // A cancelled dialog leaves the document unmarked and the grid as it was.
  connect(partial, &QAction::triggered, this, [this] {
    TCompoundListForm dialog(dm_.Doc(), TLisageGridLayout::BlockCount(dm_.Doc()), this);
    if (dialog.exec() != QDialog::Accepted) return;
    dm_.SetModified(true);
    BuildLisageGrid();
  });
  connect(reset, &QAction::triggered, this, [this] {
    if (UI().Ask(LisageText("IDS_41"), TMsgButtons::YesNo) != TAnswer::Yes) return;
    ResetLisage(dm_.Doc());
    dm_.SetModified(true);
    BuildLisageGrid();
  });

  TLisageGridModel& model = grid1_->Model();
  // Thumbnails are renewed, but the card is not regenerated for a link edit.
  model.OnLinksApplied = [this](const std::vector<TLisageCellRef>& cells) { LisageCellsChanged(cells, false); };
  model.OnChecked = [this] { dm_.SetModified(true); };
  // The cell must be stored before the menu opens: the popup's actions take no arguments and read
  // it back through PopupWeaveCell.
  grid1_->OnPopup = [this](int column, int row, QPoint global) {
    SetPopupCell(column, row);
    popupLisage_->popup(global);
  };
  grid1_->OnCtrlPress = [this](int column, int row) { LisageCtrlPress(column, row); };
  // Just the preview button of a block reacts to a plain click, and not for the photo kind, which
  // has no compound preview.
  grid1_->OnClickCell = [this, &d](int column, int row) {
    const TLisageGridLayout& g = grid1_->Model().Layout();
    if (g.Kind(column, row) == TLisageCell::PreviewButton && d.JacquardFabricKind != JlPhotoKind)
      OpenCompoundPreview(g.BlockOfRow(row));
  };
  grid1_->DragPicture = [this](int column, int row) {
    return LisageDragPicture(grid1_->Model().Layout().WeaveCell(column, row));
  };
  grid1_->OnDrop = [this](int column, int row, const QMimeData* data, Qt::KeyboardModifiers m) {
    DropOnLisageCell(column, row, data, m & Qt::ShiftModifier);
  };
  grid1_->OnResized = [this] {
    // LisageTbResize: the warp columns share the new width.
    if (grid1_->Model().Layout().ColumnCount() > 3 &&
        grid1_->columnWidth(3) != grid1_->WarpColumnWidth())
      BuildLisageGrid();
  };

  BuildLisagePopup();
  BuildMovePanels();
  BuildCompoundPreview();
  // Opens the weave editor on all the layers of one colour and hands back the weave made there. A
  // null result means the user cancelled, and then the name is left as it came in.
  EditResultingWeave = [this](int colour, std::string& name) {
    TFlipWeaveForm editor(dm_, std::make_unique<TZDataBitMap>(), this);
    const TFabricDocument& doc = dm_.Doc();
    // The document's weave and colour arrays hold 16 layers each way, so the counts are limited to
    // 1..16 before they serve as loop bounds and indexes.
    const int warps = std::clamp(doc.JacquardWarpLayers, 1, 16), lats = std::clamp(doc.JacquardWeftLayers, 1, 16);
    if (design_) editor.SetYarnMaps(*design_, colour);
    editor.SetLayerCounts(colour, warps, lats);
    for (int i = 0; i < warps; ++i) editor.SetWarpColor(i, doc.WarpColours[std::size_t(i)]);
    for (int i = 0; i < lats; ++i) editor.SetWeftColor(i, doc.WeftColours[std::size_t(i)]);
    for (int w = 0; w < warps; ++w)
      for (int l = 0; l < lats; ++l) {
        const auto& weave = doc.JacquardCellWeaves[std::size_t(colour)][std::size_t(w)][std::size_t(l)];
        // Layers without a weave in use are left as the editor starts them.
        if (WeaveInUse(weave)) editor.SetLayerWeaveFromDib(w, l, *weave);
      }
    editor.MultiLayerMode = true;
    editor.ShowMultiLayerTab();
    // The name travels through the shared LastWeaveName in both directions: set before exec() and
    // read back after an accepted dialog.
    LastWeaveName() = name;
    if (editor.exec() != QDialog::Accepted) return std::unique_ptr<TZDataBitMap>();
    name = LastWeaveName();
    return editor.TakeExchangeWeave();
  };
}

// Fills the right-click menu and connects it. Each handler asks for the cell again when it runs,
// so one set of actions serves the whole grid.
void TJacquardFrom::BuildLisagePopup() {
  auto action = [this](const char* name, const QString& caption) {
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    lisageActions_[name] = a;
    return a;
  };
  popupLisage_ = new QMenu(this);
  popupLisage_->setObjectName("PopupLisage");
  QAction* masse = action("ActArmureMasse", "Armure Masse");
  QAction* fond = action("ActArmureFond", "Armure Fond");
  QAction* invert = action("ActInvertWeave", "Inverser l'armure");
  QAction* mirror = action("ActMirrorWeave", "Symmetrie horizontale de l'armure");
  QAction* flip = action("ActFlipWeave", "Symmetrie verticale de l'armure");
  QAction* move = action("ActMoveWeaveFromLisage", QString::fromUtf8("Deplacer le point de départ de l'armure"));
  QAction* choice = action("ActWeaveChoice", "Selectionner/modifier une Armure");
  QAction* resulting = action("ActModifyResultingWeave", "Modifier l'armure resultante");
  QAction* compound = action("ActCompoundWeave", QString::fromUtf8("Mode Armure Composée"));
  compound->setCheckable(true);
  popupLisage_->addAction(masse);
  popupLisage_->addAction(fond);
  popupLisage_->addSeparator();
  for (QAction* a : {invert, mirror, flip, move}) popupLisage_->addAction(a);
  popupLisage_->addSeparator();
  weaveNameEdit_ = new QLineEdit;
  weaveNameEdit_->setObjectName("WeaveNameEdit");
  weaveNameEdit_->setToolTip(QString::fromUtf8("Saisir le nom de l'armure et valider avec la touche entrée"));
  auto* nameAction = new QWidgetAction(popupLisage_);
  nameAction->setDefaultWidget(weaveNameEdit_);
  popupLisage_->addAction(nameAction);
  weaveNameFindEdit_ = new QComboBox;
  weaveNameFindEdit_->setObjectName("WeaveNameFindEdit");
  weaveNameFindEdit_->setEditable(true);
  // Typed text is a name to look up, not a new entry, so Enter must not add it to the list.
  weaveNameFindEdit_->setInsertPolicy(QComboBox::NoInsert);
  weaveNameFindEdit_->setToolTip("Selection d'armure");
  weaveNameFindEdit_->lineEdit()->setPlaceholderText("Selection d'armure");
  auto* findAction = new QWidgetAction(popupLisage_);
  findAction->setDefaultWidget(weaveNameFindEdit_);
  popupLisage_->addAction(findAction);
  popupLisage_->addSeparator();
  popupLisage_->addAction(choice);
  popupLisage_->addAction(resulting);
  popupLisage_->addSeparator();
  popupLisage_->addAction(compound);

  // The popup's actions act on the cell under the last right click.
  auto cellWeave = [this]() -> TDibImage* {
    const TLisageCellRef c = PopupWeaveCell();
    if (!c.Valid()) return nullptr;
    const auto& w = CellWeave(dm_.Doc(), c);
    // A null result covers both a click outside the weave cells and a cell with no weave in use;
    // invert, flip and mirror then do nothing.
    return WeaveInUse(w) ? w.get() : nullptr;
  };
  // Masse fills the cell with 0, which is drawn red, and fond with 255, which is drawn white. This
  // also works on a cell that has no weave yet, unlike the actions that change an existing one.
  for (QAction* a : {masse, fond})
    connect(a, &QAction::triggered, this, [this, value = a == masse ? 0 : 255] {
      const TLisageCellRef c = PopupWeaveCell();
      if (!c.Valid()) return;
      SetSolidLisageWeave(dm_.Doc(), c, std::uint8_t(value));
      LisageCellsChanged({c}, true);
    });
  connect(invert, &QAction::triggered, this, [this, cellWeave] {
    if (TDibImage* w = cellWeave()) {
      // The weave is changed in place and keeps its pointer, so RepaintJacquardGrid would not
      // notice it. LisageCellsChanged has to be called to renew the thumbnail.
      InvertCellWeave(*w);
      LisageCellsChanged({PopupWeaveCell()}, true);
    }
  });
  for (QAction* a : {flip, mirror})
    connect(a, &QAction::triggered, this, [this, cellWeave, horizontal = a == mirror] {
      if (TDibImage* w = cellWeave()) {
        if (horizontal) MirrorDib8Horizontal(*w);
        else FlipDib8Vertical(*w);
        LisageCellsChanged({PopupWeaveCell()}, true);
      }
    });
  // Keeps the cell and not the weave, so a weave replaced while the arrow panel is open is still
  // found. Clearing moveFromSelvedge_ turns the shared arrows from the selvedge weaves to the
  // lisage.
  connect(move, &QAction::triggered, this, [this, cellWeave] {
    moveFromSelvedge_ = false;
    movedCell_ = PopupWeaveCell();
    if (cellWeave()) moveWeavePanel_->show();
    UpdateMoveArrows();
  });
  // Lets the user edit or pick the cell's weave. The editor is given a map converted from the
  // weave, and the cell is written only once a usable result has been converted back, so a cancel
  // or an empty result changes nothing in the document.
  connect(choice, &QAction::triggered, this, [this, cellWeave] {
    const TLisageCellRef c = PopupWeaveCell();
    if (!c.Valid() || !EditWeave) return;
    std::string name = CellWeaveName(dm_.Doc(), c);
    const std::string before = name;
    auto edited = EditWeave(WeaveToMap(cellWeave()), name);
    // Comes before the result is tested, so the name list is refilled after a cancel too.
    FillWeaveNameList();
    if (!edited || edited->Width() <= 0 || edited->Height() <= 0) return;
    auto weave = WeaveFromMap(*edited);
    if (!weave) return;
    CellWeave(dm_.Doc(), c) = weave;
    // Both the old and the returned name go in, which is why a copy was kept before the editor
    // could change it.
    CellWeaveName(dm_.Doc(), c) = EditedWeaveName(before, name);
    // The card is not regenerated.
    LisageCellsChanged({c}, false);
  });
  connect(resulting, &QAction::triggered, this, [this] {
    const TLisageCellRef c = PopupWeaveCell();
    TFabricDocument& doc = dm_.Doc();
    // The resulting weave is edited for separate layers. A colour in compound mode already has a
    // single weave, which the weave choice action edits.
    if (!c.Valid() || doc.JacquardFabricKind == JlPhotoKind || doc.CompoundWeaveColours[std::size_t(c.Colour)] ||
        !EditResultingWeave)
      return;
    std::string name = ResultingWeaveName(c.Colour);
    auto result = EditResultingWeave(c.Colour, name);
    if (!result || result->Width() <= 0 || result->Height() <= 0) return;
    auto weave = WeaveFromMap(*result);
    if (!weave) return;
    PutResultingWeave(doc, c.Colour, *weave);
    // The name goes to warp 0, lat 0, the cell that stands for the whole colour when its layers
    // are merged.
    CellWeaveName(doc, {c.Colour, 0, 0}) = name;
    dm_.SetModified(true);
    BuildLisageGrid();
  });
  // For a checkable action the state has already flipped when triggered arrives, so isChecked() is
  // the new mode and not the old one.
  connect(compound, &QAction::triggered, this, [this, compound] {
    const TLisageCellRef c = PopupWeaveCell();
    if (!c.Valid() || dm_.Doc().JacquardFabricKind == JlPhotoKind) return;
    SetCompoundColour(dm_.Doc(), c.Colour, compound->isChecked());
    dm_.SetModified(true);
    // Merged or split; the weaves and their thumbnails stay.
    grid1_->Model().SetLayout(TLisageGridLayout::Of(dm_.Doc()));
    grid1_->ApplyLayout();
  });
  // Changes the name alone and leaves the weave as it is. The combo box below does the opposite
  // job: it looks the name up and assigns that weave.
  connect(weaveNameEdit_, &QLineEdit::returnPressed, this, [this] {
    const TLisageCellRef c = PopupWeaveCell();
    if (!c.Valid()) return;
    CellWeaveName(dm_.Doc(), c) = weaveNameEdit_->text().toStdString();
    dm_.SetModified(true);
    popupLisage_->close();
  });
  // After a failed lookup the menu stays open with the text cleared, so another name can be tried
  // at once.
  auto acceptName = [this] {
    if (AssignCellWeaveByName(weaveNameFindEdit_->currentText().toStdString())) popupLisage_->close();
    else weaveNameFindEdit_->setEditText(QString());
  };
  connect(weaveNameFindEdit_->lineEdit(), &QLineEdit::returnPressed, this, acceptName);
  connect(weaveNameFindEdit_, &QComboBox::activated, this, acceptName);
  FillWeaveNameList();
}

// Builds two sets of arrows, one for the start point of a single weave and one for an area of the
// card. Both use the same tags, 0 right, 1 left, 2 up and 3 down, which MoveWeaveStart and
// MoveWeaveArea decode.
void TJacquardFrom::BuildMovePanels() {
  auto action = [this](const char* name, const QString& hint, int tag) {
    auto* a = new QAction(QString(), this);
    a->setObjectName(name);
    a->setToolTip(hint);
    a->setData(tag);
    lisageActions_[name] = a;
    return a;
  };
  // The actions must come in tag order, since the arrow types and places are matched to them by
  // position.
  auto arrows = [](QWidget* panel, const std::array<QAction*, 4>& acts) {
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(4, 4, 4, 4);
    const Qt::ArrowType types[4] = {Qt::RightArrow, Qt::LeftArrow, Qt::UpArrow, Qt::DownArrow};
    // Each point is column then row, while addWidget takes row first. The right arrow at {2, 1}
    // therefore lands in row 1, column 2, and the four form a cross round an empty centre.
    const QPoint places[4] = {{2, 1}, {0, 1}, {1, 0}, {1, 2}};
    for (int i = 0; i < 4; ++i) {
      auto* b = new QToolButton(panel);
      b->setDefaultAction(acts[std::size_t(i)]);
      b->setArrowType(types[i]);
      grid->addWidget(b, places[i].y(), places[i].x());
    }
  };
  const std::array<QAction*, 4> start = {
      action("ActMoveWeaveRight", QString::fromUtf8("Deplacer à droite"), 0),
      action("ActMoveWeaveLeft", QString::fromUtf8("Deplacer à gauche"), 1),
      action("ActMoveWeaveTop", "Deplacer en haut", 2),
      action("ActMoveWeaveBottom", "Deplacer en bas", 3)};
  // The weave panel exists already and gets its layout here, whereas the area panel is created
  // just below as a separate tool window.
  arrows(moveWeavePanel_, start);
  for (QAction* a : start) connect(a, &QAction::triggered, this, [this, a] { MoveWeaveStart(a->data().toInt()); });

  moveWeaveAreaPanel_ = new QWidget(this, Qt::Tool);
  moveWeaveAreaPanel_->setObjectName("MoveWeaveAreaPanel");
  moveWeaveAreaPanel_->setWindowTitle(QString::fromUtf8("Point de départ"));
  moveWeaveAreaPanel_->move(600, 200);
  const std::array<QAction*, 4> area = {
      action("ActMoveWeaveAreaRight", QString::fromUtf8("Deplacer à droite"), 0),
      action("ActMoveWeaveAreaLeft", QString::fromUtf8("Deplacer à gauche"), 1),
      action("ActMoveWeaveAreaTop", "Deplacer en haut", 2),
      action("ActMoveWeaveAreaBottom", "Deplacer en bas", 3)};
  arrows(moveWeaveAreaPanel_, area);
  for (QAction* a : area) connect(a, &QAction::triggered, this, [this, a] { MoveWeaveArea(a->data().toInt()); });
  OnAreaPress = [this](int x, int pick) { AreaPress(x, pick); };
  // Leaving the move mode also closes the area arrows; they are shown again by the next successful
  // press on an area.
  connect(moveWeave_, &QAction::toggled, this, [this](bool on) {
    if (!on) moveWeaveAreaPanel_->hide();
  });
  UpdateMoveArrows();
}

// Builds the preview dock: the warp and weft orders on top, then a 2D and a 3D tab. The 3D object
// is not created here, so the handlers below test fabric3D_ before using it.
void TJacquardFrom::BuildCompoundPreview() {
  auto action = [this](const char* name, const QString& caption) {
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    lisageActions_[name] = a;
    return a;
  };
  auto* content = new QWidget(compoundWeaveTb_);
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(2, 2, 2, 2);
  auto* orders = new QGridLayout;
  warpEdit_ = new QLineEdit(content);
  warpEdit_->setObjectName("WarpEdit");
  weftEdit_ = new QLineEdit(content);
  weftEdit_->setObjectName("WeftEdit");
  auto* warpLabel = new QLabel("Warp", content);
  warpLabel->setObjectName("WarpLabel");
  orders->addWidget(warpLabel, 0, 0);
  orders->addWidget(warpEdit_, 0, 1);
  auto* weftLabel = new QLabel("Weft", content);
  weftLabel->setObjectName("WeftLabel");
  orders->addWidget(weftLabel, 1, 0);
  orders->addWidget(weftEdit_, 1, 1);
  layout->addLayout(orders);
  QAction* create = action("ActCreateResultlayer", QString::fromUtf8("Regenerer l'armure composée"));
  auto* createButton = new QToolButton(content);
  createButton->setDefaultAction(create);
  createButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
  layout->addWidget(createButton);
  compoundTab_ = new QTabWidget(content);
  compoundTab_->setObjectName("CompoundTab");
  auto* view2D = new QWidget;
  view2D->setObjectName("View2D");
  auto* l2 = new QVBoxLayout(view2D);
  l2->setContentsMargins(0, 0, 0, 0);
  zMulticouche_ = new TZImageBox(view2D);
  zMulticouche_->setObjectName("ZMulticouche");
  l2->addWidget(zMulticouche_);
  compoundTab_->addTab(view2D, "Vue 2D");
  auto* view3D = new QWidget;
  view3D->setObjectName("View3D");
  auto* l3 = new QVBoxLayout(view3D);
  l3->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QToolBar(view3D);
  QAction* one = action("ActOneLayer", "Monocouche");
  QAction* two = action("ActDoubleLayer", "Double couche");
  QAction* three = action("ActTripleLayer", "Triple couche");
  auto* group = new QActionGroup(this);
  int tag = 0;
  for (QAction* a : {one, two, three}) {
    a->setCheckable(true);
    // The tag 0, 1 or 2 is passed to SetLayerMode as it stands, so the order of this list matters.
    a->setData(tag++);
    group->addAction(a);
    bar->addAction(a);
  }
  one->setChecked(true);
  QAction* front = action("ActFrontSide", "Face Avant");
  QAction* back = action("ActBackSide", "Face Arriere");
  QAction* rotate = action("ActRotateFabric", "Tourner le tissu");
  for (QAction* a : {front, back, rotate}) bar->addAction(a);
  auto* spacing = new QLabel("Ecartement", bar);
  spacing->setObjectName("EcartementLabel");
  bar->addWidget(spacing);
  separationBar_ = new QSlider(Qt::Horizontal, bar);
  separationBar_->setObjectName("SeparationTB");
  // The slider works in tenths: 1..200 becomes a separation of 0.1 to 20.0, and the starting value
  // 10 means 1.0.
  separationBar_->setRange(1, 200);
  separationBar_->setValue(10);
  separationBar_->setTickInterval(20);
  bar->addWidget(separationBar_);
  l3->addWidget(bar);
  panelRendu3D_ = new QWidget(view3D);
  panelRendu3D_->setObjectName("PanelRendu3D1");
  panelRendu3D_->setMinimumSize(120, 120);
  l3->addWidget(panelRendu3D_, 1);
  compoundTab_->addTab(view3D, "Vue 3D");
  layout->addWidget(compoundTab_, 1);
  compoundWeaveTb_->setWidget(content);
  QAction* show3D = action("Act3DView", "Vue 3D");

  new TJl3DPanelEvents(panelRendu3D_, [this] { return fabric3D_.get(); },
                       [show3D] { return show3D->isEnabled(); });
  connect(create, &QAction::triggered, this, [this] { CreateResultLayer(); });
  connect(show3D, &QAction::triggered, this, [this] { Show3DView(); });
  for (QAction* a : {one, two, three})
    connect(a, &QAction::triggered, this, [this, a] {
      if (!fabric3D_) return;
      fabric3D_->SetLayerMode(a->data().toInt());
      fabric3D_->Render();
    });
  connect(front, &QAction::triggered, this, [this] {
    if (fabric3D_) fabric3D_->ShowFrontSide();
  });
  connect(back, &QAction::triggered, this, [this] {
    if (fabric3D_) fabric3D_->ShowBackSide();
  });
  connect(rotate, &QAction::triggered, this, [this] {
    if (!fabric3D_) return;
    UI().SetBusy(true);
    fabric3D_->RotateFabric(false);
    UI().SetBusy(false);
  });
  connect(separationBar_, &QSlider::valueChanged, this, [this](int v) {
    if (!fabric3D_) return;
    fabric3D_->SetSeparation(float(v) / 10.0f);
    fabric3D_->Render();
  });
  // Marks the object as moving while the slider is held. The release clears the mark and renders
  // once more, so the final picture is drawn in the normal state.
  connect(separationBar_, &QSlider::sliderPressed, this, [this] {
    if (fabric3D_) fabric3D_->SetMoving(true);
  });
  connect(separationBar_, &QSlider::sliderReleased, this, [this] {
    if (!fabric3D_) return;
    fabric3D_->SetMoving(false);
    fabric3D_->Render();
  });
  // Index 1 is the 3D tab, the second one added. It is rendered when it comes to the front.
  connect(compoundTab_, &QTabWidget::currentChanged, this, [this](int i) {
    if (i == 1 && fabric3D_) fabric3D_->Render();
  });
  Update3DActions();
}

// Call this after the result layer or the 3D object changes. The view controls need the object,
// whereas opening the 3D view needs no more than an allocated result layer.
void TJacquardFrom::Update3DActions() {
  const bool made = fabric3D_ != nullptr;
  for (const char* n : {"ActOneLayer", "ActDoubleLayer", "ActTripleLayer", "ActFrontSide", "ActBackSide", "ActRotateFabric"})
    LisageAction(n)->setEnabled(made);
  LisageAction("Act3DView")->setEnabled(resultLayer_ && resultLayer_->Allocated());
  // The 3D tab waits for the 3D views: without a maker it stays disabled.
  compoundTab_->setTabEnabled(1, bool(Create3DView));
}

// ---------------------------------------------------------------------------
// The grid

void TJacquardFrom::BuildLisageGrid() {
  // Callbacks may still arrive before the grid is built or while the window closes.
  if (!grid1_ || closing_) return;
  const TFabricDocument& d = dm_.Doc();
  const TLisageGridLayout g = TLisageGridLayout::Of(d);
  // The layout goes in first: the warp column width, and with it the width of the thumbnails, is
  // read after it has been applied.
  grid1_->Model().SetLayout(g);
  grid1_->ApplyLayout();
  const int width = grid1_->WarpColumnWidth();
  for (int b = 0; b < g.Blocks(); ++b)
    for (int w = 0; w < g.Warps(); ++w)
      for (int l = 0; l < g.Lats(); ++l) BuildCellThumbnail(b, w, TLisageGridLayout::ThumbnailHeight, width, l);
  grid1_->viewport()->update();
  UpdateLisageActions();
  UpdateMoveArrows();
}

// The light counterpart of BuildLisageGrid: the layout stays and a thumbnail is redrawn where the
// cell's weave pointer differs from the one it was drawn from. A weave changed in place keeps its
// pointer and is not caught here.
void TJacquardFrom::RepaintJacquardGrid() {
  if (!grid1_ || closing_) return;
  // A weave replaced elsewhere (a drop on the point paper or the card) gets its thumbnail.
  const TFabricDocument& d = dm_.Doc();
  const TLisageGridLayout& g = grid1_->Model().Layout();
  const int width = grid1_->WarpColumnWidth();
  for (int b = 0; b < g.Blocks(); ++b)
    for (int w = 0; w < g.Warps(); ++w)
      for (int l = 0; l < g.Lats(); ++l) {
        const std::size_t i = TLisageGridModel::ThumbnailIndex(b, w, l);
        if (thumbnailSources_[i] != d.JacquardCellWeaves[std::size_t(b)][std::size_t(w)][std::size_t(l)].get())
          BuildCellThumbnail(b, w, TLisageGridLayout::ThumbnailHeight, width, l);
      }
  grid1_->viewport()->update();
  UpdateMoveArrows();
}

// Draws the thumbnail of the cell that really holds the weave. For a merged cell the request is
// redirected: with colour 2 in compound mode, warp 3, lat 1 draws slot (2, 0, 0). Indexes outside
// the store are ignored.
void TJacquardFrom::BuildCellThumbnail(int colour, int warp, int height, int width, int lat) {
  if (colour < 0 || colour >= MaxDesignColours || warp < 0 || warp > 15 || lat < 0 || lat > 15) return;
  const TFabricDocument& d = dm_.Doc();
  TLisageCellRef c{colour, warp, lat};
  if (d.JacquardFabricKind == JlPhotoKind) c = {0, 0, 0};
  else if (d.CompoundWeaveColours[std::size_t(colour)]) c = {colour, 0, 0};
  const auto& weave = CellWeave(d, c);
  const std::size_t i = TLisageGridModel::ThumbnailIndex(c.Colour, c.Warp, c.Lat);
  // A cell without a weave in use gets a null image, which also wipes the picture of a weave that
  // was removed.
  cellThumbnails_[i] = WeaveInUse(weave) ? ThumbnailPicture(RenderWeaveThumbnail(weave.get(), height, width)) : QImage();
  thumbnailSources_[i] = weave.get();
}

const QImage& TJacquardFrom::CellThumbnail(int colour, int warp, int lat) const {
  // A static empty image, so that a reference can be returned for indexes out of range as well.
  static const QImage none;
  if (colour < 0 || colour >= MaxDesignColours || warp < 0 || warp > 15 || lat < 0 || lat > 15) return none;
  // Reads the slot asked for, without the redirection of BuildCellThumbnail; for a merged colour
  // the picture is in warp 0, lat 0.
  return cellThumbnails_[TLisageGridModel::ThumbnailIndex(colour, warp, lat)];
}

// The common end of a cell edit: marks the document, redraws the listed thumbnails and sets the
// arrows again. Call it after the weave has been written. With regenerate set, an existing card is
// rebuilt as well, which comes last so that the grid is already up to date.
void TJacquardFrom::LisageCellsChanged(const std::vector<TLisageCellRef>& cells, bool regenerate) {
  dm_.SetModified(true);
  const int width = grid1_->WarpColumnWidth();
  for (const TLisageCellRef& c : cells)
    if (c.Valid()) BuildCellThumbnail(c.Colour, c.Warp, TLisageGridLayout::ThumbnailHeight, width, c.Lat);
  grid1_->viewport()->update();
  UpdateMoveArrows();
  if (regenerate) LisageRegenerate();
}

void TJacquardFrom::LisageRegenerate() {
  // To regenerate: a new card when there is one, and its view.
  if (!design_ || !JlHoldsCard(dm_.Doc())) return;
  Regenerate();
  RefreshCartonViews();
}

void TJacquardFrom::UpdateLisageActions() {
  const bool photo = dm_.Doc().JacquardFabricKind == JlPhotoKind;
  for (const char* n : {"ActCompoundWeave", "ActCompoundWeaves", "ActPartialcompoundWeaves"})
    LisageAction(n)->setEnabled(!photo);
  LisageAction("ActModifyResultingWeave")->setEnabled(!photo);
}

// Must run before the popup is shown. It puts the cell's current name in the edit field and
// empties the search field, so nothing is left over from the cell clicked before.
void TJacquardFrom::SetPopupCell(int column, int row) {
  popupCell_ = QPoint(column, row);
  const TFabricDocument& d = dm_.Doc();
  const TLisageCellRef c = PopupWeaveCell();
  weaveNameEdit_->setText(c.Valid() ? QString::fromStdString(CellWeaveName(dm_.Doc(), c)) : QString());
  weaveNameFindEdit_->setEditText(QString());
  // PopupLisagePopup: the compound state of the colour, and the resulting weave only for separate colours.
  if (c.Valid() && d.JacquardFabricKind != JlPhotoKind) {
    const bool compound = d.CompoundWeaveColours[std::size_t(c.Colour)];
    // setChecked from code does not emit triggered, so showing the state here does not run the
    // handler that changes the compound mode.
    LisageAction("ActCompoundWeave")->setChecked(compound);
    LisageAction("ActModifyResultingWeave")->setEnabled(!compound);
  }
}

TLisageCellRef TJacquardFrom::PopupWeaveCell() const {
  if (!grid1_) return {};
  // Resolved against the present layout at each call. The same column and row can therefore give
  // another cell after layers have been merged or split.
  return grid1_->Model().Layout().WeaveCell(popupCell_.x(), popupCell_.y());
}

void TJacquardFrom::ApplyLisageLinkEdit(int column, int row, const QString& text) {
  if (!grid1_) return;
  // The model wants row before column, the reverse of this method's arguments. Going through
  // setData makes the edit take the same path as one typed in the grid.
  grid1_->Model().setData(grid1_->Model().index(row, column), text, Qt::EditRole);
}

void TJacquardFrom::LisageCtrlPress(int column, int row) {
  const TLisageCellRef c = grid1_->Model().Layout().WeaveCell(column, row);
  // The document is marked as modified only when the toggle reports a change.
  if (!c.Valid() || !ToggleCellShadeFlag(dm_.Doc(), c)) return;
  dm_.SetModified(true);
  grid1_->viewport()->update();
}

// Takes either a weave from the library or another lisage cell, and accepts drops on weave cells
// alone. With Shift held, the colour is first put in compound mode, so the dropped weave serves
// the whole colour.
void TJacquardFrom::DropOnLisageCell(int column, int row, const QMimeData* data, bool leftShift) {
  if (!grid1_ || !design_ || !data) return;
  TFabricDocument& d = dm_.Doc();
  if (grid1_->Model().Layout().Kind(column, row) != TLisageCell::Weave) return;
  const bool library = data->hasFormat(WeaveMimeType), cell = data->hasFormat(LisageCellMimeType);
  // A memo's text is accepted and changes nothing.
  if (!library && !cell) return;
  if (leftShift && d.JacquardFabricKind != JlPhotoKind) {
    const int b = grid1_->Model().Layout().BlockOfRow(row);
    SetCompoundColour(d, b, true);
    BuildLisageGrid();
  }
  // Has to be looked up after the Shift step: merging changes which cell this column and row stand
  // for.
  const TLisageCellRef target = grid1_->Model().Layout().WeaveCell(column, row);
  std::vector<TLisageCellRef> changed;
  if (library) {
    std::string name;
    TBytes picture;
    if (!ReadWeaveMimeData(data, name, picture)) return;
    auto weave = WeaveFromPicture(picture);
    if (!weave) return;
    changed = DropLisageWeave(*design_, target, *weave, name);
  } else {
    const QList<QByteArray> parts = data->data(LisageCellMimeType).split(',');
    if (parts.size() != 3) return;
    // The payload is colour, warp and lat separated by commas, so "2,0,1" is colour 2, warp 0, lat
    // 1.
    const TLisageCellRef from{parts[0].toInt(), parts[1].toInt(), parts[2].toInt()};
    changed = CopyLisageCell(*design_, from, target);
  }
  // An empty list means nothing was replaced, and the document is then not marked by this call.
  // The card is not regenerated after a drop.
  if (!changed.empty()) LisageCellsChanged(changed, false);
}

// Makes the 32 by 32 picture that follows the mouse. Without a weave in use it returns a null
// image.
QImage TJacquardFrom::LisageDragPicture(const TLisageCellRef& cell) const {
  if (!cell.Valid()) return {};
  const auto& weave = CellWeave(dm_.Doc(), cell);
  if (!WeaveInUse(weave)) return {};
  QImage img(32, 32, QImage::Format_RGB32);
  const int w = weave->GetWidth(), h = weave->GetHeight();
  for (int j = 0; j < 32; ++j)
    for (int i = 0; i < 32; ++i)
      img.setPixel(i, j, weave->GetByte((i / 3) % w, (j / 3) % h) != 255 ? qRgb(255, 0, 0) : qRgb(255, 255, 255));
  return img;
}

void TJacquardFrom::FillWeaveNameList() {
  if (!weaveNameFindEdit_) return;
  // Cleared before the table is tested, so a closed weave table leaves an empty list and not old
  // names.
  weaveNameFindEdit_->clear();
  TDataSet& table = dm_.Tables().WeaveTable;
  if (!table.Active()) return;
  TWeaveLibrary library(table);
  library.RefreshWeaveNameList();
  for (const std::string& n : library.WeaveNames()) weaveNameFindEdit_->addItem(QString::fromStdString(n));
  // Adding the first item to an empty combo box makes it current and puts its name in the edit
  // line; this empties the field again.
  weaveNameFindEdit_->setEditText(QString());
}

// Puts the named library weave into the popup's cell. It returns false without a word for an empty
// name or no cell, and after a message when the weave is missing or cannot be read. The cell is
// written only on success.
bool TJacquardFrom::AssignCellWeaveByName(const std::string& name) {
  const TLisageCellRef c = PopupWeaveCell();
  if (name.empty() || !c.Valid()) return false;
  const auto picture = WeavePictureNamed(dm_.Tables().WeaveTable, name);
  auto weave = picture ? WeaveFromPicture(*picture) : nullptr;
  if (!weave) {
    UI().ShowMessage(MissingWeaveMessage(name));
    return false;
  }
  CellWeave(dm_.Doc(), c) = weave;
  CellWeaveName(dm_.Doc(), c) = name;
  LisageCellsChanged({c}, false);
  return true;
}

// ---------------------------------------------------------------------------
// Start points and areas

TDibImage* TJacquardFrom::MovedWeave() const {
  const TFabricDocument& d = dm_.Doc();
  // The arrows serve two sources. A selvedge index must lie in 0..15; a lisage cell must be valid.
  // In both cases null means there is nothing to move, and the arrows are greyed.
  if (moveFromSelvedge_) {
    if (movedSelvedge_ < 0 || movedSelvedge_ > 15) return nullptr;
    const auto& w = d.SelvedgeWeaves[std::size_t(movedSelvedge_)];
    return WeaveInUse(w) ? w.get() : nullptr;
  }
  if (!movedCell_.Valid()) return nullptr;
  const auto& w = CellWeave(d, movedCell_);
  return WeaveInUse(w) ? w.get() : nullptr;
}

void TJacquardFrom::UpdateMoveArrows() {
  // Reached from many places, so it has to cope with being called before the actions are
  // registered; the null tests below cover a list that is partly filled.
  if (lisageActions_.empty()) return;
  const bool on = MovedWeave() && !movingWeave_;
  for (const char* n : {"ActMoveWeaveRight", "ActMoveWeaveLeft", "ActMoveWeaveTop", "ActMoveWeaveBottom"})
    if (QAction* a = LisageAction(n)) a->setEnabled(on);
  for (const char* n : {"ActMoveWeaveAreaRight", "ActMoveWeaveAreaLeft", "ActMoveWeaveAreaTop", "ActMoveWeaveAreaBottom"})
    if (QAction* a = LisageAction(n)) a->setEnabled(area_.Holds());
}

// Moves the weave by one thread in place, then renews what shows it. For a selvedge these are its
// thumbnails and the selvedges; for a lisage cell its thumbnail and, when there is a card, the
// card.
void TJacquardFrom::MoveWeaveStart(int tag) {
  // The weave is looked up now: a drop, reset or name choice may have replaced it.
  TDibImage* weave = MovedWeave();
  if (movingWeave_ || !weave) return;
  switch (tag) {
    case 0: ShiftWeaveHorizontal(*weave, 1); break;
    case 1: ShiftWeaveHorizontal(*weave, -1); break;
    // Rows count downwards, so up is -1 and down is +1.
    case 2: ShiftWeaveVertical(*weave, -1); break;
    case 3: ShiftWeaveVertical(*weave, 1); break;
    default: return;
  }
  dm_.SetModified(true);
  if (moveFromSelvedge_) {
    RefreshSelvedgeThumbnails();
    RegenerateSelvedges();
    return;
  }
  // Does not regenerate here, because that follows below under the flag; asking for it in both
  // places would build the card twice.
  LisageCellsChanged({movedCell_}, false);
  if (!JlHoldsCard(dm_.Doc())) return;
  // From here to the end of the method a nested call returns at the test at the top, so the weave
  // is not shifted again while the card is being built from it.
  TJlFlagGuard moving(movingWeave_);
  UpdateMoveArrows();
  LisageRegenerate();
  BuildLisageGrid();
}

// A press that selects no area changes nothing. After a successful one the card is drawn again
// whatever the fill reports, while MoveWeaveArea redraws only if the fill succeeds.
void TJacquardFrom::AreaPress(int x, int pick) {
  if (!SelectMovedArea(dm_.Doc(), x, pick, area_)) return;
  FillMovedWeaveArea(dm_.Doc(), area_);
  DrawCartonView();
  moveWeaveAreaPanel_->show();
  UpdateMoveArrows();
}

void TJacquardFrom::MoveWeaveArea(int tag) {
  if (!area_.Holds()) return;
  ShiftMovedArea(area_, tag);
  if (FillMovedWeaveArea(dm_.Doc(), area_)) DrawCartonView();
}

// ---------------------------------------------------------------------------
// Compound-weave preview

bool TJacquardFrom::OpenCompoundPreview(int colour) {
  const TFabricDocument& d = dm_.Doc();
  // The two refusals differ: the photo kind returns silently, while a colour with missing weaves
  // tells the user.
  if (d.JacquardFabricKind == JlPhotoKind) return false;
  if (!CompoundWeavesComplete(d, colour)) {
    UI().ShowMessage(LisageText("IDS_10"));
    return false;
  }
  // Each opening starts from the default orders. They must be in the boxes before
  // CreateResultLayer, which reads them from there and not from the document.
  warpEdit_->setText(QString::fromStdString(FirstColourLetters(d, d.JacquardWarpLayers)));
  weftEdit_->setText(QString::fromStdString(FirstColourLetters(d, d.JacquardWeftLayers)));
  resultColour_ = colour;
  CreateResultLayer();
  compoundWeaveTb_->show();
  return true;
}

// Rebuilds the preview from the order boxes: text to sequences, sequences to the result layer, and
// the layer to the 2D and 3D views. It runs on opening and again when the user has edited the
// orders.
void TJacquardFrom::CreateResultLayer() {
  const TFabricDocument& d = dm_.Doc();
  const int warps = std::clamp(d.JacquardWarpLayers, 1, 16), lats = std::clamp(d.JacquardWeftLayers, 1, 16);
  // A box the user has emptied falls back to the default order.
  if (warpEdit_->text().isEmpty()) warpEdit_->setText(QString::fromStdString(FirstColourLetters(d, warps)));
  if (weftEdit_->text().isEmpty()) weftEdit_->setText(QString::fromStdString(FirstColourLetters(d, lats)));
  compoundWarpSequence_ = CompoundOrder(d, warpEdit_->text().toStdString(), warps);
  compoundWeftSequence_ = CompoundOrder(d, weftEdit_->text().toStdString(), lats);
  // The remembered colour may no longer fit the present design, so it is limited before use.
  resultColour_ = LimitResultColour(d, resultColour_);
  if (design_) BuildResultLayer(*design_, resultColour_, compoundWarpSequence_, compoundWeftSequence_, *resultLayer_);
  // The image box is handed a raw pointer to the member's bitmap, or null when the build left
  // nothing allocated.
  zMulticouche_->SetBitmap(resultLayer_->Allocated() ? resultLayer_.get() : nullptr);
  if (resultLayer_->Allocated()) zMulticouche_->Image().FitToWindow();
  // Show3DView leaves at once without an allocated layer, so the actions are set here as well and
  // not just after the 3D object has been made.
  Update3DActions();
  Show3DView();
}

void TJacquardFrom::Show3DView() {
  if (!resultLayer_ || !resultLayer_->Allocated()) return;
  // The object is made at the first request and then kept. Window, zoom, separation and repeat
  // count are set at that moment; later calls just send the current layer and sequences.
  if (!fabric3D_ && Create3DView) {
    UI().SetBusy(true);
    fabric3D_ = Create3DView();
    if (fabric3D_) {
      fabric3D_->Init(std::uintptr_t(panelRendu3D_->winId()), panelRendu3D_->width(), panelRendu3D_->height());
      fabric3D_->FitZoom(resultLayer_->Width(), resultLayer_->Height());
      // The slider may have been moved before the object existed, when its handler had nothing to
      // act on, so its value is fetched now.
      fabric3D_->SetSeparation(float(separationBar_->value()) / 10.0f);
      fabric3D_->SetRepeatCount(resultLayer_->Width(), resultLayer_->Height());
    }
    UI().SetBusy(false);
    Update3DActions();
  }
  if (fabric3D_)
    SendResultLayerTo3DView(*fabric3D_, *resultLayer_, dm_.Doc(), compoundWarpSequence_, compoundWeftSequence_);
}

// ---------------------------------------------------------------------------
// Printing

void TJacquardFrom::PaintLisagePrint(QPainter& p, QSize page, const std::function<bool()>& newPage) {
  // Paints the lisage row by row in grid units, scaled to the page width. The caller supplies
  // newPage, so the same code serves any paged device. The layout is taken afresh from the
  // document, while the texts and check states come from the grid's model.
  const TFabricDocument& d = dm_.Doc();
  const TLisageGridLayout g = TLisageGridLayout::Of(d);
  TLisageGridModel& model = grid1_->Model();
  // The columns as the grid shows them, the colour labels whole.
  const int extra = grid1_->LabelExtraWidth();
  const int client = grid1_->viewport()->width() - extra;
  // One more entry than there are columns, so a span is measured by subtraction. Widths 60, 20,
  // 100 give lefts 0, 60, 80, 180, and a span over columns 1 and 2 is 180 - 60 = 120 wide.
  std::vector<int> widths(std::size_t(g.ColumnCount())), lefts(std::size_t(g.ColumnCount()) + 1, 0);
  for (int c = 0; c < g.ColumnCount(); ++c) {
    widths[std::size_t(c)] = g.ColumnWidth(c, client) + (c == 0 ? extra : 0);
    lefts[std::size_t(c) + 1] = lefts[std::size_t(c)] + widths[std::size_t(c)];
  }
  const int total = lefts.back();
  // Shrinks a grid that is too wide but never enlarges a narrow one.
  const double scale = total > page.width() ? double(page.width()) / total : 1.0;
  // The page height is turned into grid units, as y is counted in them: a grid 1400 wide on a page
  // of 700 by 1000 has scale 0.5, and 2000 units fit.
  const int pageHeight = int(page.height() / scale);
  p.save();
  p.scale(scale, scale);
  int y = 0;
  QFont font = p.font();
  font.setPixelSize(10);
  p.setFont(font);
  for (int row = 0; row < g.RowCount(); ++row) {
    const int h = g.RowHeight(row);
    // A block starts a new page rather than breaking, when it fits on one.
    const bool blockStart = row % g.BlockRows() == 0;
    int blockHeight = 0;
    if (blockStart)
      for (int r = row; r < row + g.BlockRows(); ++r) blockHeight += g.RowHeight(r);
    // With 1000 units a page and y at 900, a block of 300 moves to a new page. A block of 1200
    // fits on none, so it starts where it is and breaks between rows. The test y > 0 prevents an
    // empty first page.
    if (y > 0 && ((blockStart && blockHeight <= pageHeight && y + blockHeight > pageHeight) || y + h > pageHeight)) {
      // A device that refuses a new page ends the printing; the painter is still restored below.
      if (!newPage()) break;
      y = 0;
    }
    for (int col = 0; col < g.ColumnCount(); ++col) {
      const TLisageSpan span = g.SpanAt(col, row);
      // A merged area is drawn once, from its top left cell; the cells it covers are passed over.
      if (span.Row != row || span.Column != col) continue;
      int spanHeight = 0;
      for (int r = span.Row; r < span.Row + span.RowSpan; ++r) spanHeight += g.RowHeight(r);
      const QRect cell(lefts[std::size_t(col)], y, lefts[std::size_t(col + span.ColumnSpan)] - lefts[std::size_t(col)],
                       span.RowSpan > 1 ? spanHeight : h);
      const QModelIndex index = model.index(row, col);
      const TLisageCell kind = g.Kind(col, row);
      if (kind == TLisageCell::LatLabel && TLisageGridLayout::HasColourBlocks(d)) {
        const int l = g.LatOfRow(row);
        const TColor block = LisageBlockColour(d, g.BlockOfRow(row)), weft = d.WeftColours[std::size_t(l)];
        // The label carries two colours: the block's over the whole cell, then the weft's over the
        // bottom third. The third's height is what remains after the integer division, so a cell
        // 20 high splits into 13 and 7 with no gap.
        p.fillRect(cell, QColor(RedOf(block), GreenOf(block), BlueOf(block)));
        const QRect third(cell.x(), cell.y() + cell.height() * 2 / 3, cell.width(), cell.height() - cell.height() * 2 / 3);
        p.fillRect(third, QColor(RedOf(weft), GreenOf(weft), BlueOf(weft)));
        // The text takes the inverse of the weft colour to stand out from it: (200, 30, 0) gives
        // (55, 225, 255).
        p.setPen(QColor(255 - RedOf(weft), 255 - GreenOf(weft), 255 - BlueOf(weft)));
        p.drawText(third.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
      } else if (kind == TLisageCell::Weave) {
        const TLisageCellRef c = g.WeaveCell(col, row);
        const auto& weave = CellWeave(d, c);
        if (WeaveInUse(weave)) {
          p.setPen(Qt::black);
          p.drawText(cell.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                     QString::fromStdString(d.JacquardCellWeaveNames[std::size_t(c.Colour)][std::size_t(c.Warp)][std::size_t(c.Lat)]));
          JlPaintPrintedWeave(p, cell, *weave, span.RowSpan > 1 ? g.Lats() : 1);
        }
      } else if (kind == TLisageCell::WarpCheck || kind == TLisageCell::LatUseCheck) {
        // Check boxes are drawn by hand as a 10 by 10 square with a cross, from the state the
        // model reports.
        const QRect box(cell.center().x() - 5, cell.center().y() - 5, 10, 10);
        p.setPen(Qt::black);
        p.drawRect(box);
        if (index.data(Qt::CheckStateRole).toInt() == Qt::Checked) {
          p.drawLine(box.topLeft(), box.bottomRight());
          p.drawLine(box.topRight(), box.bottomLeft());
        }
      } else {
        const QString text = index.data().toString();
        if (!text.isEmpty()) {
          p.setPen(Qt::black);
          p.drawText(cell, Qt::AlignCenter, text);
        }
      }
      // Printing frames every cell.
      p.setPen(QPen(Qt::black, 0));
      p.drawRect(cell);
    }
    y += h;
  }
  p.restore();
}

void TJacquardFrom::PrintLisage(QPagedPaintDevice& device) {
  if (!grid1_) return;
  QPainter p(&device);
  // The painter stays inactive when the device cannot be opened, for instance a file that cannot
  // be written; nothing is printed then.
  if (!p.isActive()) return;
  const QRect page = p.viewport();
  // The painter stays open on the device across page changes, as newPage requires.
  PaintLisagePrint(p, page.size(), [&device] { return device.newPage(); });
}

// The dialog asks for the pages through paintRequested, possibly several times, and each request
// runs the whole print again on the printer it hands over.
void TJacquardFrom::PreviewLisagePrint(QPrinter& printer) {
  if (!grid1_) return;
  QPalette pal = grid1_->palette();
  pal.setColor(QPalette::Base, Qt::white);
  grid1_->setPalette(pal);
  QPrintPreviewDialog preview(&printer, this);
  connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* target) { PrintLisage(*target); });
  preview.exec();
  // Runs once the modal dialog has closed. The base colour is set to this fixed grey, not to the
  // one the grid had before.
  pal.setColor(QPalette::Base, QColor(0xF4, 0xF4, 0xF4));
  grid1_->setPalette(pal);
}
