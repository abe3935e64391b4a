/*
 * Paints the colour widgets, turns mouse gestures into calls on TColourBoxCommands and connects
 * the colour actions of the main window. A press arms a drag, and a move past a threshold starts
 * it with a text payload that the drop handlers parse back into a slot or library number.
 * TColorBox owns the commands object, while the atlas list borrows a pointer to it. The box must
 * therefore be attached before the list and detached after it. The background menu works apart
 * from this: it writes its choice to the data module and asks the observers for a new simulation.
 */
#include "colourtools/ui/ColorBox.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QDrag>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolButton>

#include "colourtools/ui/CPickerF.h"
#include "document/DM.h"
#include "document/formats/RasterParts.h"
#include "imaging/ZDataBitMap.h"
#include "imaging/zview/ui/ZCursors.h"
#include "jacquard/DesignStrips.h"
#include "platform/UserInterface.h"
#include "settings/SettingsFile.h"
#include "frame/ActionGuard.h"
#include "frame/FormTranslator.h"
#include "frame/ui/IconStore.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainWindow.h"
#include "frame/ui/Ribbon.h"

namespace {

constexpr int ColourDragCursorId = 999;

// Goes channel by channel, because QColor reads a plain integer in its own ARGB order.
QColor ColourBoxQColor(TColor c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

QColor ColourBoxShadow() { return QApplication::palette().color(QPalette::Dark); }

QString ColourBoxText(const char* key, const char* formText) {
  return QString::fromStdString(FormText("MainForm", key, formText));
}

// "slot:N" or "library:N" of our drags; nothing for any other source.
std::optional<std::pair<bool, int>> ColourBoxDragSource(const QMimeData* mime) {
  // "library:7" gives {true, 7} and "slot:3" gives {false, 3}. An unknown prefix, or text after
  // the colon that is no integer, gives nothing. The number is passed on as read, without a range
  // check.
  if (!mime || !mime->hasFormat(ColourDragMimeType)) return std::nullopt;
  const QString text = QString::fromLatin1(mime->data(ColourDragMimeType));
  const bool library = text.startsWith("library:");
  if (!library && !text.startsWith("slot:")) return std::nullopt;
  bool ok = false;
  const int value = text.section(':', 1).toInt(&ok);
  if (!ok) return std::nullopt;
  return std::make_pair(library, value);
}

// A press starts a drag once the pointer has left a square of threshold pixels around it.
bool ColourBoxPastThreshold(QPoint from, QPoint to, int threshold) {
  // Either axis is enough. With a threshold of 3, a move from (10,10) to (12,12) stays a click,
  // while (13,10) starts the drag.
  return std::abs(to.x() - from.x()) >= threshold || std::abs(to.y() - from.y()) >= threshold;
}

// Blocks in exec until the drop or the cancel, with events still running meanwhile, so callers
// must clear their press state first. The drag owns the mime data, and Qt disposes of the drag
// object itself.
void ColourBoxRunDrag(QWidget* source, const QString& payload, TColor colour) {
  auto* drag = new QDrag(source);
  auto* mime = new QMimeData;
  mime->setData(ColourDragMimeType, payload.toLatin1());
  drag->setMimeData(mime);
  const QPixmap picture = MakeColourDragCursor(colour);
  drag->setPixmap(picture);
  // The hot spot matches the arrow's tip, which MakeColourDragCursor draws at (0,0).
  drag->setHotSpot(QPoint(0, 0));
  drag->exec(Qt::CopyAction);
}

}  // namespace

QPixmap MakeColourDragCursor(TColor colour) {
  QPixmap picture(32, 32);
  // A new pixmap holds undefined pixels, so it is cleared before the arrow and the swatch go on.
  picture.fill(Qt::transparent);
  {
    // The painter lives in its own block so that it has finished with the pixmap before the cursor
    // copies it.
    QPainter p(&picture);
    // An arrow with the colour as a swatch below it.
    p.setRenderHint(QPainter::Antialiasing, false);
    const QPoint arrow[] = {{0, 0}, {0, 12}, {3, 9}, {6, 14}, {8, 13}, {5, 8}, {9, 8}};
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawPolygon(arrow, 7);
    p.setPen(Qt::black);
    p.setBrush(ColourBoxQColor(colour));
    p.drawRect(10, 14, 20, 16);
  }
  InstallScreenCursor(ColourDragCursorId, QCursor(picture, 0, 0));
  return picture;
}

// Right and Bottom belong to the cell. With Left 0 and Right 17 the fill covers columns 0 to 16
// and the white line takes 17. The shadow lines come last, so they win the top right and bottom
// left corners.
void DrawSunkenColourCell(QPainter& p, const TColourCellRect& r, TColor colour) {
  p.setPen(QPen(Qt::white, 1));
  p.drawLine(r.Right, r.Top, r.Right, r.Bottom);
  p.drawLine(r.Right, r.Bottom, r.Left, r.Bottom);
  p.fillRect(QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1)), ColourBoxQColor(colour));
  p.setPen(QPen(ColourBoxShadow(), 1));
  p.drawLine(r.Left, r.Bottom, r.Left, r.Top);
  p.drawLine(r.Left, r.Top, r.Right, r.Top);
}

