/*
 * Shows the records of a table as icon rows and keeps the table's cursor and the selected row on
 * the same record. Reload walks the whole table and stores each name and raw picture in its row,
 * so zooming and dragging work from the rows without moving the cursor. In the other direction, a
 * click first moves the table and then emits its signal, so receivers can read the current record.
 */
#include "jacquard/ui/WeaveTileList.h"

#include <algorithm>
#include <QMimeData>
#include <QPixmap>
#include <QResizeEvent>

#include "document/DataSet.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/WeavePicture.h"

namespace {

constexpr int WeaveTileNameRole = Qt::UserRole;
constexpr int WeaveTilePictureRole = Qt::UserRole + 1;

// A picture that does not load gives a null image, and the callers then set no icon; the row
// itself stays, so row numbers still match records.
QImage WeaveTileImage(const TBytes& blob) {
  TZDataBitMap w;
  if (!LoadWeavePicture(blob, -1, -1, w)) return {};
  QImage img(w.Width(), w.Height(), QImage::Format_Grayscale8);
  // Copied line by line because QImage pads its lines to 4 bytes: a weave 10 wide has lines of 12.
  for (int y = 0; y < w.Height(); ++y)
    std::copy_n(w.Rows()[std::size_t(y)], w.Width(), img.scanLine(y));
  return img;
}

}  // namespace

QPixmap WeaveTileIcon(const QImage& weave, QSize size, int zoom) {
  if (weave.isNull() || size.isEmpty()) return {};
  // Cells stay square and sharp in the tile.
  if (zoom < 1) return QPixmap::fromImage(weave.scaled(size, Qt::KeepAspectRatio));
  // Zoomed, the weave repeats over the whole tile, each point zoom pixels wide.
  const QImage cell = weave.scaled(weave.size() * zoom);
  // The copy below moves one byte per pixel, so the weave must come in an 8-bit format, as
  // WeaveTileImage makes it. At zoom 3 an 8-point weave gives a cell 24 wide, and tile pixel 25
  // wraps to cell column 1, weave point 0.
  QImage tile(size, QImage::Format_Grayscale8);
  for (int y = 0; y < size.height(); ++y) {
    const uchar* from = cell.constScanLine(y % cell.height());
    uchar* to = tile.scanLine(y);
    for (int x = 0; x < size.width(); ++x) to[x] = from[x % cell.width()];
  }
  return QPixmap::fromImage(tile);
}

TWeaveTileList::TWeaveTileList(QWidget* parent) : QListWidget(parent) {
  setIconSize(QSize(28, 28));
  setDragEnabled(true);
  setDragDropMode(QAbstractItemView::DragOnly);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformItemSizes(true);
  connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    MoveTableTo(item);
    emit RecordClicked();
  });
  connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    MoveTableTo(item);
    emit RecordDoubleClicked();
  });
}

void TWeaveTileList::SetTable(TDataSet* table) {
  table_ = table;
  Reload();
}

void TWeaveTileList::Reload() {
  clear();
  if (!table_ || !table_->Active()) return;
  // Filling the list moves the cursor, so the record number is kept and walked back to afterwards.
  // It counts from 1: for record 3 the loop below takes two steps from the first.
  const std::int64_t at = table_->RecNo();
  table_->First();
  while (!table_->Eof()) {
    const std::string name = table_->AsString("Name");
    const TBytes blob = table_->AsBytes("Data");
    auto* item = new QListWidgetItem(QString::fromStdString(name), this);
    item->setData(WeaveTileNameRole, QString::fromStdString(name));
    item->setData(WeaveTilePictureRole,
                  QByteArray(reinterpret_cast<const char*>(blob.data()), qsizetype(blob.size())));
    QImage img = WeaveTileImage(blob);
    if (!img.isNull()) item->setIcon(WeaveTileIcon(img, iconSize(), zoom_));
    table_->Next();
  }
  table_->First();
  for (std::int64_t i = 1; i < at && !table_->Eof(); ++i) table_->Next();
  FollowTable();
}

void TWeaveTileList::SetZoom(int zoom) {
  // The clamp makes 1 the least zoom set here, so the fitted view of zoom 0 lasts only until the
  // first call.
  zoom_ = std::clamp(zoom, 1, 10);
  for (int i = 0; i < count(); ++i) {
    QListWidgetItem* it = item(i);
    const QByteArray p = it->data(WeaveTilePictureRole).toByteArray();
    const QImage img = WeaveTileImage(TBytes(p.begin(), p.end()));
    if (!img.isNull()) it->setIcon(WeaveTileIcon(img, iconSize(), zoom_));
  }
  viewport()->update();
}

void TWeaveTileList::FollowTable() {
  if (!table_ || !table_->Active() || table_->IsEmpty()) return;
  // Record 1 is row 0. The range check covers a table that has gained records since the last
  // Reload.
  const int row = int(table_->RecNo()) - 1;
  if (row >= 0 && row < count()) {
    setCurrentRow(row);
    scrollToItem(item(row));
  }
}

void TWeaveTileList::MoveTableTo(QListWidgetItem* item) {
  // The row number is the count of steps from the first record, so this holds only while the table
  // keeps the order it had at the last Reload.
  if (!table_ || !item || !table_->Active()) return;
  const int row = this->row(item);
  table_->First();
  for (int i = 0; i < row && !table_->Eof(); ++i) table_->Next();
}

QStringList TWeaveTileList::mimeTypes() const { return {WeaveMimeType}; }

QMimeData* TWeaveTileList::mimeData(const QList<QListWidgetItem*>& items) const {
  if (items.isEmpty()) return nullptr;
  const QByteArray p = items[0]->data(WeaveTilePictureRole).toByteArray();
  return NewWeaveMimeData(items[0]->data(WeaveTileNameRole).toString().toStdString(), TBytes(p.begin(), p.end()));
}

void TWeaveTileList::resizeEvent(QResizeEvent* e) {
  QListWidget::resizeEvent(e);
  // The rows share the height as the list's row count asks.
  const int rowHeight = std::max(16, viewport()->height() / RowCount());
  setIconSize(QSize(rowHeight - 4, rowHeight - 4));
}
