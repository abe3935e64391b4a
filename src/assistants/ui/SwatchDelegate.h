// The colour lists of the assistants' dialogs: each item's text as the list
// draws it, then a swatch of the colour it holds under SwatchRole.
#pragma once

#include <QColor>
#include <QPainter>
#include <QStyledItemDelegate>

inline constexpr int SwatchRole = Qt::UserRole + 1;

// The swatch runs from (right - 32, top + 2) to (right - 4, bottom - 2).
class TSwatchDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    const QRect r = option.rect;
    painter->fillRect(QRect(QPoint(r.right() - 32, r.top() + 2), QPoint(r.right() - 4, r.bottom() - 2)),
                      index.data(SwatchRole).value<QColor>());
  }
};
