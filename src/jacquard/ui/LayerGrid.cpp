/*
 * Draws the warp by weft grid of weave thumbnails and turns mouse input on it into edits of the
 * form. The widget stores no weave data: counts, colours and thumbnails are read from the form at
 * each paint, and drops and colour choices go back to it. CellAt turns pixels into grid cells;
 * column c then stands for warp c - 1 and row r for weft RowCount() - r - 1, since wefts count
 * upwards. A left press remembers a cell, a longer move turns it into a drag, and DropAt handles
 * what arrives.
 */
#include "jacquard/ui/LayerGrid.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "imaging/ZDataBitMap.h"
#include "jacquard/WeavePicture.h"
#include "jacquard/ui/FlipWeaveF.h"
#include "jacquard/ui/WeaveTileList.h"

namespace {

// TColor keeps red in its lowest byte: 0xFF8000 gives red 0, green 128 and blue 255.
QColor LayerGridColour(TColor c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

}  // namespace

TLayerGridWidget::TLayerGridWidget(TFlipWeaveForm& form, QWidget* parent) : QWidget(parent), form_(form) {
  setAcceptDrops(true);
  setMouseTracking(true);
}

int TLayerGridWidget::ColCount() const { return form_.Layers().WarpYarnCount + 1; }
int TLayerGridWidget::RowCount() const { return form_.Layers().WeftYarnCount + 1; }

QRect TLayerGridWidget::CellRect(int col, int row) const {
  const int x = col == 0 ? 0 : HeaderSize + (col - 1) * CellSize;
  const int y = row == 0 ? 0 : HeaderSize + (row - 1) * CellSize;
  return QRect(x, y, col == 0 ? HeaderSize : CellSize, row == 0 ? HeaderSize : CellSize);
}

// Header cells are 0 and yarn cells count from 1: x = 75 gives 1 + 55 / 50 = 2. A negative
// coordinate would otherwise pass for the header, so it is tested too; one bad axis sets both
// results to -1.
void TLayerGridWidget::CellAt(QPoint p, int& col, int& row) const {
  col = p.x() < HeaderSize ? 0 : 1 + (p.x() - HeaderSize) / CellSize;
  row = p.y() < HeaderSize ? 0 : 1 + (p.y() - HeaderSize) / CellSize;
  if (p.x() < 0 || p.y() < 0 || col >= ColCount() || row >= RowCount()) col = row = -1;
}

QString TLayerGridWidget::CellText(int col, int row) const {
  if (row == 0 && col >= 1) return QString::number(col);
  if (col == 0 && row >= 1) return QString::number(RowCount() - row);
  return {};
}

QString TLayerGridWidget::HintAt(int col, int row) const {
  auto t = [](const char* k) { return QString::fromStdString(FlipWeaveText(k)); };
  if (col < 0 || (col == 0 && row == 0)) return {};
  if (row == 0) return "<b>" + t("IDS_10") + "</b><br>" + t("IDS_9");
  if (col == 0) return "<b>" + t("IDS_8") + "</b><br>" + t("IDS_9");
  return "<b>" + t("IDS_12") + "</b><br>" + t("IDS_13") + "<br>" + t("IDS_14");
}

QSize TLayerGridWidget::sizeHint() const {
  return QSize(HeaderSize + (ColCount() - 1) * CellSize + 1, HeaderSize + (RowCount() - 1) * CellSize + 1);
}

// Needed after the yarn counts change: the counts are read live, but the minimum size and the
// parent layout learn of them here.
void TLayerGridWidget::Rebuild() {
  setMinimumSize(sizeHint());
  updateGeometry();
  update();
}

void TLayerGridWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  auto& L = form_.Layers();
  for (int r = 0; r < RowCount(); ++r)
    for (int c = 0; c < ColCount(); ++c) {
      const QRect R = CellRect(c, r);
      p.setPen(QColor(192, 192, 192));
      p.setBrush(Qt::NoBrush);
      // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle, hence the
      // -1.
      p.drawRect(R.adjusted(0, 0, -1, -1));
      if (r == 0 && c == 0) continue;
      if (r == 0 || c == 0) {
        // With 3 wefts RowCount() is 4, so row 1 takes WeftColors[2] and row 3 takes
        // WeftColors[0].
        const TColor colour = r == 0 ? L.WarpColors[std::size_t(c - 1)] : L.WeftColors[std::size_t(RowCount() - r - 1)];
        const QRect disc(R.left() + (R.width() - 10) / 2, R.top() + (R.height() - 10) / 2, 10, 10);
        p.setPen(Qt::black);
        p.setBrush(LayerGridColour(colour));
        p.drawEllipse(disc);
        // The number beside the disc: above it in column 0 it sits at the bottom.
        p.setPen(Qt::darkGray);
        p.setFont(QFont(font().family(), 6));
        p.drawText(R.adjusted(1, 0, -1, 0), (c == 0 ? Qt::AlignBottom : Qt::AlignTop) | Qt::AlignLeft, CellText(c, r));
        continue;
      }
      const QImage& thumb = form_.Thumbnail(c - 1, RowCount() - r - 1);
      if (!thumb.isNull())
        p.drawImage(R.left() + (R.width() - thumb.width()) / 2, R.top() + (R.height() - thumb.height()) / 2, thumb);
    }
}

