/*
 * Shows the lisage layout as a table whose model reads the document and the design on demand and
 * writes check boxes and links straight back. The layout gives each cell its kind, and that kind
 * decides what the model returns, what the delegate paints and which mouse actions count. Link
 * edits run from the spin editor through commitData and setModelData to setData, then out to the
 * owner's hook. The view handles presses, drags and drops itself and reports them as column and
 * row. After SetLayout the view needs ApplyLayout, which carries the new spans and sizes over to
 * the table.
 */
#include "jacquard/ui/LisageGridView.h"

#include <algorithm>
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QSpinBox>

#include "document/FabricDocument.h"
#include "imaging/DibImage.h"
#include "jacquard/JacquardDesign.h"
#include "jacquard/LisageEdit.h"
#include "jacquard/ui/WeaveTileList.h"

namespace {

// Private roles through which the delegate learns a cell's kind and colours without knowing the
// layout or the document. They start above Qt::UserRole to stay clear of Qt's own roles.
enum TLgRole {
  LgKindRole = Qt::UserRole + 1,
  LgBlockColourRole,
  LgWeftColourRole,
  LgShadeRole,
};

QColor LgColour(TColor c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

QString LgText(const char* key) { return QString::fromStdString(LisageText(key)); }

// A little weave in the button cell that opens the compound-weave preview.
void LgPaintPreviewButton(QPainter& p, const QRect& r) {
  // Four by four squares of 3 pixels make a 12 x 12 box centred in the cell, red where x + y is
  // even.
  const int s = 3, n = 4;
  const QRect box(r.center().x() - n * s / 2, r.center().y() - n * s / 2, n * s, n * s);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      p.fillRect(box.x() + x * s, box.y() + y * s, s, s, (x + y) % 2 ? Qt::white : QColor(255, 0, 0));
  p.setPen(Qt::black);
  p.drawRect(box.adjusted(0, 0, -1, -1));
}

}  // namespace

// ---------------------------------------------------------------------------
// Model

TLisageGridModel::TLisageGridModel(TFabricDocument& doc, TJacquardDesign* design, QObject* parent)
    : QAbstractTableModel(parent), doc_(doc), design_(design) {}

// The reset makes attached views drop their indexes, as the new layout may have other row and
// column counts.
void TLisageGridModel::SetLayout(const TLisageGridLayout& layout) {
  beginResetModel();
  layout_ = layout;
  endResetModel();
}

// Returns null without a list, for an invalid cell or for an index past the list's end. Colour 1,
// warp 2, lat 3 gives (1 * 16 + 2) * 16 + 3 = 291. The pointer leads into the owner's vector, so
// it must not be kept across a change of that vector.
const QImage* TLisageGridModel::Thumbnail(const TLisageCellRef& cell) const {
  if (!thumbnails_ || !cell.Valid()) return nullptr;
  const std::size_t i = ThumbnailIndex(cell.Colour, cell.Warp, cell.Lat);
  return i < thumbnails_->size() ? &(*thumbnails_)[i] : nullptr;
}

// Reports the whole grid, since one link edit can change weaves in other cells. An empty grid has
// no corner indexes to report, hence the test.
void TLisageGridModel::CellsChanged() {
  if (rowCount() > 0 && columnCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// A table has no child rows, so a valid parent gets 0 here and in columnCount.
int TLisageGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : layout_.RowCount(); }
int TLisageGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : layout_.ColumnCount();
}

QVariant TLisageGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const int col = index.column(), row = index.row();
  const TLisageCell kind = layout_.Kind(col, row);
  const int b = layout_.BlockOfRow(row);
  // Answered before the switch, because the delegate asks for the kind of whichever cell it paints
  // or edits.
  if (role == LgKindRole) return int(kind);
  if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
  switch (kind) {
    case TLisageCell::Header:
      // Warp columns start at column 3, so the heading there is 3 - 2 = 1 while the warp index
      // used below is col - 3 = 0.
      if (role == Qt::DisplayRole) return LgText("IDS_6") + QString::number(col - 2);
      break;
    case TLisageCell::Label:
      if (role == Qt::DisplayRole) return LgText("IDS_9") + QString::number(b + 1);
      break;
    case TLisageCell::WarpLink:
      // The design counts links from 0 and the grid shows them from 1: a stored 4 is displayed and
      // edited as 5.
      if ((role == Qt::DisplayRole || role == Qt::EditRole) && design_)
        return design_->WarpCellIndex(b, col - 3) + 1;
      break;
    case TLisageCell::LatLink:
      if ((role == Qt::DisplayRole || role == Qt::EditRole) && design_)
        return design_->LatCellIndex(b, layout_.LatOfRow(row)) + 1;
      break;
    case TLisageCell::WarpCheck:
      if (role == Qt::CheckStateRole) return WarpRowCheck(doc_, b, col - 3) ? Qt::Checked : Qt::Unchecked;
      break;
    case TLisageCell::LatUseCheck:
      if (role == Qt::CheckStateRole && design_)
        return design_->WarpCellIndexUsed[std::size_t(b)][std::size_t(layout_.LatOfRow(row))] ? Qt::Checked
                                                                                              : Qt::Unchecked;
      break;
    case TLisageCell::LatLabel: {
      const int l = layout_.LatOfRow(row);
      if (role == Qt::DisplayRole) return LgText("IDS_12") + QString::number(l + 1);
      // Without colour blocks this role stays empty, and the delegate then falls back to the
      // standard label painting.
      if (role == LgBlockColourRole && TLisageGridLayout::HasColourBlocks(doc_)) return LgColour(LisageBlockColour(doc_, b));
      if (role == LgWeftColourRole) return LgColour(doc_.WeftColours[std::size_t(l)]);
      break;
    }
    case TLisageCell::Weave: {
      const TLisageCellRef cell = layout_.WeaveCell(col, row);
      if (role == Qt::DecorationRole) {
        const QImage* t = Thumbnail(cell);
        // A missing or null thumbnail becomes an empty variant, which the delegate paints as a
        // plain white cell.
        return t && !t->isNull() ? QVariant(*t) : QVariant();
      }
      if (role == LgShadeRole) return doc_.JacquardFabricKind == 4 && CellShadeFlag(doc_, cell);
      if (role == Qt::ToolTipRole) {
        const auto& weave = CellWeave(doc_, cell);
        const std::string& name = doc_.JacquardCellWeaveNames[std::size_t(cell.Colour)][std::size_t(cell.Warp)][std::size_t(cell.Lat)];
        QStringList notes;
        if (!name.empty()) notes << LgText("IDS_15") + QString::fromStdString(name);
        if (WeaveInUse(weave))
          notes << LgText("IDS_16") + QString::number(weave->GetWidth()) + LgText("IDS_0") +
                       QString::number(weave->GetHeight());
        // The hint is rich text, so names are escaped; a "<" in a weave name would otherwise be
        // read as the start of a tag.
        QString hint = "<b>" + LgText("IDS_14").toHtmlEscaped() + "</b>";
        for (const QString& n : notes) hint += "<br>" + n.toHtmlEscaped();
        return hint;
      }
      break;
    }
    default: break;
  }
  return {};
}

