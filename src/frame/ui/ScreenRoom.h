// Windows laid out for a large screen that must still open whole on a small one.
#pragma once

#include <QSize>

class QMdiSubWindow;
class QWidget;

// Resizes window to the size it is laid out for, or to the room that its
// screen (the primary one before it is shown) leaves for windows where that
// is less, a title bar's height kept above it while the frame is not known;
// once shown, its frame too is brought within that room. A window
// that scrolls its content names the thickness of its scroll bars: a side
// that is cut makes the other wider by its bar.
void ResizeWithinScreen(QWidget& window, QSize wanted, QSize scrollBars = {});

// The room that the window's screen leaves for its inside, with its frame and
// a title bar; empty where the platform has no screen.
QSize RoomInsideScreen(const QWidget& window);

// Resizes a document window to the size it is laid out for, or to the room
// its document area leaves where that is less, never below what its content
// needs; an area that is not shown yet leaves the size as laid out.
void ResizeWithinArea(QMdiSubWindow& frame, QSize wanted);
