/*
 * Paints check-list items with a colour swatch beside the text. AddSwatchItem stores the colour in
 * the item under SwatchColourRole, and paint reads it back from there, so the delegate itself
 * holds nothing but the swatch's place.
 */
#include "jacquard/ui/SwatchListDelegate.h"

#include <QApplication>
#include <QListWidget>
#include <QPainter>

TSwatchListDelegate::TSwatchListDelegate(TSwatchPlace place, QObject* parent)
    : QStyledItemDelegate(parent), place_(place) {}

QRect TSwatchListDelegate::SwatchRect(const QRect& area) const {
  if (place_ == TSwatchPlace::Left) return QRect(area.left() + 2, area.top() + 1, 20, std::max(area.height() - 2, 1));
  // QRect's right edge is inclusive: with right = 199 the swatch covers 179 to 199, 21 pixels.
  return QRect(area.right() - 20, area.top(), 21, area.height());
}

void TSwatchListDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem o(option);
  initStyleOption(&o, index);
  const QString text = o.text;
  // The text is kept aside and emptied so that the style does not draw it under ours.
  o.text.clear();
  const QWidget* widget = o.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  // The style draws the background and the check box; the text and the swatch are ours.
  style->drawControl(QStyle::CE_ItemViewItem, &o, p, widget);
  // The style's text area leaves out the check box, so the swatch is placed clear of it.
  const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &o, widget);
  const QRect swatch = SwatchRect(area);
  p->save();
  p->fillRect(swatch, index.data(SwatchColourRole).value<QColor>());
  p->setPen(QColor(90, 90, 90));
  p->drawRect(swatch.adjusted(0, 0, -1, -1));
  const bool selected = o.state & QStyle::State_Selected;
  p->setPen(o.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
  QRect textRect = area;
  if (place_ == TSwatchPlace::Left) {
    // 2 pixels of margin, 20 of swatch and 2 of gap.
    textRect.setLeft(area.left() + 24);
  } else {
    textRect.setLeft(area.left() + 2);
    textRect.setRight(swatch.left() - 2);
  }
  p->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
  p->restore();
}

QSize TSwatchListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QSize s = QStyledItemDelegate::sizeHint(option, index);
  return {s.width() + 28, std::max(s.height(), 18)};
}

QListWidgetItem* AddSwatchItem(QListWidget* list, const QString& text, const QColor& colour, bool checked) {
  // The list given here appends the item and owns it.
  auto* item = new QListWidgetItem(text, list);
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  item->setData(SwatchColourRole, colour);
  return item;
}