void DrawColourCell(QPainter& p, const TColourCellRect& r, const TColourCellLook& look, const QPixmap& lockPicture) {
  // The marks and the letter use the inverted colour, to stand out from the cell's own.
  const QColor inverse = ColourBoxQColor(InvertedColour(look.Colour));
  DrawSunkenColourCell(p, r, look.Colour);
  if (look.Locked) {
    // Centres the 16 pixel picture, then moves it 12 right and 1 up. With Left 0 and Right 40 it
    // starts at 12 + 24 / 2 = 24. With Top 0 and Bottom 16 it starts at -1 and so covers the top
    // edge.
    p.drawPixmap(r.Left + 12 + (r.Right - r.Left - 16) / 2, r.Top + (r.Bottom - r.Top - 16) / 2 - 1, lockPicture);
    // The edge again over the picture, as the cell is drawn in that order.
    p.setPen(QPen(ColourBoxShadow(), 1));
    p.drawLine(r.Left, r.Bottom, r.Left, r.Top);
    p.drawLine(r.Left, r.Top, r.Right, r.Top);
  }
  // The current square and the used dot are drawn with the shadow pen round
  // them: the current slot shows as a framed square.
  p.setPen(QPen(ColourBoxShadow(), 1));
  p.setBrush(inverse);
  if (look.Current) p.drawRect(QRect(r.Left + 2, r.Top + 2, 7, 7));
  if (look.Used) p.drawEllipse(QRect(r.Right - 6, r.Bottom - 6, 3, 3));
  p.setBrush(Qt::NoBrush);
  QFont f = p.font();
  // Set for both cases, because one painter draws all the cells and its font would otherwise carry
  // the underline over to the next one.
  f.setUnderline(look.Virtual);
  p.setFont(f);
  p.setPen(inverse);
  const QString letter = QString::fromStdString(look.Letter);
  // Measures with the font just set, so that the centring below fits the letter as drawn. An empty
  // letter has no width and draws nothing.
  const QFontMetrics m(f);
  const int x = r.Left + (r.Right - r.Left - m.horizontalAdvance(letter)) / 2;
  const int y = r.Top + (r.Bottom - r.Top - m.height()) / 2;
  p.drawText(QRect(x, y, m.horizontalAdvance(letter) + 1, m.height()), Qt::AlignLeft | Qt::AlignTop, letter);
}

// --- The colour box ------------------------------------------------------

TColorBox::TColorBox(QWidget* parent) : QWidget(parent) {
  setObjectName("ColorBox");
  // Sixteen columns of at least 18 pixels make 288.
  setMinimumSize(16 * 18, 34);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Without tracking, moves arrive only while a button is down, and Hover would not follow the
  // free pointer.
  setMouseTracking(true);
  setAcceptDrops(true);
  // The right button edits a colour: the tool bar's menu must not take the click.
  setContextMenuPolicy(Qt::PreventContextMenu);
  // The painter of paintEvent starts with the widget's font, so this size is the one
  // DrawColourCell uses for the letters.
  QFont f = font();
  f.setPixelSize(10);
  setFont(f);
  lockPicture_ = GlyphIcon("colour-lock").pixmap(16, 16);
}