// Takes two kinds of edit, check states and link numbers, and returns false for other roles and
// cells. Both write to the shared data first and inform the owner afterwards, so a hook finds the
// new values in place.
bool TLisageGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid()) return false;
  const int col = index.column(), row = index.row();
  const TLisageCell kind = layout_.Kind(col, row);
  const int b = layout_.BlockOfRow(row);
  if (role == Qt::CheckStateRole) {
    const bool on = value.toInt() == Qt::Checked;
    if (kind == TLisageCell::WarpCheck) SetWarpRowCheck(doc_, b, col - 3, on);
    else if (kind == TLisageCell::LatUseCheck && design_)
      design_->WarpCellIndexUsed[std::size_t(b)][std::size_t(layout_.LatOfRow(row))] = on;
    else return false;
    emit dataChanged(index, index);
    if (OnChecked) OnChecked();
    return true;
  }
  if (role == Qt::EditRole && (kind == TLisageCell::LatLink || kind == TLisageCell::WarpLink) && design_) {
    std::vector<TLisageCellRef> changed;
    // A refused link value ends here: no hook runs and no repaint is asked for.
    if (!ApplyLisageLinkEdit(*design_, layout_, col, row, value.toString().toStdString(), &changed)) return false;
    // The hook comes before CellsChanged, so thumbnails that the owner renews in it are there when
    // the cells are painted again.
    if (OnLinksApplied) OnLinksApplied(changed);
    CellsChanged();
    return true;
  }
  return false;
}

