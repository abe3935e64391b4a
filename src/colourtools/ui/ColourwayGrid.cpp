/*
 * Shows one side of the colourways, warp or weft, as an editable table with one row per colourway,
 * the name in column 0 and the colour slots from column 1. The table model reads and writes the
 * shared TColourwayModel and keeps only the row and column counts itself, so Refresh has to follow
 * a change in the document. The delegate paints the cells and carries an editor's text back
 * through SetSlotText, while the grid handles keys, drags, drops and moved row headers. After an
 * edit the Edited callback queues the Changed signal, which lets the editor close before anyone
 * refreshes the rows.
 */
#include "colourtools/ui/ColourwayGrid.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragMoveEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyleOptionHeader>
#include <algorithm>

#include "document/DM.h"
#include "frame/ActionGuard.h"
#include "colourtools/ui/ColorBox.h"
#include "frame/ui/QtText.h"
#include "frame/ui/YarnExplorer.h"

namespace {

using enum TColourwaySide;

QColor QtColour(TColor c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

// The in-place list editors are this high when they drop down.
constexpr int InPlaceListHeight = 400;

// Slot 0 of colourway 2 on the warp side becomes "warp:2:0". DraggedSlot reads this form back, so
// the two have to change together.
QString SlotMimeText(TColourwaySide side, int c, int s) {
  return QString("%1:%2:%3").arg(side == Warp ? "warp" : "weft").arg(c).arg(s);
}

struct TDraggedSlot {
  TColourwaySide Side;
  int Colourway, Slot;
};
// Gives nothing unless the text has exactly three parts, a known side and two whole numbers. Only
// the form is checked here, not whether such a slot exists.
std::optional<TDraggedSlot> DraggedSlot(const QMimeData* mime) {
  if (!mime || !mime->hasFormat(ColourwaySlotMimeType)) return std::nullopt;
  const QStringList parts = QString::fromLatin1(mime->data(ColourwaySlotMimeType)).split(':');
  if (parts.size() != 3 || (parts[0] != "warp" && parts[0] != "weft")) return std::nullopt;
  bool okC = false, okS = false;
  const int c = parts[1].toInt(&okC), s = parts[2].toInt(&okS);
  if (!okC || !okS) return std::nullopt;
  return TDraggedSlot{parts[0] == "warp" ? Warp : Weft, c, s};
}

// "library:N" of the colour atlas; the colour box's own slot drags don't drop here.
std::optional<int> DraggedLibraryColour(const QMimeData* mime) {
  if (!mime || !mime->hasFormat(ColourDragMimeType)) return std::nullopt;
  const QString text = QString::fromLatin1(mime->data(ColourDragMimeType));
  if (!text.startsWith("library:")) return std::nullopt;
  bool ok = false;
  // Skips the eight characters of "library:", so "library:12" gives 12, while a missing or
  // non-numeric index gives nothing.
  const int index = text.mid(8).toInt(&ok);
  return ok ? std::optional<int>(index) : std::nullopt;
}

// The yarn list of the "Color ComboBox" style: each yarn with its preview.
class TYarnListDelegate : public QStyledItemDelegate {
public:
  TYarnListDelegate(const TColourwayModel& model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem o(option);
    initStyleOption(&o, index);
    const QImage thumb = Thumbnail(index.data().toString());
    // The picture is a square with a one-pixel margin: in a row 20 pixels high it is 18 wide and
    // the text starts at 24. The text keeps that indent when a yarn has no picture.
    const int side = o.rect.height() - 2;
    p->save();
    if (o.state & QStyle::State_Selected) p->fillRect(o.rect, o.palette.highlight());
    if (!thumb.isNull()) p->drawImage(QRect(o.rect.left() + 1, o.rect.top() + 1, side, side), thumb);
    p->setPen(o.state & QStyle::State_Selected ? o.palette.highlightedText().color() : o.palette.text().color());
    p->drawText(o.rect.adjusted(side + 6, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, o.text);
    p->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    // The extra 24 pixels are the picture and its gap at the minimum height of 20, matching the
    // indent used in paint.
    return {s.width() + 24, std::max(s.height(), 20)};
  }

private:
  QImage Thumbnail(const QString& name) const {
    // A yarn without a file or picture is cached as a null image too, so the search on disk runs
    // once per name and not at each repaint. The cache goes with the delegate, which belongs to
    // the drop-down list.
    if (auto it = cache_.find(name); it != cache_.end()) return *it;
    const auto path = model_.FindYarnFilePath(name.toStdString());
    QImage image = path ? YarnThumbnail(Q(*path)) : QImage();
    cache_.insert(name, image);
    return image;
  }
  const TColourwayModel& model_;
  mutable QHash<QString, QImage> cache_;
};

}  // namespace

// ---- table model ----

TColourwayTableModel::TColourwayTableModel(TColourwayModel& model, TColourwaySide side, QObject* parent)
    : QAbstractTableModel(parent), model_(model), side_(side) {
  // Views rely on the counts staying the same between reset signals, so they are kept here and
  // change only in Refresh, even if the document has already moved on.
  rows_ = model_.Count();
  columns_ = model_.SlotCount(side_) + 1;
}

// Guards the slot calls into the document: the name column, an invalid index and a slot the
// document does not have all give false.
bool TColourwayTableModel::IsSlot(const QModelIndex& index) const {
  return index.isValid() && index.column() >= 1 && model_.ValidSlot(side_, index.row(), SlotOfColumn(index.column()));
}

// A table has no child rows, so a valid parent must report none; the same holds for the columns.
int TColourwayTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }
int TColourwayTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_; }

