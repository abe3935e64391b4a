// A drag and drop as Qt hands it to a widget: the entry, which the widget
// must take for the drop to reach it, then the drop itself.
#pragma once

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

namespace fixture {

struct TDropOutcome {
  bool Entered = false, Dropped = false;
};

inline TDropOutcome DropOn(QWidget* target, QPoint at, const QMimeData* mime) {
  TDropOutcome r;
  QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  r.Entered = enter.isAccepted();
  if (!r.Entered) return r;
  QDropEvent drop(QPointF(at), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  r.Dropped = drop.isAccepted();
  return r;
}

}  // namespace fixture