// What a cell allows follows from its kind alone. No cell is given the selectable flag, in line
// with the view's NoSelection mode.
Qt::ItemFlags TLisageGridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled;
  switch (layout_.Kind(index.column(), index.row())) {
    case TLisageCell::WarpLink:
    case TLisageCell::LatLink: f |= Qt::ItemIsEditable; break;
    case TLisageCell::WarpCheck:
    case TLisageCell::LatUseCheck: f |= Qt::ItemIsUserCheckable; break;
    case TLisageCell::Weave: f |= Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled; break;
    default: break;
  }
  return f;
}

// ---------------------------------------------------------------------------
// Delegate

void TLisageGridDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // Weave, preview and separator cells are painted here in full and return; a label with a block
  // colour does too. The rest reach the standard painting at the end, which draws text and check
  // boxes.
  const auto kind = TLisageCell(index.data(LgKindRole).toInt());
  const QRect r = option.rect;
  switch (kind) {
    case TLisageCell::Weave: {
      p->fillRect(r, Qt::white);
      const QImage t = index.data(Qt::DecorationRole).value<QImage>();
      if (!t.isNull()) p->drawImage(r.x() + (r.width() - t.width()) / 2, r.y() + (r.height() - t.height()) / 2, t);
      if (index.data(LgShadeRole).toBool()) {
        p->setPen(Qt::blue);
        // The shade mark takes the rightmost 22 pixels and is drawn after the thumbnail, so it
        // stays on top where they overlap.
        p->drawText(QRect(r.right() - 22, r.y(), 22, r.height()), Qt::AlignLeft | Qt::AlignVCenter, LgText("IDS_13"));
      }
      return;
    }
    case TLisageCell::LatLabel: {
      const QVariant block = index.data(LgBlockColourRole);
      if (block.isValid()) {
        const QColor weft = index.data(LgWeftColourRole).value<QColor>();
        p->fillRect(r, block.value<QColor>());
        // The lower third shows the weft colour. Its height is what the first two thirds leave, so
        // rounding loses no pixel row: a height of 50 gives 33 above and 17 below.
        const QRect third(r.x(), r.y() + r.height() * 2 / 3, r.width(), r.height() - r.height() * 2 / 3);
        p->fillRect(third, weft);
        // The text takes the inverse of the weft colour, so yellow (255, 255, 0) is written on in
        // blue (0, 0, 255).
        p->setPen(QColor(255 - weft.red(), 255 - weft.green(), 255 - weft.blue()));
        p->drawText(third.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
        return;
      }
      break;
    }
    case TLisageCell::PreviewButton:
      p->fillRect(r, option.palette.base());
      LgPaintPreviewButton(*p, r);
      return;
    case TLisageCell::Separator: p->fillRect(r, QColor(0xD8, 0xD8, 0xD8)); return;
    default: break;
  }
  QStyledItemDelegate::paint(p, option, index);
}

// Link cells get a spin box limited to 1 to 16, the numbers as shown, not as stored. The value
// connection casts the delegate to non-const because createEditor is const while the commitData
// signal is not.
QWidget* TLisageGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const {
  const auto kind = TLisageCell(index.data(LgKindRole).toInt());
  if (kind != TLisageCell::LatLink && kind != TLisageCell::WarpLink)
    return QStyledItemDelegate::createEditor(parent, option, index);
  auto* spin = new QSpinBox(parent);
  spin->setObjectName("SuiSpinEdit1");
  spin->setRange(1, 16);
  spin->setFrame(false);
  // Each spin click commits, as the editor's closing does.
  connect(spin, &QSpinBox::valueChanged, this, [this, spin] { emit const_cast<TLisageGridDelegate*>(this)->commitData(spin); });
  return spin;
}

void TLisageGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
    // Signals are blocked because a value change commits. An accepted link reports the whole grid
    // as changed, the view then refills the open editor through here, and setValue would otherwise
    // set off another commit.
    const QSignalBlocker block(spin);
    spin->setValue(index.data(Qt::EditRole).toInt());
    return;
  }
  QStyledItemDelegate::setEditorData(editor, index);
}

void TLisageGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
    // Passes the text, not the number, since setData hands the link edit a string.
    model->setData(index, spin->text(), Qt::EditRole);
    return;
  }
  QStyledItemDelegate::setModelData(editor, model, index);
}

// ---------------------------------------------------------------------------
// View

TLisageGrid::TLisageGrid(TFabricDocument& doc, TJacquardDesign* design, QWidget* parent)
    : QTableView(parent), model_(new TLisageGridModel(doc, design, this)) {
  // The model and the delegate are children of the view and are deleted with it.
  setObjectName("Grid1");
  setModel(model_);
  setItemDelegate(new TLisageGridDelegate(this));
  horizontalHeader()->hide();
  verticalHeader()->hide();
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::SelectedClicked);
  setAcceptDrops(true);
  // Mouse and drop events of an item view arrive through its viewport, so that widget must accept
  // drops as well.
  viewport()->setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setMouseTracking(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Base, QColor(0xF4, 0xF4, 0xF4));
  setPalette(pal);
}

// Old spans are cleared first, as those of a former layout could otherwise stay and merge the
// wrong cells. The extra label width is taken off before the layout shares out the room and then
// given to column 0: with a viewport of 800 and 12 extra, the layout divides 788.
void TLisageGrid::ApplyLayout() {
  const TLisageGridLayout& g = model_->Layout();
  clearSpans();
  for (const TLisageSpan& s : g.Spans()) setSpan(s.Row, s.Column, s.RowSpan, s.ColumnSpan);
  for (int r = 0; r < g.RowCount(); ++r) setRowHeight(r, g.RowHeight(r));
  const int extra = LabelExtraWidth();
  const int client = viewport()->width() - extra;
  for (int c = 0; c < g.ColumnCount(); ++c) setColumnWidth(c, g.ColumnWidth(c, client) + (c == 0 ? extra : 0));
}

int TLisageGrid::LabelExtraWidth() const {
  // The colour labels ("Col 12") take the room their word needs in the language.
  const TLisageGridLayout& g = model_->Layout();
  // Rows divided by rows per block gives the number of colours, and the highest number makes the
  // widest label. Both max calls matter for an empty layout: one avoids a division by zero, the
  // other keeps at least one digit.
  const QString widest = LgText("IDS_9") + QString::number(std::max(1, g.RowCount() / std::max(1, g.BlockRows())));
  return std::max(0, fontMetrics().horizontalAdvance(widest) + 8 - TLisageGridLayout::LabelWidth);
}

int TLisageGrid::WarpColumnWidth() const {
  // Column 3 is the first warp column; its width is worked out with the same reduced room as in
  // ApplyLayout, so the two agree.
  return model_->Layout().ColumnWidth(3, viewport()->width() - LabelExtraWidth());
}

QPoint TLisageGrid::CellAt(QPoint pos) const {
  const int c = columnAt(pos.x()), r = rowAt(pos.y());
  return c < 0 || r < 0 ? QPoint(-1, -1) : QPoint(c, r);
}

// A cell inside a merged area is first traced to the area's top left cell. The size is then summed
// over the spanned columns and rows, so any cell of the area gives the same rectangle.
QRect TLisageGrid::CellRect(int column, int row) const {
  const TLisageSpan s = model_->Layout().SpanAt(column, row);
  const QRect a = visualRect(model_->index(s.Row, s.Column));
  int w = 0, h = 0;
  for (int c = s.Column; c < s.Column + s.ColumnSpan; ++c) w += columnWidth(c);
  for (int r = s.Row; r < s.Row + s.RowSpan; ++r) h += rowHeight(r);
  return QRect(a.topLeft(), QSize(w, h));
}