QVariant TColourwayTableModel::data(const QModelIndex& index, int role) const {
  // The row is checked against the document and not against rows_, which may lag behind it until
  // the next Refresh.
  if (!index.isValid() || !model_.ValidColourway(index.row())) return {};
  const int c = index.row();
  if (index.column() == 0) {
    if (role == Qt::DisplayRole || role == Qt::EditRole) return Q(model_.Name(side_, c));
    return {};
  }
  if (!IsSlot(index)) return {};
  const int s = SlotOfColumn(index.column());
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return Q(model_.DisplayText(side_, c, s));
    case Qt::BackgroundRole: return QtColour(model_.DisplayColour(side_, c, s));
    case IsVirtualRole: return model_.IsVirtual(side_, c, s);
    case Qt::ToolTipRole: return Q(model_.YarnText(side_, c, s));
    default: return {};
  }
}

QVariant TColourwayTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) return section + 1;
  if (section == 0) return Q(ColourwayEditorText("HeaderName", "Variante :"));
  const int s = SlotOfColumn(section);
  const auto& letters = model_.Dm().Doc().ColourLetters;
  // A slot without a letter of its own falls back to its number counted from 1, so slot 2 is
  // headed by the side's prefix and "3".
  const std::string letter = s < int(letters.size()) && !letters[std::size_t(s)].empty() ? letters[std::size_t(s)]
                                                                                          : std::to_string(s + 1);
  return Q((side_ == Warp ? ColourwayEditorText("HeaderWarp", "Fil ") : ColourwayEditorText("HeaderWeft", "Duite ")) +
           letter);
}

Qt::ItemFlags TColourwayTableModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
  // Names can be edited but neither dragged nor dropped on; that is kept for the slots.
  if (index.column() >= 1) f |= Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
  return f;
}

bool TColourwayTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !index.isValid()) return false;
  if (index.column() == 0) {
    // Leaving the editor with the name unchanged writes nothing and reports no edit, so no Changed
    // signal follows.
    if (value.toString() == Q(model_.Name(side_, index.row()))) return false;
    model_.SetName(side_, index.row(), value.toString().toStdString());
    if (Edited) Edited();
    return true;
  }
  // Reached by writers other than the cell delegate. The delegate calls SetSlotText itself for
  // slots, because setData has no room for the throughCombo flag.
  return SetSlotText(index, value.toString(), false);
}

bool TColourwayTableModel::SetSlotText(const QModelIndex& index, const QString& text, bool throughCombo) {
  if (!IsSlot(index)) return false;
  // Stays false if the guarded call does not get as far as a result, so the caller sees the edit
  // as not done.
  bool done = false;
  RunGuarded([&] { done = model_.EditSlot(side_, index.row(), SlotOfColumn(index.column()), text.toStdString(), throughCombo); });
  // Refused edits may empty a slot too; the cell shows the document either way.
  if (Edited) Edited();
  return done;
}

void TColourwayTableModel::Refresh() {
  const int rows = model_.Count(), columns = model_.SlotCount(side_) + 1;
  // A different size needs a full reset, which also drops the selection and any open editor. With
  // the same size only the contents are announced, so the current cell and the selection survive.
  if (rows != rows_ || columns != columns_) {
    beginResetModel();
    rows_ = rows;
    columns_ = columns;
    endResetModel();
    return;
  }
  // With no rows there is no valid last cell to name in the signal, hence the test.
  if (rows_ > 0 && columns_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, columns_ - 1));
  if (rows_ > 0) emit headerDataChanged(Qt::Vertical, 0, rows_ - 1);
}