// Forgets an earlier drag source first, so a press on a header or outside the grid cannot start a
// drag. A left press arms one just where the pair has an allocated weave.
void TLayerGridWidget::mousePressEvent(QMouseEvent* e) {
  int c, r;
  CellAt(e->position().toPoint(), c, r);
  dragCol_ = dragRow_ = -1;
  if (c < 1 || r < 1) return;
  const int warp = c - 1, weft = RowCount() - r - 1;
  if (e->button() == Qt::RightButton) {
    emit CellMenuRequested(warp, weft, e->globalPosition().toPoint());
  } else if (e->button() == Qt::LeftButton && form_.Layers().LayerWeave(warp, weft).Allocated()) {
    dragCol_ = warp;
    dragRow_ = weft;
    pressAt_ = e->position().toPoint();
  }
}

void TLayerGridWidget::mouseMoveEvent(QMouseEvent* e) {
  if (dragCol_ < 0 || !(e->buttons() & Qt::LeftButton)) return;
  // Less than 5 pixels of travel, x and y added, still counts as a click.
  if ((e->position().toPoint() - pressAt_).manhattanLength() < 5) return;
  auto* data = new QMimeData;
  data->setData(LayerCellMimeType, QByteArray::number(dragCol_) + "," + QByteArray::number(dragRow_));
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  // Cleared before exec, which runs its own event loop until the drop; the next drag needs a new
  // press.
  dragCol_ = dragRow_ = -1;
  drag->exec(Qt::CopyAction);
}

void TLayerGridWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  int c, r;
  CellAt(e->position().toPoint(), c, r);
  if (c < 0 || (c == 0 && r == 0)) return;
  // Without a PickColour hook the answer is empty and the colour stays as it was.
  auto pick = [this](TColor current) { return form_.PickColour ? form_.PickColour(current) : std::nullopt; };
  if (r == 0 || c == 0) {
    const bool warp = r == 0;
    const int index = warp ? c - 1 : RowCount() - r - 1;
    auto& colours = warp ? form_.Layers().WarpColors : form_.Layers().WeftColors;
    if (auto chosen = pick(colours[std::size_t(index)])) colours[std::size_t(index)] = *chosen;
    // The composition runs again whatever the dialog's answer.
    update();
    form_.Compose();
  }
}

bool TLayerGridWidget::AcceptsAt(QPoint p, const QMimeData* data) const {
  int c, r;
  CellAt(p, c, r);
  return c >= 1 && r >= 1 && data && (data->hasFormat(WeaveMimeType) || data->hasFormat(LayerCellMimeType));
}

// Looks at the format alone, as the pointer may enter over a header. Qt sends no move events for a
// refused enter, so the test by cell waits for dragMoveEvent.
void TLayerGridWidget::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasFormat(WeaveMimeType) || e->mimeData()->hasFormat(LayerCellMimeType))
    e->acceptProposedAction();
}

void TLayerGridWidget::dragMoveEvent(QDragMoveEvent* e) {
  if (AcceptsAt(e->position().toPoint(), e->mimeData()))
    e->acceptProposedAction();
  else
    e->ignore();
}

void TLayerGridWidget::dropEvent(QDropEvent* e) {
  if (DropAt(e->position().toPoint(), e->mimeData())) e->acceptProposedAction();
}

bool TLayerGridWidget::DropAt(QPoint p, const QMimeData* data) {
  if (!AcceptsAt(p, data)) return false;
  int c, r;
  CellAt(p, c, r);
  const int warp = c - 1, weft = RowCount() - r - 1;
  std::string name;
  TBytes picture;
  // A library tile is tried first; if it cannot be read, the data is taken as a "warp,weft" pair
  // from this grid. Missing cell data splits into one empty part and is refused below.
  if (ReadWeaveMimeData(data, name, picture)) {
    form_.DropLibraryWeave(warp, weft, picture);
    return true;
  }
  const QList<QByteArray> parts = data->data(LayerCellMimeType).split(',');
  if (parts.size() != 2) return false;
  form_.DropGridCell(parts[0].toInt(), parts[1].toInt(), warp, weft);
  return true;
}

bool TLayerGridWidget::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* h = static_cast<QHelpEvent*>(e);
    int c, r;
    CellAt(h->pos(), c, r);
    const QString hint = HintAt(c, r);
    // An empty hint, as over the corner, also removes the hint of the cell just left.
    if (hint.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(h->globalPos(), hint, this);
    return true;
  }
  return QWidget::event(e);
}
