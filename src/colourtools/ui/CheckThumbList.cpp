/*
 * Shows pictures as icon cells with tick boxes, all cells sharing one grid size that follows the
 * picture size and the widest caption. A tick made by the user reaches listeners as TicksChanged
 * through itemChanged, while filling the list stays silent and setting ticks in bulk reports once.
 */
#include "colourtools/ui/CheckThumbList.h"

#include <QSignalBlocker>
#include <QStyle>
#include <algorithm>

namespace {
constexpr int PictureRole = Qt::UserRole + 1;
}

TCheckThumbList::TCheckThumbList(QWidget* parent) : QListWidget(parent) {
  setViewMode(QListView::IconMode);
  setResizeMode(QListView::Adjust);
  setMovement(QListView::Static);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformItemSizes(true);
  setWordWrap(true);
  SetThumbnailSize(size_);
  connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem*) { emit TicksChanged(); });
}

void TCheckThumbList::SetThumbnailSize(int size) {
  size_ = std::max(size, 8);
  setIconSize(QSize(size_, size_));
  UpdateGrid();
}

void TCheckThumbList::UpdateGrid() {
  // Room for the check mark beside the caption, and a line of caption under the picture.
  const int check = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this) + 8;
  // With 64 pixel pictures, a 13 pixel indicator and a 70 pixel caption, check is 21 and the cell
  // is max(64, 91) + 12 = 103 wide.
  setGridSize(QSize(std::max(size_, captionWidth_ + check) + 12, size_ + fontMetrics().height() + 16));
}

void TCheckThumbList::Clear() {
  clear();
  // Without this reset the cells would keep the width of captions that are gone.
  captionWidth_ = 0;
  UpdateGrid();
}

void TCheckThumbList::AddThumbnail(const QImage& picture, const QString& caption, const QString& details) {
  auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(picture)), caption);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  // The full picture is kept beside the icon so that Picture can hand it back at its own size.
  item->setData(PictureRole, picture);
  const int width = fontMetrics().horizontalAdvance(caption);
  if (width > captionWidth_) {
    captionWidth_ = width;
    UpdateGrid();
  }
  if (!details.isEmpty()) item->setToolTip(details);
  {
    QSignalBlocker block(this);
    item->setCheckState(Qt::Unchecked);
    addItem(item);
  }
}

int TCheckThumbList::TickedCount() const {
  int n = 0;
  for (int i = 0; i < count(); ++i) n += item(i)->checkState() == Qt::Checked ? 1 : 0;
  return n;
}

bool TCheckThumbList::Ticked(int index) const {
  return index >= 0 && index < count() && item(index)->checkState() == Qt::Checked;
}

std::vector<bool> TCheckThumbList::Ticks() const {
  std::vector<bool> ticks(static_cast<std::size_t>(count()));
  for (int i = 0; i < count(); ++i) ticks[std::size_t(i)] = Ticked(i);
  return ticks;
}

void TCheckThumbList::SetTicks(const std::vector<bool>& ticks) {
  {
    // Blocking itemChanged gives one TicksChanged for the whole set. Entries beyond the end of
    // ticks keep their state, and surplus ticks are ignored.
    QSignalBlocker block(this);
    for (int i = 0; i < count() && std::size_t(i) < ticks.size(); ++i)
      item(i)->setCheckState(ticks[std::size_t(i)] ? Qt::Checked : Qt::Unchecked);
  }
  viewport()->update();
  emit TicksChanged();
}

QImage TCheckThumbList::Picture(int index) const {
  return index >= 0 && index < count() ? item(index)->data(PictureRole).value<QImage>() : QImage();
}