// Refresh announces the column headers only through a reset, so a change of letters or header
// texts with the same number of slots needs this call.
void TColourwayTableModel::RefreshHeaders() {
  if (columns_ > 0) emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
}

// ---- delegate ----

TColourwayCellDelegate::TColourwayCellDelegate(const QStringList& names, QObject* parent)
    : QStyledItemDelegate(parent), names_(names) {}

void TColourwayCellDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // Names, and cells for which the model gives no colour, get the standard painting.
  if (index.column() < 1 || !index.data(Qt::BackgroundRole).isValid()) {
    QStyledItemDelegate::paint(p, option, index);
    return;
  }
  const QColor fill = index.data(Qt::BackgroundRole).value<QColor>();
  const QRect r = option.rect;
  p->save();
  p->fillRect(r, fill);
  if (option.state & QStyle::State_Selected) {
    // The 2-pixel frame inside the cell.
    QPen pen(QColor(0, 255, 255), 2);
    // Square corners; the default join would bevel them.
    pen.setJoinStyle(Qt::MiterJoin);
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    // A two-pixel pen straddles its path, so moving the path in by one pixel puts the stroke on
    // the cell's two outermost pixels without spilling into its neighbours.
    p->drawRect(QRectF(r).adjusted(1, 1, -1, -1));
  }
  QFont font = option.font;
  // The underline is what tells a virtual slot from the others.
  font.setUnderline(index.data(TColourwayTableModel::IsVirtualRole).toBool());
  p->setFont(font);
  // Flips each colour channel so that the text differs from its background: white FFFFFF gives
  // black 000000, and 204060 gives DFBF9F.
  p->setPen(QColor(fill.rgb() ^ 0x00FFFFFFu));
  p->drawText(r.adjusted(2, 2, -1, -1), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, index.data().toString());
  p->restore();
  // Drawn after restore(), so the style starts from the painter's own pen and font and not from
  // those set for the text.
  if (option.state & QStyle::State_HasFocus) {
    QStyleOptionFocusRect focus;
    focus.rect = r.adjusted(1, 1, -1, -1);
    focus.state = option.state;
    focus.backgroundColor = fill;
    QApplication::style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, p, option.widget);
  }
}

QWidget* TColourwayCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                              const QModelIndex& index) const {
  const bool isVirtual = index.data(TColourwayTableModel::IsVirtualRole).toBool();
  // Names and the plain style get a text field, and so does a virtual slot unless Alt was held
  // when the edit began. The remaining cases get the yarn list.
  if (index.column() == 0 || (isVirtual && !AltAtEditStart) || Style == TYarnEditorStyle::PlainEdit) {
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    // Stored on the editor because AltAtEditStart describes the latest attempt to edit, while
    // setModelData needs the state in which this editor was opened.
    edit->setProperty("throughCombo", isVirtual && AltAtEditStart);
    return edit;
  }
  auto* combo = new QComboBox(parent);
  // A virtual slot gets this far only with Alt held, so testing isVirtual alone is enough here.
  combo->setProperty("throughCombo", isVirtual);
  combo->addItems(names_);
  if (Style == TYarnEditorStyle::ColourList) {
    // The cast relies on the view using the table model directly, as the grid's constructor sets
    // it up. A proxy model in between would make it invalid.
    auto* model = static_cast<const TColourwayTableModel*>(index.model());
    combo->setItemDelegate(new TYarnListDelegate(const_cast<TColourwayTableModel*>(model)->Model(), combo));
  }
  // An empty list has no first row and its hint is -1, so the font height takes over. With rows 20
  // pixels high the list shows 400 / 20 = 20 entries before it scrolls.
  const int itemHeight = std::max(combo->view()->sizeHintForRow(0), combo->fontMetrics().height() + 2);
  combo->setMaxVisibleItems(std::max(1, InPlaceListHeight / std::max(itemHeight, 1)));
  return combo;
}

void TColourwayCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  // Only when the edit starts: a refresh of the grid meanwhile keeps what is being typed.
  if (editor->property("started").toBool()) return;
  editor->setProperty("started", true);
  const QString text = index.data(Qt::EditRole).toString();
  if (auto* combo = qobject_cast<QComboBox*>(editor)) {
    // A text that is not among the names gives index -1, which leaves the list with nothing
    // selected.
    combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    return;
  }
  if (auto* edit = qobject_cast<QLineEdit*>(editor)) edit->setText(text);
}

void TColourwayCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  QString text;
  if (auto* combo = qobject_cast<QComboBox*>(editor)) text = combo->currentText();
  else if (auto* edit = qobject_cast<QLineEdit*>(editor)) text = edit->text();
  if (index.column() == 0) {
    model->setData(index, text, Qt::EditRole);
    return;
  }
  // Slots bypass setData so that the model learns whether the edit came through the list on a
  // virtual slot.
  if (auto* table = dynamic_cast<TColourwayTableModel*>(model))
    table->SetSlotText(index, text, editor->property("throughCombo").toBool());
}

void TColourwayCellDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                  const QModelIndex&) const {
  QRect r = option.rect;
  // A text field is at least 20 pixels high even in a lower row; the drop-down list keeps the
  // height of the cell.
  if (qobject_cast<QLineEdit*>(editor)) r.setHeight(std::max(r.height(), 20));
  editor->setGeometry(r);
}

// ---- grid ----

TColourwayGrid::TColourwayGrid(TColourwayModel& model, TColourwaySide side, const QStringList& yarnNames, QWidget* parent)
    : QTableView(parent),
      table_(new TColourwayTableModel(model, side, this)),
      delegate_(new TColourwayCellDelegate(yarnNames, this)) {
  setObjectName(side == Warp ? "GrilleChaine" : "GrilleTrame");
  setModel(table_);
  setItemDelegate(delegate_);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Typing on a cell opens its editor as well as a double click or the edit key; edit() below
  // filters these triggers further.
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDefaultDropAction(Qt::CopyAction);
  setDropIndicatorShown(false);
  setWordWrap(false);
  horizontalHeader()->setDefaultSectionSize(90);
  horizontalHeader()->setHighlightSections(false);
  // The names need more room than the default 90 pixels. A model reset makes the sections anew, so
  // the width is set again after each one.
  setColumnWidth(0, 140);
  verticalHeader()->setDefaultSectionSize(22);
  verticalHeader()->setMinimumWidth(fontMetrics().horizontalAdvance("N°000") + 8);
  verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
  verticalHeader()->setSectionsMovable(true);
  // A row header dragged to another place moves the colourway; the header
  // itself keeps its order, the rows show the new one.
  connect(verticalHeader(), &QHeaderView::sectionMoved, this, [this](int, int from, int to) {
    {
      // Moving the section back would emit sectionMoved again and call this handler without end.
      // Dragging row 4 to place 1 is undone by moving 1 to 4, then MoveRequested(4, 1) goes out.
      // As the header is always put back, its positions remain colourway indexes.
      QSignalBlocker block(verticalHeader());
      verticalHeader()->moveSection(to, from);
    }
    emit MoveRequested(from, to);
  });
  connect(table_, &QAbstractItemModel::modelReset, this, [this] { setColumnWidth(0, 140); });
  // The corner above the numbers is the header of column "N°".
  if (auto* corner = findChild<QAbstractButton*>()) corner->installEventFilter(this);
  // After the editor has gone: refreshing the rows under it would pull the cell away.
  table_->Edited = [this] { QMetaObject::invokeMethod(this, [this] { emit Changed(); }, Qt::QueuedConnection); };
}

// Qt gives the corner button no text, so it is painted here as a header section. Returning true
// suppresses the button's own painting; its other events, clicks included, pass through.
bool TColourwayGrid::eventFilter(QObject* watched, QEvent* e) {
  auto* corner = qobject_cast<QAbstractButton*>(watched);
  if (corner && e->type() == QEvent::Paint) {
    QPainter p(corner);
    QStyleOptionHeader option;
    option.initFrom(corner);
    option.rect = corner->rect();
    option.position = QStyleOptionHeader::OnlyOneSection;
    option.text = Q(ColourwayEditorText("HeaderNumber", "N°"));
    option.textAlignment = Qt::AlignCenter;
    corner->style()->drawControl(QStyle::CE_Header, &option, &p, corner);
    return true;
  }
  return QTableView::eventFilter(watched, e);
}

// Gives -1 when there is no current cell or when its row no longer exists in the document.
int TColourwayGrid::CurrentColourway() const {
  const QModelIndex i = currentIndex();
  return i.isValid() && table_->Model().ValidColourway(i.row()) ? i.row() : -1;
}

