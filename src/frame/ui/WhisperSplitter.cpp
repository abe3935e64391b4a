// The handle's events are taken over through an event filter. A press and a
// release without a drag is a click: it toggles and applies at once; a drag
// lets the splitter move and then takes the new size as the one to restore.
#include "frame/ui/WhisperSplitter.h"

#include <QEvent>
#include <algorithm>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

TWhisperSplitter::TWhisperSplitter(QSplitter* splitter, QWidget* panel, QObject* parent)
    : QObject(parent), splitter_(splitter), panel_(panel) {
  if (!splitter || !panel) return;
  const int index = splitter->indexOf(panel);
  const int count = splitter->count();
  const bool horizontal = splitter->orientation() == Qt::Horizontal;
  if (count >= 2 && index == 0) align_ = horizontal ? TAlign::Left : TAlign::Top;
  else if (count >= 2 && index == count - 1) align_ = horizontal ? TAlign::Right : TAlign::Bottom;
  if (align_ == TAlign::None) return;
  QSplitterHandle* handle = Handle();
  normal_ = colour_ = handle->palette().color(QPalette::Window);
  restoreSize_ = currentSize_ = PanelSize();
  handle->setAttribute(Qt::WA_Hover);
  handle->installEventFilter(this);
}

TWhisperSplitter::~TWhisperSplitter() {
  if (QSplitterHandle* handle = Handle()) handle->removeEventFilter(this);
}

QSplitterHandle* TWhisperSplitter::Handle() const {
  if (align_ == TAlign::None || !splitter_ || !panel_) return nullptr;
  const int index = splitter_->indexOf(panel_);
  if (index < 0) return nullptr;
  // Handle i sits before widget i: the first panel's handle is the next one.
  return splitter_->handle(index == 0 ? 1 : index);
}

int TWhisperSplitter::PanelSize() const {
  if (!splitter_ || !panel_) return 0;
  const int index = splitter_->indexOf(panel_);
  const QList<int> sizes = splitter_->sizes();
  return index >= 0 && index < sizes.size() ? sizes[index] : 0;
}

void TWhisperSplitter::SetPanelSize(int size) {
  // The splitter's minimum governs, not the panel's own size hint: a panel of
  // wide contents would otherwise stop short of folding.
  const int floor = std::max(1, MinSize);
  if (align_ == TAlign::Left || align_ == TAlign::Right) {
    if (panel_->minimumWidth() != floor) panel_->setMinimumWidth(floor);
  } else if (panel_->minimumHeight() != floor) {
    panel_->setMinimumHeight(floor);
  }
  const int index = splitter_->indexOf(panel_);
  QList<int> sizes = splitter_->sizes();
  if (index < 0 || index >= sizes.size() || sizes.size() < 2) return;
  // The neighbour gives or takes the difference, so a right or bottom panel
  // keeps its far edge and moves its near one.
  const int neighbour = index == 0 ? 1 : index - 1;
  const int diff = size - sizes[index];
  sizes[neighbour] = std::max(0, sizes[neighbour] - diff);
  sizes[index] = size;
  splitter_->setSizes(sizes);
}

void TWhisperSplitter::Click() {
  if (!Handle()) return;
  const int size = PanelSize();
  if (size > MinSize) {
    restoreSize_ = size;
    currentSize_ = MinSize;
    folded_ = true;
  } else {
    currentSize_ = restoreSize_;
    folded_ = false;
  }
}

void TWhisperSplitter::Moved() {
  if (!Handle()) return;
  const int size = PanelSize();
  // A size that is neither the folded nor the remembered one was dragged to.
  if (size != restoreSize_ && size != MinSize) currentSize_ = size;
  Apply();
}

void TWhisperSplitter::Apply() {
  SetPanelSize(currentSize_);
  folded_ = MinSize >= PanelSize();
  panel_->update();
}

void TWhisperSplitter::Collapse() {
  if (!Handle()) return;
  const int size = PanelSize();
  if (size <= MinSize) return;
  restoreSize_ = size;
  currentSize_ = MinSize;
  folded_ = true;
  Apply();
}

void TWhisperSplitter::Restore() {
  if (!Handle()) return;
  if (PanelSize() > MinSize) return;
  currentSize_ = restoreSize_;
  folded_ = false;
  Apply();
}

void TWhisperSplitter::Paint(QSplitterHandle* handle) {
  QPainter p(handle);
  const QRect r = handle->rect();
  const bool acrossRows = align_ == TAlign::Top || align_ == TAlign::Bottom;
  QLinearGradient g(r.topLeft(), acrossRows ? r.bottomLeft() : r.topRight());
  g.setColorAt(0, colour_);
  g.setColorAt(1, QColor(colour_.red() / 2, colour_.green() / 2, colour_.blue() / 2));
  p.fillRect(r, g);
  if (Grip.isNull() || GripCount <= 0) return;
  const int gw = Grip.width(), gh = Grip.height();
  if (acrossRows) {
    int x = (r.width() - gw * GripCount) / 2;
    for (int i = 0; i < GripCount; ++i, x += gw) p.drawPixmap(x, (r.height() - gh) / 2, Grip);
  } else {
    int y = (r.height() - gh * GripCount) / 2;
    for (int i = 0; i < GripCount; ++i, y += gh) p.drawPixmap((r.width() - gw) / 2, y, Grip);
  }
}

bool TWhisperSplitter::eventFilter(QObject* watched, QEvent* event) {
  auto* handle = qobject_cast<QSplitterHandle*>(watched);
  if (!handle || handle != Handle()) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* m = static_cast<QMouseEvent*>(event);
      if (m->button() == Qt::LeftButton) {
        pressed_ = true;
        dragged_ = false;
        pressAt_ = m->position().toPoint();
      }
      break;
    }
    case QEvent::MouseMove: {
      auto* m = static_cast<QMouseEvent*>(event);
      if (pressed_ && (m->position().toPoint() - pressAt_).manhattanLength() > 2) dragged_ = true;
      break;
    }
    case QEvent::MouseButtonRelease: {
      auto* m = static_cast<QMouseEvent*>(event);
      if (m->button() != Qt::LeftButton || !pressed_) break;
      pressed_ = false;
      if (!dragged_) {
        Click();
        Moved();
        return true;
      }
      // Let the splitter finish the drag first, then take its size.
      static_cast<QObject*>(handle)->event(event);
      Moved();
      return true;
    }
    case QEvent::Enter:
      colour_ = HighlightColor;
      handle->update();
      if (AutoRestore) Restore();
      break;
    case QEvent::Leave:
      colour_ = normal_;
      handle->update();
      break;
    case QEvent::Paint:
      Paint(handle);
      return true;
    default: break;
  }
  return QObject::eventFilter(watched, event);
}