// Keeps a pointer to dm, which must stay alive until Detach. A second call replaces the commands
// object, so pointers taken from Commands() before it must be fetched again.
void TColorBox::Attach(TDM& dm) {
  dm_ = &dm;
  commands_ = std::make_unique<TColourBoxCommands>(dm);
  update();
}

// Destroys the commands, so whoever borrowed them must have let go before. dm_ and commands_ are
// set and cleared together; StartDrag relies on that.
void TColorBox::Detach() {
  dm_ = nullptr;
  commands_.reset();
  update();
}

// Builds the geometry from the current size on each call, as paintEvent does, so clicks and
// painting agree after a resize. A position outside the cells gives nothing.
std::optional<TColourBoxCell> TColorBox::CellAt(QPoint pos) const {
  return TColourBoxGeometry(width(), height()).CellAt(pos.x(), pos.y());
}

void TColorBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(ColourBoxShadow());
  // drawRect's outline reaches one pixel beyond the rectangle's size, so it is shrunk by one to
  // keep the right and bottom edges inside the widget.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  if (!dm_ || !ColourBoxShowsCells(dm_->Doc())) return;
  // Without a colourway the tool bar keeps its translated start caption.
  if (SetToolbarCaption) SetToolbarCaption(ColourwayToolbarCaption(dm_->Doc()));
  const TColourBoxGeometry g(width(), height());
  for (bool weft : {false, true})
    for (int i = 0; i < 16; ++i) {
      const TColourBoxCell cell{i, weft};
      // The look is fetched from the data module at each paint and nothing is cached here, so
      // update() is enough to show a change.
      DrawColourCell(p, g.CellRect(cell), ColourCellLook(*dm_, cell), lockPicture_);
    }
}

void TColorBox::mousePressEvent(QMouseEvent* e) {
  // Cleared first, so that a press outside the cells, or one that Press turns down, cannot leave
  // an old drag start behind.
  pressPos_.reset();
  const auto cell = CellAt(e->position().toPoint());
  if (!commands_ || !cell) return;
  const bool ctrl = e->modifiers() & Qt::ControlModifier;
  // The drag is armed only when Press returns true.
  if (commands_->Press(*cell, e->button() == Qt::LeftButton, ctrl)) pressPos_ = e->position().toPoint();
}

void TColorBox::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  if (pressPos_ && (e->buttons() & Qt::LeftButton) && ColourBoxPastThreshold(*pressPos_, pos, 3)) {
    // Cleared before the drag, since StartDrag does not return until the drag is over and a later
    // move must not start it again.
    pressPos_.reset();
    StartDrag();
    return;
  }
  if (commands_)
    if (const auto cell = CellAt(pos)) commands_->Hover(*cell);
}

// Takes the slot from the data module and not from the pointer, which has moved since the press
// and may be over another cell.
void TColorBox::StartDrag() {
  if (!dm_) return;
  const int slot = dm_->DraggedColourSlot;
  ColourBoxRunDrag(this, QString("slot:%1").arg(slot), commands_->SlotColour(slot));
}

// Acts on the cell under the pointer at release, which need not be the one pressed. The left
// button clicks it, and any other button opens the picker.
void TColorBox::mouseReleaseEvent(QMouseEvent* e) {
  pressPos_.reset();
  const auto cell = CellAt(e->position().toPoint());
  if (!commands_ || !cell) return;
  const bool ctrl = e->modifiers() & Qt::ControlModifier;
  if (e->button() == Qt::LeftButton) {
    RunGuarded([&] { commands_->Click(*cell, ctrl); });
  } else {
    RunGuarded([&] { commands_->EditInPicker(*cell); });
  }
}

void TColorBox::leaveEvent(QEvent*) {
  if (commands_) commands_->Leave();
}