// Columns are counted with the number header as column 0, so they lie one above the table's: the
// name is 1 and the first slot 2. Without a selection the current cell stands in, and without that
// either the rectangle is a default one.
TGridRect TColourwayGrid::SelectedRect() const {
  const QModelIndexList selected = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
  if (selected.isEmpty()) {
    const QModelIndex i = currentIndex();
    if (!i.isValid()) return {};
    return {i.column() + 1, i.row(), 1, 1};
  }
  // Takes the box around all selected cells, gaps included. Cells at row 1, column 2 and row 3,
  // column 4 give Left 3, Top 1, Width 3 and Height 3.
  int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
  for (const QModelIndex& i : selected) {
    left = std::min(left, i.column());
    right = std::max(right, i.column());
    top = std::min(top, i.row());
    bottom = std::max(bottom, i.row());
  }
  return {left + 1, top, right - left + 1, bottom - top + 1};
}

void TColourwayGrid::SelectRow(int colourway) {
  if (colourway < 0 || colourway >= table_->rowCount()) return;
  // The current cell moves first, because doing so resets the selection; selectRow then extends it
  // over the row. Keeping the current column avoids a sideways jump of the view.
  setCurrentIndex(table_->index(colourway, currentIndex().isValid() ? currentIndex().column() : 0));
  selectRow(colourway);
}

void TColourwayGrid::CopySelection() {
  const TGridRect r = SelectedRect();
  if (r.Width <= 0 || r.Height <= 0) return;
  // The model keeps its own copy, which PasteAtCurrent uses; the system clipboard below receives
  // text only and is not read back here.
  table_->Model().Copy(Side(), r);
  // The texts too, for other programs.
  QStringList lines;
  for (int row = r.Top; row < r.Top + r.Height; ++row) {
    QStringList cells;
    for (int column = r.Left; column < r.Left + r.Width; ++column)
      cells << (column == 0 ? QString::number(row + 1) : table_->index(row, column - 1).data().toString());
    // Tabs between cells and line feeds between rows, the layout that spreadsheets take apart into
    // cells on pasting.
    lines << cells.join('\t');
  }
  QApplication::clipboard()->setText(lines.join('\n'));
}

void TColourwayGrid::PasteAtCurrent() {
  const QModelIndex i = currentIndex();
  if (!i.isValid()) return;
  // The target column is shifted by one to the numbering SelectedRect uses. Changed is sent only
  // when the model reports that something was pasted.
  if (table_->Model().Paste(Side(), i.column() + 1, i.row())) emit Changed();
}

bool TColourwayGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  Qt::KeyboardModifiers modifiers = QApplication::keyboardModifiers();
  // The modifiers carried by the event belong to the moment of the key or click; the application's
  // current state is only the fallback.
  if (auto* input = dynamic_cast<QInputEvent*>(event)) modifiers = input->modifiers();
  // With Ctrl held no key or click opens an editor, which leaves Ctrl for shortcuts and for adding
  // cells to the selection. Edits started by the program have no trigger and pass.
  if (trigger != QAbstractItemView::NoEditTriggers && (modifiers & Qt::ControlModifier)) return false;
  // Has to be set before the base call, which creates the editor and so reads this flag.
  delegate_->AltAtEditStart = (modifiers & Qt::AltModifier) != 0;
  return QTableView::edit(index, trigger, event);
}

void TColourwayGrid::keyPressEvent(QKeyEvent* e) {
  // While a cell is being edited, Insert, copy and paste belong to its editor, so the grid's own
  // versions apply only outside editing.
  if (state() != QAbstractItemView::EditingState) {
    if (e->key() == Qt::Key_Insert && e->modifiers() == Qt::NoModifier) {
      emit InsertRequested(CurrentColourway());
      return;
    }
    if (e->matches(QKeySequence::Copy)) {
      CopySelection();
      return;
    }
    if (e->matches(QKeySequence::Paste)) {
      RunGuarded([this] { PasteAtCurrent(); });
      return;
    }
  }
  QTableView::keyPressEvent(e);
}

// Gives an invalid index for the name column and for the empty area, so callers need only test
// isValid().
QModelIndex TColourwayGrid::SlotAt(QPoint pos) const {
  const QModelIndex i = indexAt(pos);
  return table_->IsSlot(i) ? i : QModelIndex();
}

