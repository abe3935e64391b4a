// One grid of the colourway editor: one row a colourway (its number in the
// row header, which is dragged to move the row), its name, then one column
// a yarn slot painted in the slot's colour. The cells are the document's,
// read through TColourwayModel; editing, copy and paste, the Insert key and
// the drops of library colours, yarn files and other slots go to the model.
#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QImage>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>

#include "colourtools/ColourwayModel.h"

// The drag of a slot between the grids: "warp:c:s" or "weft:c:s".
inline constexpr const char* ColourwaySlotMimeType = "application/x-vexa-weave-colourway-slot";

// The in-place editor of a slot that holds a yarn file or nothing, by the
// settings [Yarns] "Without ComboBox" and "Color ComboBox".
enum class TYarnEditorStyle { PlainEdit, ColourList, DropDownList };

class TColourwayTableModel : public QAbstractTableModel {
public:
  TColourwayTableModel(TColourwayModel& model, TColourwaySide side, QObject* parent = nullptr);

  TColourwaySide Side() const { return side_; }
  TColourwayModel& Model() { return model_; }
  // Column 0 is the name; column j the slot j - 1 (grid column j + 1).
  static int SlotOfColumn(int column) { return column - 1; }
  static int ColumnOfSlot(int slot) { return slot + 1; }
  bool IsSlot(const QModelIndex& index) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  // The end of an edit of a slot; throughCombo: a virtual yarn replaced from the list.
  bool SetSlotText(const QModelIndex& index, const QString& text, bool throughCombo);

  // Rows and columns follow the document's counts, the cells its texts.
  void Refresh();
  // The captions again (after a change of language).
  void RefreshHeaders();

  static constexpr int IsVirtualRole = Qt::UserRole + 1;
  // After an edit of a cell ended (the document may have changed).
  std::function<void()> Edited;

private:
  TColourwayModel& model_;
  TColourwaySide side_;
  int rows_ = 0, columns_ = 0;
};

class TColourwayCellDelegate : public QStyledItemDelegate {
public:
  // names: the yarn list the combo offers (the editor's, kept up to date).
  TColourwayCellDelegate(const QStringList& names, QObject* parent = nullptr);
  TYarnEditorStyle Style = TYarnEditorStyle::DropDownList;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // Set by the grid when an edit starts: Alt held replaces a virtual yarn from the list.
  bool AltAtEditStart = false;

private:
  const QStringList& names_;
};

class TColourwayGrid : public QTableView {
  Q_OBJECT
public:
  TColourwayGrid(TColourwayModel& model, TColourwaySide side, const QStringList& yarnNames, QWidget* parent = nullptr);

  TColourwayTableModel* Table() const { return table_; }
  TColourwayCellDelegate* Delegate() const { return delegate_; }
  TColourwaySide Side() const { return table_->Side(); }
  // The colourway of the current row; -1 without one.
  int CurrentColourway() const;
  // The selection's bounding rectangle in grid columns; the current cell without a selection.
  TGridRect SelectedRect() const;
  void SelectRow(int colourway);
  // Grid copy (Ctrl+C) and paste (Ctrl+V) at the current cell.
  void CopySelection();
  void PasteAtCurrent();

  // The main window's preview switch; off when empty.
  std::function<bool()> PreviewOn;
  // A right click on a slot of a colourway.
  std::function<void(TColourwaySide side, int colourway, int slot)> SlotRightClicked;

signals:
  // The document changed: both grids show it again.
  void Changed();
  void InsertRequested(int colourway);
  void MoveRequested(int from, int to);

protected:
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
  void keyPressEvent(QKeyEvent* e) override;
  void startDrag(Qt::DropActions supportedActions) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  bool AcceptsDrop(const QMimeData* mime, QPoint pos) const;
  QModelIndex SlotAt(QPoint pos) const;

  TColourwayTableModel* table_;
  TColourwayCellDelegate* delegate_;
};