// Accepts anywhere on the box, without asking for a cell. Qt sends no move or drop events to a
// widget that refused the enter event, so the test for a cell waits until dragMoveEvent.
void TColorBox::dragEnterEvent(QDragEnterEvent* e) {
  if (commands_ && ColourBoxDragSource(e->mimeData())) e->acceptProposedAction();
  else e->ignore();
}

void TColorBox::dragMoveEvent(QDragMoveEvent* e) {
  if (commands_ && ColourBoxDragSource(e->mimeData()) && CellAt(e->position().toPoint())) e->acceptProposedAction();
  else e->ignore();
}

// Checks commands, payload and cell again before acting. The flag in the payload then decides
// between a library colour and a slot.
void TColorBox::dropEvent(QDropEvent* e) {
  const auto source = ColourBoxDragSource(e->mimeData());
  const auto cell = CellAt(e->position().toPoint());
  if (!commands_ || !source || !cell) {
    e->ignore();
    return;
  }
  e->acceptProposedAction();
  RunGuarded([&] {
    if (source->first) commands_->DropLibraryColour(*cell, source->second);
    else commands_->DropSlot(*cell, source->second);
  });
}

// --- The selected colours --------------------------------------------------

TSelectedPaintbox::TSelectedPaintbox(QWidget* parent) : QWidget(parent) {
  setObjectName("SelectedPaintbox");
  setFixedSize(24, 34);
}

void TSelectedPaintbox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!dm_ || !ColourBoxShowsCells(dm_->Doc())) return;
  const auto& d = dm_->Doc();
  // Clamped because the value indexes the colour array: -1 becomes slot 0, and a value past the
  // end becomes the last slot.
  const auto warp = std::size_t(std::clamp(dm_->CurrentWarpColour, 0, MaxColourSlots - 1));
  const auto weft = std::size_t(std::clamp(dm_->CurrentWeftColour, 0, MaxColourSlots - 1));
  DrawSunkenColourCell(p, TColourBoxGeometry::SelectedRect(width(), height(), false), d.WarpColours[warp]);
  DrawSunkenColourCell(p, TColourBoxGeometry::SelectedRect(width(), height(), true), d.WeftColours[weft]);
  // The colour box frames its own client rectangle on this box too: the
  // frame's top, left and bottom edges close the two swatches.
  if (QWidget* strip = parentWidget())
    if (auto* box = strip->findChild<TColorBox*>("ColorBox", Qt::FindDirectChildrenOnly)) {
      p.setPen(ColourBoxShadow());
      p.setBrush(Qt::NoBrush);
      // Uses the other box's size, at least 288 wide against 24 here, so the right edge falls
      // outside this widget and is clipped away.
      p.drawRect(QRect(0, 0, box->width(), box->height()).adjusted(0, 0, -1, -1));
    }
}

// --- The atlas's list --------------------------------------------------------

namespace {

// The list is also the delegate's parent, so the reference stays valid for as long as the delegate
// is used.
class TColorListDelegate : public QStyledItemDelegate {
public:
  explicit TColorListDelegate(TColorListBox& list) : QStyledItemDelegate(&list), list_(list) {}
  // Replaces the standard painting altogether. Selection shows as a red name instead of a
  // highlighted background.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QRect r = option.rect;
    p->save();
    p->fillRect(r, QApplication::palette().color(QPalette::Window));
    p->setPen((option.state & QStyle::State_Selected) ? Qt::red : Qt::blue);
    p->drawText(QRect(r.left() + 2, r.top() + 2, r.width() - 4, 14), Qt::AlignLeft | Qt::AlignTop,
                index.data().toString());
    // The row number doubles as the library index. Without commands, as after detaching, the name
    // is drawn without its swatch.
    if (index.row() < list_.count() && list_.Commands()) {
      p->setPen(Qt::black);
      p->setBrush(ColourBoxQColor(list_.Commands()->LibraryColour(index.row())));
      p->drawRect(QRect(QPoint(r.left() + 2, r.top() + 16), QPoint(r.right() - 4, r.bottom() - 2)));
    }
    p->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {100, 50}; }

private:
  TColorListBox& list_;
};

}  // namespace