void TColourwayGrid::startDrag(Qt::DropActions) {
  const QModelIndex i = currentIndex();
  if (!table_->IsSlot(i)) return;
  // The whole selection is copied into the model, whereas the drag data names the current slot
  // alone.
  table_->Model().Copy(Side(), SelectedRect());
  auto* drag = new QDrag(this);
  auto* mime = new QMimeData;
  mime->setData(ColourwaySlotMimeType, SlotMimeText(Side(), i.row(), TColourwayTableModel::SlotOfColumn(i.column())).toLatin1());
  mime->setText(i.data().toString());
  drag->setMimeData(mime);
  drag->setPixmap(MakeColourDragCursor(table_->Model().DisplayColour(Side(), i.row(), TColourwayTableModel::SlotOfColumn(i.column()))));
  drag->setHotSpot(QPoint(0, 0));
  // Only copying is offered, so the slot dragged from keeps its colour wherever the drop lands.
  drag->exec(Qt::CopyAction, Qt::CopyAction);
}

bool TColourwayGrid::AcceptsDrop(const QMimeData* mime, QPoint pos) const {
  // Accepted over the whole grid, even away from the slots; dropEvent then does nothing if no slot
  // lies under the pointer.
  if (DraggedLibraryColour(mime)) return true;
  const QModelIndex target = SlotAt(pos);
  // The drag data only marks the drag as a yarn; the file itself is taken from DraggedYarnFile,
  // which therefore must not be empty.
  if (mime && mime->hasFormat(YarnDragMimeType)) return target.isValid() && !table_->Model().Dm().DraggedYarnFile.empty();
  if (auto slot = DraggedSlot(mime)) {
    if (!target.isValid()) return false;
    const int s = TColourwayTableModel::SlotOfColumn(target.column());
    // A slot may go anywhere but onto itself. From warp colourway 2, slot 0, the same place in the
    // weft grid or slot 0 of colourway 3 is a valid target.
    return !(slot->Side == Side() && slot->Colourway == target.row() && slot->Slot == s);
  }
  return false;
}

void TColourwayGrid::dragEnterEvent(QDragEnterEvent* e) {
  if (AcceptsDrop(e->mimeData(), e->position().toPoint())) e->acceptProposedAction();
  else e->ignore();
}

void TColourwayGrid::dragMoveEvent(QDragMoveEvent* e) {
  if (AcceptsDrop(e->mimeData(), e->position().toPoint())) {
    e->setDropAction(Qt::CopyAction);
    e->accept();
  } else {
    e->ignore();
  }
}

void TColourwayGrid::dropEvent(QDropEvent* e) {
  const QPoint pos = e->position().toPoint();
  const QMimeData* mime = e->mimeData();
  // Tested again at the release, since the pointer or the dragged yarn may differ from the last
  // move event.
  if (!AcceptsDrop(mime, pos)) {
    e->ignore();
    return;
  }
  e->setDropAction(Qt::CopyAction);
  e->accept();
  const QModelIndex target = SlotAt(pos);
  // Catches a library colour released outside the slots, which AcceptsDrop lets through.
  if (!target.isValid()) return;
  const int c = target.row(), s = TColourwayTableModel::SlotOfColumn(target.column());
  // PreviewOn is optional; without it the drop runs with preview off.
  const bool preview = PreviewOn && PreviewOn();
  TColourwayModel& model = table_->Model();
  RunGuarded([&] {
    if (auto index = DraggedLibraryColour(mime)) {
      model.DropLibraryColour(Side(), c, s, *index, preview);
    } else if (mime->hasFormat(YarnDragMimeType)) {
      // A copy of the path, so the drop keeps its file even if DraggedYarnFile is changed while it
      // runs.
      const std::string path = model.Dm().DraggedYarnFile;
      model.DropYarnFile(Side(), c, s, path, preview);
    } else if (auto slot = DraggedSlot(mime)) {
      model.DropSlot(Side(), c, s, slot->Side, slot->Colourway, slot->Slot, preview);
    }
  });
  // A refused drop may still have emptied a slot's text.
  emit Changed();
}

void TColourwayGrid::contextMenuEvent(QContextMenuEvent* e) {
  const QModelIndex i = SlotAt(e->pos());
  // Without a handler, or away from the slots, a right click does nothing here.
  if (!i.isValid() || !SlotRightClicked) return;
  e->accept();
  SlotRightClicked(Side(), i.row(), TColourwayTableModel::SlotOfColumn(i.column()));
}
