// The base-weave grid of the multi-layer tab: a header row of warp yarn
// discs, a header column of weft yarn discs (weft yarn 0 at the bottom) and
// a thumbnail of the base weave of every pair. Library tiles and other
// cells are dropped on cells; a right click offers the cell's menu.
#pragma once

#include <QWidget>

class TFlipWeaveForm;

inline constexpr const char* LayerCellMimeType = "application/x-vexa-weave-cell";

class TLayerGridWidget : public QWidget {
  Q_OBJECT
public:
  TLayerGridWidget(TFlipWeaveForm& form, QWidget* parent = nullptr);
  static constexpr int HeaderSize = 20;
  static constexpr int CellSize = 50;
  int ColCount() const;
  int RowCount() const;
  // The grid cell at p (-1 outside).
  void CellAt(QPoint p, int& col, int& row) const;
  QRect CellRect(int col, int row) const;
  // Texts of the header cells ("1" at the bottom of column 0).
  QString CellText(int col, int row) const;
  QString HintAt(int col, int row) const;
  void Rebuild();
  // A drop of a library tile or of another cell at p; false when refused.
  bool DropAt(QPoint p, const class QMimeData* data);
  QSize sizeHint() const override;

signals:
  void CellMenuRequested(int warp, int weft, QPoint global);

protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  bool event(QEvent* e) override;

private:
  bool AcceptsAt(QPoint p, const class QMimeData* data) const;
  TFlipWeaveForm& form_;
  QPoint pressAt_;
  int dragCol_ = -1, dragRow_ = -1;
};