// Records the pressed cell for the release and the drag, then sorts by button. Right and Ctrl+left
// presses on a grid cell stop here and do not reach the table, so they open no editor and toggle
// no check box. A plain left press on a weave cell also arms a drag.
void TLisageGrid::mousePressEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  const QPoint cell = CellAt(pos);
  dragStart_ = QPoint(-1, -1);
  dragCell_ = cell;
  if (cell.x() < 0) return QTableView::mousePressEvent(e);
  const TLisageCell kind = model_->Layout().Kind(cell.x(), cell.y());
  if (e->button() == Qt::RightButton) {
    if (kind == TLisageCell::Weave && OnPopup) OnPopup(cell.x(), cell.y(), e->globalPosition().toPoint());
    return;
  }
  if (e->button() == Qt::LeftButton && (e->modifiers() & Qt::ControlModifier)) {
    if (kind == TLisageCell::Weave && OnCtrlPress) OnCtrlPress(cell.x(), cell.y());
    return;
  }
  if (e->button() == Qt::LeftButton && kind == TLisageCell::Weave) dragStart_ = pos;
  QTableView::mousePressEvent(e);
}

void TLisageGrid::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  if (dragStart_.x() >= 0 && (e->buttons() & Qt::LeftButton) && (pos - dragStart_).manhattanLength() >= 5) {
    // The drag carries the cell where the press happened, not the one the pointer has reached by
    // now.
    const TLisageCellRef cell = model_->Layout().WeaveCell(dragCell_.x(), dragCell_.y());
    // Disarmed before exec, which blocks in its own event loop; later moves of the same press must
    // not start a second drag.
    dragStart_ = QPoint(-1, -1);
    if (!cell.Valid()) return;
    auto* mime = new QMimeData;
    mime->setData(LisageCellMimeType, QByteArray::number(cell.Colour) + ',' + QByteArray::number(cell.Warp) + ',' +
                                          QByteArray::number(cell.Lat));
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    if (DragPicture) {
      const QImage picture = DragPicture(dragCell_.x(), dragCell_.y());
      if (!picture.isNull()) drag->setPixmap(QPixmap::fromImage(picture));
    }
    drag->exec(Qt::CopyAction);
    return;
  }
  QTableView::mouseMoveEvent(e);
}

void TLisageGrid::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint cell = CellAt(e->position().toPoint());
  // A click means that the left button goes up over the cell where it went down. This is settled
  // before the base class handles the release, and the hook runs last, so the table has finished
  // with the event by then.
  const bool click = e->button() == Qt::LeftButton && cell == dragCell_ && cell.x() >= 0;
  dragStart_ = QPoint(-1, -1);
  QTableView::mouseReleaseEvent(e);
  if (click && OnClickCell) OnClickCell(cell.x(), cell.y());
}

// Only weave cells take drops. Plain text is let through by format alone; what it means is left to
// the OnDrop hook.
bool TLisageGrid::Accepts(QPoint pos, const QMimeData* data) const {
  const QPoint cell = CellAt(pos);
  if (!data || cell.x() < 0 || model_->Layout().Kind(cell.x(), cell.y()) != TLisageCell::Weave) return false;
  return data->hasFormat(WeaveMimeType) || data->hasFormat(LisageCellMimeType) || data->hasText();
}

// Judges the format and not the position, because a drag may enter over a cell that takes no drop;
// dragMoveEvent then decides cell by cell.
void TLisageGrid::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData() && (e->mimeData()->hasFormat(WeaveMimeType) || e->mimeData()->hasFormat(LisageCellMimeType) ||
                        e->mimeData()->hasText()))
    e->acceptProposedAction();
  else
    e->ignore();
}

void TLisageGrid::dragMoveEvent(QDragMoveEvent* e) {
  if (Accepts(e->position().toPoint(), e->mimeData())) e->acceptProposedAction();
  else e->ignore();
}

// Replaces the table's own drop handling, so the model's drop functions are not called. The
// modifier keys go along to the hook, which gets the target as column and row.
void TLisageGrid::dropEvent(QDropEvent* e) {
  const QPoint pos = e->position().toPoint();
  if (!Accepts(pos, e->mimeData())) return e->ignore();
  e->acceptProposedAction();
  const QPoint cell = CellAt(pos);
  if (OnDrop) OnDrop(cell.x(), cell.y(), e->mimeData(), e->modifiers());
}

void TLisageGrid::resizeEvent(QResizeEvent* e) {
  // The base class goes first so that the hook finds the table already resized when it lays out
  // the columns again.
  QTableView::resizeEvent(e);
  if (OnResized) OnResized();
}
