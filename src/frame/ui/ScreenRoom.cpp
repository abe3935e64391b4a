#include "frame/ui/ScreenRoom.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {

// Until the window manager has framed a window its frame shows no title bar
// (and some platforms never draw one): room is kept for one this high.
constexpr int TitleBarRoom = 30;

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

// The frame around the window as far as the platform knows it, its top at
// least a title bar high.
QMargins FrameOf(const QWidget& window) {
  const QRect frame = window.frameGeometry(), inside = window.geometry();
  const QMargins known(inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
                       frame.bottom() - inside.bottom());
  return QMargins(known.left(), std::max(known.top(), TitleBarRoom), known.right(), known.bottom());
}

QSize RoomInside(QSize room, const QMargins& frame) {
  return room - QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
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
    const QMargins frame = FrameOf(*window);
    // A window is placed by its frame's corner; the frame holds the title bar.
    const auto outer = [&] {
      return QRect(window->frameGeometry().topLeft(), window->size().grownBy(frame));
    };
    if (room.isEmpty() || room.contains(outer())) return false;
    window->resize(Bounded(*window, wanted_, RoomInside(room.size(), frame), scrollBars_));
    QRect at = outer();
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
  window.resize(room.isEmpty() ? wanted : Bounded(window, wanted, RoomInside(room.size(), FrameOf(window)), scrollBars));
  for (QObject* child : window.children())
    if (auto* keep = dynamic_cast<TKeepWithinScreen*>(child)) {
      keep->SetWanted(wanted, scrollBars);
      return;
    }
  new TKeepWithinScreen(window, wanted, scrollBars);
}

QSize RoomInsideScreen(const QWidget& window) {
  const QRect room = RoomFor(window);
  return room.isEmpty() ? QSize() : RoomInside(room.size(), FrameOf(window)).expandedTo(QSize(0, 0));
}

void ResizeWithinArea(QMdiSubWindow& frame, QSize wanted) {
  QMdiArea* area = frame.mdiArea();
  const QSize room = area && area->isVisible() ? area->viewport()->size() : QSize();
  if (room.isEmpty() || (wanted.width() <= room.width() && wanted.height() <= room.height())) {
    frame.resize(wanted);
    return;
  }
  frame.resize(wanted.boundedTo(room).expandedTo(frame.minimumSizeHint()));
  // The area would place it beside the windows open, past its edge.
  frame.move(0, 0);
}
