// The grid of the 16 selvedge weaves ("Lisieres"): a header row, then one
// 60-pixel row a weave with its number and its thumbnail. Rows are dragged
// onto each other and library tiles dropped on them; what a drop or a right
// click does is the owner's.
#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>
#include <array>
#include <functional>

class QMimeData;

// The drag type of a selvedge row.
inline constexpr const char* SelvedgeRowMimeType = "application/x-vexa-selvedge-row";

class TSelvedgeGrid : public QWidget {
  Q_OBJECT
public:
  explicit TSelvedgeGrid(QWidget* parent = nullptr);

  static constexpr int Rows = 17;
  static constexpr int RowHeight = 60;
  static constexpr int HeaderHeight = 20;
  static constexpr int NumberWidth = 40;

  std::array<QImage, 16> Thumbnails;
  // The weave row (1..16) under a point of the grid, 0 on the header, -1 outside.
  int RowAt(QPoint p) const;
  int ColumnAt(QPoint p) const;
  QRect CellRect(int column, int row) const;
  int WeaveColumnWidth() const { return width() - NumberWidth; }
  QSize sizeHint() const override;

  // A left press on a weave cell: the row that a drag carries.
  int DragRow = -1;
  std::function<void(int row, QPoint global)> OnPopup;
  std::function<void(int row, const QMimeData* data)> OnDrop;
  std::function<bool(int row, const QMimeData* data)> OnDragOver;
  std::function<void()> OnResized;

protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

private:
  QPoint pressAt_;
  bool pressed_ = false;
};
