#include "frame/ui/ScreenRoom.h"

#include <QEvent>
#include <algorithm>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

QRect RoomFor(const QWidget& window) {
  QScreen* screen = window.screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

// A side that is cut gives the other the room of its scroll bar, so that only
// the cut side scrolls.
QSize Bounded(const QWidget& window, QSize wanted, QSize room, QSize scrollBars) {
  QSize size = wanted.boundedTo(room);
  if (size.height() < wanted.height()) size.setWidth(std::min(wanted.width() + scrollBars.width(), room.width()));
  if (size.width() < wanted.width()) size.setHeight(std::min(wanted.height() + scrollBars.height(), room.height()));
  return size.expandedTo(window.minimumSize());
}

// The frame is known only once the window is shown: then the window and its
// frame are brought within the room, where they are not already.
class TKeepWithinScreen : public QObject {
public:
  TKeepWithinScreen(QWidget& window, QSize wanted, QSize scrollBars)
      : QObject(&window), wanted_(wanted), scrollBars_(scrollBars) {
    window.installEventFilter(this);
  }
  void SetWanted(QSize wanted, QSize scrollBars) {
    wanted_ = wanted;
    scrollBars_ = scrollBars;
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* window = static_cast<QWidget*>(watched);
    if (event->type() != QEvent::Show || !window->isWindow()) return false;
    const QRect room = RoomFor(*window);
    if (room.isEmpty() || room.contains(window->frameGeometry())) return false;
    const QSize frame = window->frameGeometry().size() - window->size();
    window->resize(Bounded(*window, wanted_, room.size() - frame, scrollBars_));
    QRect at = window->frameGeometry();
    at.moveRight(std::min(at.right(), room.right()));
    at.moveBottom(std::min(at.bottom(), room.bottom()));
    at.moveLeft(std::max(at.left(), room.left()));
    at.moveTop(std::max(at.top(), room.top()));
    window->move(at.topLeft());
    return false;
  }

private:
  QSize wanted_, scrollBars_;
};

}  // namespace

void ResizeWithinScreen(QWidget& window, QSize wanted, QSize scrollBars) {
  const QRect room = RoomFor(window);
  window.resize(room.isEmpty() ? wanted : Bounded(window, wanted, room.size(), scrollBars));
  for (QObject* child : window.children())
    if (auto* keep = dynamic_cast<TKeepWithinScreen*>(child)) {
      keep->SetWanted(wanted, scrollBars);
      return;
    }
  new TKeepWithinScreen(window, wanted, scrollBars);
}