TColorListBox::TColorListBox(QWidget* parent) : QListWidget(parent) {
  setObjectName("ColorListBox");
  setItemDelegate(new TColorListDelegate(*this));
  setUniformItemSizes(true);
  // The view's own item drag stays off, because mouseMoveEvent starts a drag with this module's
  // payload.
  setDragEnabled(false);
  setAcceptDrops(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // Whole-item scrolling lets ShowItemAtTop line an item up exactly with the upper edge.
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
}

// An index outside the list, such as -1 or any index into an empty list, is ignored. An item near
// the end may stay lower down, since the list cannot scroll past its last row.
void TColorListBox::ShowItemAtTop(int index) {
  if (index < 0 || index >= count()) return;
  setCurrentRow(index);
  scrollToItem(item(index), QAbstractItemView::PositionAtTop);
}

void TColorListBox::mousePressEvent(QMouseEvent* e) {
  // The base class goes first, so that the pressed row is already current when mouseMoveEvent
  // reads currentRow().
  QListWidget::mousePressEvent(e);
  pressPos_ = e->position().toPoint();
}

// While a press is pending, moves below the threshold of 10 are swallowed. The base class would
// otherwise let the selection follow the pointer, and the drag would take another row.
void TColorListBox::mouseMoveEvent(QMouseEvent* e) {
  if (pressPos_ && e->buttons() != Qt::NoButton && ColourBoxPastThreshold(*pressPos_, e->position().toPoint(), 10)) {
    pressPos_.reset();
    if (!commands_) return;
    const int index = currentRow();
    // StartLibraryDrag may return no colour, and then no drag starts.
    if (const auto colour = commands_->StartLibraryDrag(index))
      ColourBoxRunDrag(this, QString("library:%1").arg(index), *colour);
    return;
  }
  if (!pressPos_) QListWidget::mouseMoveEvent(e);
}

void TColorListBox::mouseReleaseEvent(QMouseEvent* e) {
  pressPos_.reset();
  QListWidget::mouseReleaseEvent(e);
}

// Only its own drags are welcome over the list, and they drop nowhere there.
namespace {
// Takes a QDragMoveEvent so that it serves both handlers: Qt derives the enter event from it. Slot
// drags carry a false flag and are refused.
void ColourListAcceptOwnDrags(QDragMoveEvent* e) {
  const auto source = ColourBoxDragSource(e->mimeData());
  if (source && source->first) e->acceptProposedAction();
  else e->ignore();
}
}  // namespace
void TColorListBox::dragEnterEvent(QDragEnterEvent* e) { ColourListAcceptOwnDrags(e); }
void TColorListBox::dragMoveEvent(QDragMoveEvent* e) { ColourListAcceptOwnDrags(e); }
void TColorListBox::dropEvent(QDropEvent* e) { e->ignore(); }

// --- The simulation background -----------------------------------------------

namespace {

// The selector's 40 colours, as R, G, B.
constexpr std::uint32_t BackgroundSelectorColours[40] = {
    0x000000, 0x993300, 0x333300, 0x003300, 0x003366, 0x000080, 0x333399, 0x333333, 0x800000, 0xFF6600,
    0x808000, 0x008000, 0x008080, 0x0000FF, 0x666699, 0x808080, 0xFF0000, 0xFF9900, 0x99CC00, 0x339966,
    0x33CCCC, 0x3366FF, 0x800080, 0x969696, 0xFF00FF, 0xFFCC00, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x00CCFF,
    0x993366, 0xC0C0C0, 0xFF99CC, 0xFFCC99, 0xFFFF99, 0xCCFFCC, 0xCCFFFF, 0x99CCFF, 0xCC99FF, 0xFFFFFF};

// i must lie in 0 to 39. The casts keep the low eight bits: 0xFF6600 shifted by 8 is 0xFF66, which
// leaves 0x66 for green.
TColor BackgroundSelectorColour(int i) {
  const std::uint32_t rgb = BackgroundSelectorColours[i];
  return RGBColor(std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb));
}

QIcon BackgroundSwatch(QColor colour) {
  QPixmap swatch(16, 16);
  swatch.fill(colour);
  return QIcon(swatch);
}

}  // namespace

