// The lisage grid "Grid1": a table view over TLisageGridLayout with merged
// cells, check boxes, a 1-16 spin editor for the links, the weave
// thumbnails, hints, and drags of cell weaves with a picture of the weave.
// The model reads and writes the jacquard design and the document directly;
// presses, drops and the popup go to the owner through its hooks.
#pragma once

#include <QAbstractTableModel>
#include <QImage>
#include <QPoint>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>
#include <vector>

#include "jacquard/LisageGrid.h"

class QMimeData;
class TJacquardDesign;
struct TFabricDocument;

// The drag type of a lisage cell: "colour,warp,lat".
inline constexpr const char* LisageCellMimeType = "application/x-lisage-cell";

class TLisageGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  TLisageGridModel(TFabricDocument& doc, TJacquardDesign* design, QObject* parent = nullptr);

  void SetLayout(const TLisageGridLayout& layout);
  const TLisageGridLayout& Layout() const { return layout_; }
  // The thumbnails, index ThumbnailIndex(colour, warp, lat); the owner keeps them.
  void SetThumbnails(const std::vector<QImage>* thumbnails) { thumbnails_ = thumbnails; }
  static std::size_t ThumbnailIndex(int colour, int warp, int lat) {
    return (std::size_t(colour) * 16 + std::size_t(warp)) * 16 + std::size_t(lat);
  }
  const QImage* Thumbnail(const TLisageCellRef& cell) const;
  void CellsChanged();

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // A link value accepted: the cells whose weaves changed.
  std::function<void(const std::vector<TLisageCellRef>&)> OnLinksApplied;
  // A check box changed.
  std::function<void()> OnChecked;

 private:
  TFabricDocument& doc_;
  TJacquardDesign* design_;
  TLisageGridLayout layout_;
  const std::vector<QImage>* thumbnails_ = nullptr;
};

class TLisageGridDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

class TLisageGrid : public QTableView {
  Q_OBJECT
 public:
  TLisageGrid(TFabricDocument& doc, TJacquardDesign* design, QWidget* parent = nullptr);

  TLisageGridModel& Model() { return *model_; }
  // Spans, row heights and column widths of the model's layout.
  void ApplyLayout();
  int WarpColumnWidth() const;
  // What the colour labels need beyond the layout's label column.
  int LabelExtraWidth() const;
  // The cell under a point of the viewport; (-1, -1) outside the grid.
  QPoint CellAt(QPoint viewportPos) const;
  // The cell's rectangle in the viewport (its merged area for a merged cell).
  QRect CellRect(int column, int row) const;

  std::function<void(int column, int row, QPoint global)> OnPopup;
  std::function<void(int column, int row)> OnCtrlPress;
  std::function<void(int column, int row)> OnClickCell;
  // The drag picture of a weave cell (32 x 32); null: no drag.
  std::function<QImage(int column, int row)> DragPicture;
  std::function<void(int column, int row, const QMimeData* data, Qt::KeyboardModifiers modifiers)> OnDrop;
  std::function<void()> OnResized;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  bool Accepts(QPoint pos, const QMimeData* data) const;

  TLisageGridModel* model_;
  QPoint dragStart_{-1, -1};
  QPoint dragCell_{-1, -1};
};
