// Check-list items drawn with a colour swatch beside their text, as the
// float panel's and the float-correction dialog's lists show them: the
// swatch on the left (text after it) or at the right end of the item.
#pragma once

#include <QColor>
#include <QStyledItemDelegate>

class QListWidget;
class QListWidgetItem;

inline constexpr int SwatchColourRole = Qt::UserRole + 1;

enum class TSwatchPlace { Left, Right };

class TSwatchListDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit TSwatchListDelegate(TSwatchPlace place, QObject* parent = nullptr);
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // The swatch's rectangle within an item's text area.
  QRect SwatchRect(const QRect& textArea) const;

 private:
  TSwatchPlace place_;
};

// A checkable item with its swatch colour.
QListWidgetItem* AddSwatchItem(QListWidget* list, const QString& text, const QColor& colour, bool checked);