// Select goes by position, so the order of the add calls is fixed: 0 is "Automatic", 1 to 40 the
// colours, 41 the dialog, 42 the disabled line, 43 "Transparent" and 44 "Opaque". The button is
// the parent and deletes this object with itself.
TBackgroundSelector::TBackgroundSelector(QToolButton& button, TDM& dm) : QObject(&button), button_(button), dm_(dm) {
  menu_ = new QMenu(&button);
  menu_->setObjectName("AdvColorSelector1Menu");
  auto add = [this](const QString& text, const QIcon& icon) {
    QAction* a = menu_->addAction(icon, text);
    // The action is already in the menu here, so the count less one is its own position.
    const int entry = int(menu_->actions().size()) - 1;
    a->setData(entry);
    connect(a, &QAction::triggered, this, [this, entry] { RunGuarded([&] { Select(entry); }); });
    return a;
  };
  add("Automatic", QIcon());
  for (int i = 0; i < 40; ++i) add(QString(), BackgroundSwatch(ColourBoxQColor(BackgroundSelectorColour(i))));
  add("More Colors...", QIcon());
  add("________", QIcon())->setEnabled(false);
  add("Transparent", QIcon())->setCheckable(true);
  QAction* opaque = add("Opaque", QIcon());
  opaque->setCheckable(true);
  // "Opaque" is marked at start.
  opaque->setChecked(true);
  button_.setMenu(menu_);
  button_.setPopupMode(QToolButton::InstantPopup);
  // A public hook that can be replaced. Select treats an empty function or an empty result as a
  // cancel and keeps the colour.
  AskColour = [this](TColor current) -> std::optional<TColor> {
    const QColor c = QColorDialog::getColor(ColourBoxQColor(current), button_.window());
    if (!c.isValid()) return std::nullopt;
    return RGBColor(std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue()));
  };
  ShowSelected();
}

void TBackgroundSelector::Select(int entry) {
  const auto entries = menu_->actions();
  if (entry >= 1 && entry <= 40) selected_ = BackgroundSelectorColour(entry - 1);
  else if (entry == 0) selected_ = 0xFFFFFF;
  else if (entry == 41) {
    if (AskColour)
      if (const auto c = AskColour(selected_)) selected_ = *c;
  } else if (entry == 43 || entry == 44) {
    dm_.SemiTransparentBackground = entry == 43;
    // A click has already flipped the clicked entry's mark, even when it was the marked one.
    // Setting both keeps exactly one of the two marked.
    entries[43]->setChecked(entry == 43);
    entries[44]->setChecked(entry == 44);
  }
  // Picking the colour already in force neither marks the document as modified nor asks for a new
  // simulation.
  if (dm_.FabricOptions.SimulationBackgroundColour != selected_) {
    dm_.FabricOptions.SimulationBackgroundColour = selected_;
    dm_.SetModified(true);
    dm_.NotifyObservers([](IFabricObserver& o) { o.RerunSimulation(); });
  }
  ShowSelected();
}

void TBackgroundSelector::ShowSelected() {
  QPixmap swatch(24, 24);
  swatch.fill(ColourBoxQColor(selected_));
  button_.setIcon(QIcon(swatch));
}

// --- The commands --------------------------------------------------------------

namespace {

// A null library still gets an empty row, so that row numbers keep in step with ColourLibraries.
void FillColourList(TColorListBox& list, const TDM& dm) {
  list.clear();
  for (const auto& c : dm.ColourLibraries) list.addItem(QString::fromStdString(c ? c->Name : std::string()));
}

}  // namespace

