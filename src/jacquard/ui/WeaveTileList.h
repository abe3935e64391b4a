// The weave library as a list of tiles: one row a record of the WEAVE
// table with its name and picture. The list follows the table's current
// record; a tile dragged away carries the record's name and picture.
#pragma once

#include <QListWidget>
#include <functional>
#include <string>

#include "platform/BinaryStream.h"
#include "frame/ui/WeaveMimeData.h"

class QImage;
class QMimeData;
class QPixmap;
class TDataSet;

// A weave's tile of size: fitted whole (zoom 0), or repeated over the tile
// with each point zoom pixels wide.
QPixmap WeaveTileIcon(const QImage& weave, QSize size, int zoom);

class TWeaveTileList : public QListWidget {
  Q_OBJECT
public:
  explicit TWeaveTileList(QWidget* parent = nullptr);
  void SetTable(TDataSet* table);
  TDataSet* Table() const { return table_; }
  // Every record again, then the row of the current record selected.
  void Reload();
  // Selects the row of the table's current record.
  void FollowTable();
  // The row count the list's height asks for.
  static int RowCountFor(int height) { return height / 32 + 1; }
  int RowCount() const { return RowCountFor(viewport()->height()); }
  // The weave library panel's zoom (1..10); 0, the start, fits each weave whole.
  void SetZoom(int zoom);
  int Zoom() const { return zoom_; }

signals:
  // A row was clicked; the table is on its record.
  void RecordClicked();
  void RecordDoubleClicked();

protected:
  QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;
  QStringList mimeTypes() const override;
  void resizeEvent(QResizeEvent* e) override;

private:
  void MoveTableTo(QListWidgetItem* item);
  TDataSet* table_ = nullptr;
  int zoom_ = 0;
};
