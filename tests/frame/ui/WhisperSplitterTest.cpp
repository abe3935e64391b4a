// The collapsible splitter on a real splitter, offscreen: clicks fold and
// restore, a dragged size is the one restored, and a panel in the middle is
// left alone.
#include "frame/ui/WhisperSplitter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

namespace {

// at is in the handle's place when the press began: a drag moves the handle.
void SplitterPress(QWidget* handle, QEvent::Type type, QPoint at, QPoint origin = {-1, -1}) {
  // (-1, -1) stands for "no origin given": the handle's present place is taken. That is right for
  // a click, but a drag must pass the place it started from, because the handle moves under the
  // pointer.
  if (origin == QPoint(-1, -1)) origin = handle->mapToGlobal(QPoint(0, 0));
  const QPointF global(origin + at);
  // The local point is worked out again from the global one for each event, so it stays right
  // after an earlier move has shifted the handle.
  const QPointF local = handle->mapFromGlobal(global);
  // On a release the button that caused the event is still the left one, but no button is held any
  // more, as in a real mouse event.
  QMouseEvent e(type, local, global, Qt::LeftButton,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(handle, &e);
}

// Press and release at the same point with no move between them, which is what sets a click apart
// from a drag.
void SplitterClick(QWidget* handle) {
  const QPoint c = handle->rect().center();
  SplitterPress(handle, QEvent::MouseButtonPress, c);
  SplitterPress(handle, QEvent::MouseButtonRelease, c);
}

// Three panels in a shown splitter of 600 x 600, so the same requested sizes serve both
// orientations. addWidget gives the panels to the splitter, which deletes them. The outer panels
// ask for the same size, so open is the expected size of the left and of the right one.
struct SplitterFixture {
  QSplitter splitter;
  QWidget* left = new QWidget;
  QWidget* middle = new QWidget;
  QWidget* right = new QWidget;
  explicit SplitterFixture(Qt::Orientation o = Qt::Horizontal) : splitter(o) {
    splitter.addWidget(left);
    splitter.addWidget(middle);
    splitter.addWidget(right);
    splitter.resize(600, 600);
    splitter.setSizes({150, 300, 150});
    splitter.show();
    // Showing only queues part of the layout work. The sizes are read after the events have run,
    // so they are the settled ones.
    QApplication::processEvents();
    // The handles take their width from the requested sizes.
    open = splitter.sizes().front();
    initial = splitter.sizes();
  }
  int open = 0;
  QList<int> initial;
  // QRect's right and bottom are one less than left + width and top + height. That does not matter
  // here, as the result is only compared with an earlier one of the same panel.
  int Far(QWidget* w) const {
    return splitter.orientation() == Qt::Horizontal ? w->geometry().right() : w->geometry().bottom();
  }
};

TEST(WhisperSplitter, ClickFoldsToTheMinimumAndASecondRestores) {
  for (Qt::Orientation o : {Qt::Horizontal, Qt::Vertical}) {
    SplitterFixture f(o);
    // Two objects work on one splitter at the same time, each on its own edge panel and handle, so
    // folding one must not disturb the other.
    TWhisperSplitter first(&f.splitter, f.left);
    TWhisperSplitter last(&f.splitter, f.right);
    EXPECT_EQ(first.Align(), o == Qt::Horizontal ? TWhisperSplitter::TAlign::Left : TWhisperSplitter::TAlign::Top);
    EXPECT_EQ(last.Align(), o == Qt::Horizontal ? TWhisperSplitter::TAlign::Right : TWhisperSplitter::TAlign::Bottom);
    SplitterClick(first.Handle());
    EXPECT_EQ(first.PanelSize(), 30);
    EXPECT_TRUE(first.Folded());
    SplitterClick(first.Handle());
    EXPECT_EQ(first.PanelSize(), f.open);
    EXPECT_FALSE(first.Folded());
    // A right or bottom panel keeps its far edge.
    const int far = f.Far(f.right);
    SplitterClick(last.Handle());
    EXPECT_EQ(last.PanelSize(), 30);
    EXPECT_EQ(f.Far(f.right), far);
    SplitterClick(last.Handle());
    EXPECT_EQ(last.PanelSize(), f.open);
    EXPECT_EQ(f.Far(f.right), far);
  }
}

TEST(WhisperSplitter, DraggedSizeIsWhatTheNextRestoreGives) {
  SplitterFixture f;
  TWhisperSplitter ws(&f.splitter, f.left);
  // The user drags the handle 60 pixels to the right.
  QSplitterHandle* h = ws.Handle();
  const QPoint c = h->rect().center();
  // Taken before the press and used for the whole drag. Were it read again after the first move,
  // the handle's own 30 pixels would be added to the next offset.
  const QPoint origin = h->mapToGlobal(QPoint(0, 0));
  const int open = f.open;
  SplitterPress(h, QEvent::MouseButtonPress, c, origin);
  SplitterPress(h, QEvent::MouseMove, c + QPoint(30, 0), origin);
  // Offsets count from the press point, so this is 60 pixels in total and not 30 + 60.
  SplitterPress(h, QEvent::MouseMove, c + QPoint(60, 0), origin);
  SplitterPress(h, QEvent::MouseButtonRelease, c + QPoint(60, 0), origin);
  EXPECT_EQ(ws.PanelSize(), open + 60);
  // The release after a move must not count as a click, or the panel would fold at the end of the
  // drag.
  EXPECT_FALSE(ws.Folded());
  SplitterClick(ws.Handle());
  EXPECT_EQ(ws.PanelSize(), 30);
  SplitterClick(ws.Handle());
  EXPECT_EQ(ws.PanelSize(), open + 60);
}

TEST(WhisperSplitter, RestoreOnAnOpenPanelAndCollapseOnAFoldedOneDoNothing) {
  SplitterFixture f;
  TWhisperSplitter ws(&f.splitter, f.right);
  const QList<int> before = f.splitter.sizes();
  ws.Restore();
  EXPECT_EQ(f.splitter.sizes(), before);
  // The size to restore is known from the start, before the first fold.
  EXPECT_EQ(ws.RestoreSize(), before.back());
  ws.Collapse();
  EXPECT_EQ(ws.PanelSize(), 30);
  const QList<int> folded = f.splitter.sizes();
  ws.Collapse();
  EXPECT_EQ(f.splitter.sizes(), folded);
  // The second Collapse must not take the folded 30 as the size to restore, or the panel could
  // never be opened again to its old size.
  EXPECT_EQ(ws.RestoreSize(), before.back());
  ws.Restore();
  EXPECT_EQ(f.splitter.sizes(), before);
}

TEST(WhisperSplitter, PanelWithWideContentsStillFoldsToTheMinimum) {
  SplitterFixture f;
  // A QSplitter does not shrink a panel below its minimum width, so folding to 30 has to get past
  // these 100 pixels. The open size is larger than 100 and is not touched by them.
  f.right->setMinimumWidth(100);  // as a label's text would ask
  TWhisperSplitter ws(&f.splitter, f.right);
  SplitterClick(ws.Handle());
  EXPECT_EQ(ws.PanelSize(), 30);
  EXPECT_TRUE(ws.Folded());
  SplitterClick(ws.Handle());
  EXPECT_EQ(ws.PanelSize(), f.open);
}

TEST(WhisperSplitter, GripsAreStackedAtTheCentreOfASideHandle) {
  SplitterFixture f;
  TWhisperSplitter ws(&f.splitter, f.left);
  QPixmap grip(2, 2);
  grip.fill(Qt::red);
  ws.Grip = grip;
  ws.GripCount = 3;
  // The handle must be wider than the 2 pixel grip, so that the grip fits at its centre.
  f.splitter.setHandleWidth(6);
  QApplication::processEvents();
  const QImage img = ws.Handle()->grab().toImage();
  const int cx = img.width() / 2, cy = img.height() / 2;
  // Three pictures of 2 pixels stacked: rows cy - 3 .. cy + 2.
  EXPECT_EQ(img.pixelColor(cx, cy), QColor(Qt::red));
  EXPECT_EQ(img.pixelColor(cx, cy - 3), QColor(Qt::red));
  // Two rows beyond the stack on either side. With a height of 600, cy is 300, the grips fill rows
  // 297 to 302, and rows 295 and 304 must show the handle's own colour.
  EXPECT_NE(img.pixelColor(cx, cy - 5), QColor(Qt::red));
  EXPECT_NE(img.pixelColor(cx, cy + 4), QColor(Qt::red));
}

TEST(WhisperSplitter, PanelWithoutAnEdgeIgnoresEverything) {
  SplitterFixture f;
  TWhisperSplitter ws(&f.splitter, f.middle);
  EXPECT_EQ(ws.Align(), TWhisperSplitter::TAlign::None);
  // A panel with neighbours on both sides has no single handle that could fold it, so there is
  // none to click.
  EXPECT_EQ(ws.Handle(), nullptr);
  ws.Collapse();
  // Handles 1 and 2 are the ones on either side of the middle panel. A QSplitter's handle 0 lies
  // before the first panel and is never shown.
  SplitterClick(f.splitter.handle(1));
  SplitterClick(f.splitter.handle(2));
  EXPECT_EQ(f.splitter.sizes(), f.initial);
}

TEST(WhisperSplitter, HoverHighlightsAndAutoRestoreUnfolds) {
  SplitterFixture f;
  TWhisperSplitter ws(&f.splitter, f.left);
  ws.HighlightColor = QColor(0xFF, 0xC0, 0x6F);
  ws.AutoRestore = true;
  const QColor normal = ws.CurrentColor();
  // The panel is folded first so that the hover has something to restore. No click is sent in this
  // test, so the entering alone must open it.
  ws.Collapse();
  QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  QApplication::sendEvent(ws.Handle(), &enter);
  EXPECT_EQ(ws.CurrentColor(), QColor(0xFF, 0xC0, 0x6F));
  EXPECT_EQ(ws.PanelSize(), f.open);
  // The handle paints the gradient from the highlight down to half of it.
  ws.Handle()->resize(ws.Handle()->width(), ws.Handle()->height());
  const QImage img = ws.Handle()->grab().toImage();
  // Pixel centres sample the gradient a little inside its ends.
  const QColor start = img.pixelColor(0, img.height() / 2);
  const QColor end = img.pixelColor(img.width() - 1, img.height() / 2);
  // Half of 0xFF is 0x7F and half of 0xC0 is 0x60. The tolerance covers the sampling: in a handle
  // 5 pixels wide the first centre lies a tenth along the gradient, where red is about 255 - 13 =
  // 242.
  EXPECT_NEAR(start.red(), 0xFF, 40);
  EXPECT_NEAR(start.green(), 0xC0, 30);
  EXPECT_NEAR(end.red(), 0x7F, 40);
  EXPECT_NEAR(end.green(), 0x60, 30);
  EXPECT_GT(start.red(), end.red());
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(ws.Handle(), &leave);
  EXPECT_EQ(ws.CurrentColor(), normal);
}

}  // namespace