// Does nothing, the actions included, unless all three widgets are found. form and dm are captured
// by reference and must outlive the handlers.
void AttachColourBoxCommands(TMainWindow& form, TDM& dm) {
  auto* box = form.findChild<TColorBox*>("ColorBox");
  auto* selected = form.findChild<TSelectedPaintbox*>("SelectedPaintbox");
  auto* list = form.findChild<TColorListBox*>("ColorListBox");
  if (!box || !selected || !list) return;
  // Must come before Commands() is read, as Attach creates the object.
  box->Attach(dm);
  selected->Attach(&dm);
  TColourBoxCommands& commands = *box->Commands();
  list->Attach(&commands);
  commands.Picker = [&form](TLabBytes& lab) { return EditLabColour(lab, &form); };
  commands.IgnoreYarnsFor2D = [&form] {
    // Reads the settings file at each call, so a changed setting counts at once.
    return TSettingsFile(form.Folders().SettingsFileName(), form.Folders()).TrueFalse(SettingKey::YarnsIgnoreFor2D);
  };
  FillColourList(*list, dm);

  TMainActions& A = form.Actions();
  A.Attach("ActOpenPalette", [&form, &dm, &commands, list](QAction*) {
    TFileDialogRequest request;
    request.Title = FormText("MainActions", "ActOpenPalette.Hint", "Ouvrir une palette de couleurs");
    request.Filter = "CIELab Color File|*.clr";
    request.DefaultExt = "clr";
    const auto file = UI().AskFileName(request);
    if (!file) return;
    // Refilled only after a successful opening; otherwise the old names stay.
    if (commands.OpenColourAtlas(*file, form.Folders())) FillColourList(*list, dm);
  });
  A.Attach("ActfindColor", [&form, list](QAction*) {
    std::string text;
    if (!UI().InputQuery(FormText("MainForm", "IDS_145", "Recherche de coloris"), FormText("MainForm", "IDS_154", "Nom :"),
                         text))
      return;
    std::vector<std::string> items;
    // Copied in row order, so that the index found is also the row to show.
    for (int i = 0; i < list->count(); ++i) items.push_back(list->item(i)->text().toStdString());
    const int found = FindListItemContaining(items, text);
    if (found >= 0) list->ShowItemAtTop(found);
    else UI().ShowMessage(ColourBoxText("IDS_155", "Pas de nom de coloris ressemblant !").toStdString());
  });

  // Colour usage of the point paper.
  const std::pair<const char*, bool> usage[] = {{"ActShowColorUsedInWarp", false}, {"ActShowColorUsedInWeft", true}};
  for (const auto& [name, weft] : usage) {
    A.Attach(name, [&dm](QAction*) { dm.NotifyObservers([](IFabricObserver& o) { o.JacquardLayoutViews(); }); });
    // The binding is captured through a copy, since a structured binding cannot be captured
    // directly before C++20.
    A.AttachUpdate(name, [&dm, weft = weft](QAction* a) {
      const auto& map = weft ? dm.Doc().WeftColourUsageMap : dm.Doc().WarpColourUsageMap;
      const bool enabled = RasterHoldsData(map.get());
      a->setEnabled(enabled);
      // Without a usage map the mark is taken off too, or the disabled action would stay checked.
      if (!enabled) a->setChecked(false);
    });
  }
  A.Attach("ActAnalyseColors", [&dm](QAction*) {
    // The maps are built first, because the pattern views are redrawn right after.
    BuildColourUsageMaps(dm);
    dm.NotifyObservers([](IFabricObserver& o) {
      o.DrawWarpPatternView();
      o.DrawWeftPatternView();
    });
  });
  A.AttachUpdate("ActAnalyseColors", [&dm](QAction* a) {
    const auto& design = dm.Doc().DesignImage;
    // The data test stands first because the pixel format is read through the same pointer.
    a->setEnabled(RasterHoldsData(design.get()) && design->PixelFormat() == pf8bit);
  });

  if (auto* button = qobject_cast<QToolButton*>(form.Ribbon()->Control("AdvColorSelector1"))) {
    auto* selector = new TBackgroundSelector(*button, dm);
    selector->setObjectName("AdvColorSelector1Selector");
  }
}

// The list goes first, since it borrows the commands that the box destroys in Detach. A widget
// that is not found is passed over.
void DetachColourBoxCommands(TMainWindow& form) {
  if (auto* list = form.findChild<TColorListBox*>("ColorListBox")) list->Attach(nullptr);
  if (auto* selected = form.findChild<TSelectedPaintbox*>("SelectedPaintbox")) selected->Attach(nullptr);
  if (auto* box = form.findChild<TColorBox*>("ColorBox")) box->Detach();
}
