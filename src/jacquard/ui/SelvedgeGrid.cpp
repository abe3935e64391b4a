/*
 * Paints the selvedge weaves and turns mouse and drag events into calls of the owner's callbacks.
 * RowAt and ColumnAt map a point to a cell and CellRect maps a cell back to its rectangle, so the
 * three must agree on the same sizes. A left press notes the row, a move far enough starts the
 * drag, and the drag and drop handlers pass the row under the pointer to the owner. Callbacks may
 * be left unset, and each is tested before use.
 */
#include "jacquard/ui/SelvedgeGrid.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include "frame/FormTranslator.h"

TSelvedgeGrid::TSelvedgeGrid(QWidget* parent) : QWidget(parent) {
  setObjectName("LisiereGrid");
  setAcceptDrops(true);
  // One header and 16 weave rows: 20 + 16 * 60 = 980 pixels.
  setMinimumHeight(HeaderHeight + (Rows - 1) * RowHeight);
}

QSize TSelvedgeGrid::sizeHint() const { return QSize(NumberWidth + 120, HeaderHeight + (Rows - 1) * RowHeight); }

int TSelvedgeGrid::RowAt(QPoint p) const {
  if (p.x() < 0 || p.x() >= width() || p.y() < 0) return -1;
  if (p.y() < HeaderHeight) return 0;
  // With y = 79 this gives 1 + 59 / 60 = 1, and y = 80 gives row 2. From y = 980 on it gives 17 or
  // more, which counts as outside.
  const int row = 1 + (p.y() - HeaderHeight) / RowHeight;
  return row < Rows ? row : -1;
}

// Looks at x only, so callers check the row with RowAt as well.
int TSelvedgeGrid::ColumnAt(QPoint p) const {
  if (p.x() < 0 || p.x() >= width()) return -1;
  return p.x() < NumberWidth ? 0 : 1;
}

QRect TSelvedgeGrid::CellRect(int column, int row) const {
  const int x = column == 0 ? 0 : NumberWidth, w = column == 0 ? NumberWidth : WeaveColumnWidth();
  if (row == 0) return QRect(x, 0, w, HeaderHeight);
  return QRect(x, HeaderHeight + (row - 1) * RowHeight, w, RowHeight);
}

void TSelvedgeGrid::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0xF4, 0xF4, 0xF4));
  p.setPen(Qt::darkGray);
  for (int row = 0; row < Rows; ++row)
    for (int column = 0; column < 2; ++column) {
      const QRect cell = CellRect(column, row);
      if (row == 0 || column == 0) p.fillRect(cell, palette().button());
      // drawRect with a thin pen reaches one pixel past the width and height, so the rectangle is
      // shrunk to keep the border inside its cell.
      p.drawRect(cell.adjusted(0, 0, -1, -1));
    }
  p.setPen(palette().buttonText().color());
  p.drawText(CellRect(0, 0), Qt::AlignCenter, QString::fromStdString(FormText("JacquardForm", "SelvedgeNumber", "N°")));
  p.drawText(CellRect(1, 0), Qt::AlignCenter, QString::fromStdString(FormText("JacquardForm", "SelvedgeWeaves", "Armures")));
  for (int k = 0; k < 16; ++k) {
    p.drawText(CellRect(0, k + 1), Qt::AlignCenter, QString::number(k + 1));
    const QImage& t = Thumbnails[std::size_t(k)];
    if (t.isNull()) continue;
    const QRect cell = CellRect(1, k + 1);
    p.drawImage(cell.x() + (cell.width() - t.width() - 2) / 2, cell.y() + (cell.height() - t.height()) / 2, t);
  }
}

void TSelvedgeGrid::mousePressEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  const int row = RowAt(pos);
  if (row < 1 || ColumnAt(pos) < 1) return;
  if (e->button() == Qt::RightButton) {
    if (OnPopup) OnPopup(row, e->globalPosition().toPoint());
    return;
  }
  if (e->button() == Qt::LeftButton) {
    // DragRow counts from 0, like Thumbnails, while the callbacks get rows from 1: a press on row
    // 1 stores 0.
    DragRow = row - 1;
    pressAt_ = pos;
    pressed_ = true;
  }
}

void TSelvedgeGrid::mouseMoveEvent(QMouseEvent* e) {
  if (!pressed_ || !(e->buttons() & Qt::LeftButton)) return;
  // The drag starts after five pixels.
  if ((e->position().toPoint() - pressAt_).manhattanLength() < 5) return;
  // Cleared before exec, which runs its own event loop until the drop, so that one press starts
  // one drag.
  pressed_ = false;
  auto* drag = new QDrag(this);
  auto* data = new QMimeData;
  // The row travels as decimal text, still counted from 0. The drag object takes ownership of the
  // data.
  data->setData(SelvedgeRowMimeType, QByteArray::number(DragRow));
  drag->setMimeData(data);
  drag->exec(Qt::CopyAction);
}

// Qt sends moves and drops only to a widget that accepted the enter event. Where the cell is not
// accepted, the owner is therefore asked again with row -1, meaning the data in general.
void TSelvedgeGrid::dragEnterEvent(QDragEnterEvent* e) {
  const int row = RowAt(e->position().toPoint());
  if (row >= 1 && ColumnAt(e->position().toPoint()) >= 1 && OnDragOver && OnDragOver(row, e->mimeData()))
    e->acceptProposedAction();
  else if (OnDragOver && OnDragOver(-1, e->mimeData()))
    e->acceptProposedAction();  // over the header: wait for a weave row
}

// Asks again at each move, so acceptance follows the row under the pointer.
void TSelvedgeGrid::dragMoveEvent(QDragMoveEvent* e) {
  const int row = RowAt(e->position().toPoint());
  if (row >= 1 && ColumnAt(e->position().toPoint()) >= 1 && OnDragOver && OnDragOver(row, e->mimeData()))
    e->acceptProposedAction();
  else
    e->ignore();
}

void TSelvedgeGrid::dropEvent(QDropEvent* e) {
  const int row = RowAt(e->position().toPoint());
  if (row < 1 || ColumnAt(e->position().toPoint()) < 1 || !OnDrop) return;
  OnDrop(row, e->mimeData());
  e->acceptProposedAction();
}

void TSelvedgeGrid::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The widget already has its new size here, so WeaveColumnWidth gives the new value to the
  // owner.
  if (OnResized) OnResized();
}
