#include "dobby/DrawDown.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>

namespace {

void Send(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
  Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

TEST(DrawDown, BarShowsTheInvertedPositionAndScrollsTheOwner) {
  TDrawDown v;
  v.resize(100, 200);
  v.Model().InvertedScrollbarPosition = true;
  v.SetMax(100);
  int scrolled = 0;
  v.OnScroll = [&](TDrawDown* sender, TScrollCode, int&) {
    EXPECT_EQ(sender, &v);
    ++scrolled;
  };
  v.SetPosition(30);
  EXPECT_EQ(v.ScrollBar()->value(), 70);
  EXPECT_EQ(v.ScrollBar()->orientation(), Qt::Vertical);
  EXPECT_EQ(scrolled, 1);
  v.ScrollBar()->setValue(60);  // the user drags the bar
  EXPECT_EQ(v.Position(), 40);
  EXPECT_EQ(scrolled, 2);
  // Frame and bar take 4 + 16 pixels.
  EXPECT_EQ(v.ImageWidth(), 100 - 4 - 16);
  EXPECT_EQ(v.ImageHeight(), 200 - 4);
  v.SetScrollPosition(TScrollPlacement::None);
  EXPECT_EQ(v.ImageWidth(), 96);
}

TEST(DrawDown, MouseDragOnThePictureReportsDesignCells) {
  TDrawDown v;
  v.SetScrollPosition(TScrollPlacement::None);
  v.resize(10 * 10 + 4, 10 * 10 + 4);
  v.SetScale(10);
  v.SetColumn(10);
  v.SetRow(10);
  v.ResizeBitmap();
  v.SetMaxOffsetY(50);
  v.SetOffsetY(20);
  v.Model().InvertedY = true;
  v.show();
  QApplication::processEvents();
  std::vector<std::array<int, 4>> reports;
  v.OnSelectionChange = [&](TDrawDown*, int x1, int y1, int x2, int y2) { reports.push_back({x1, y1, x2, y2}); };
  int downs = 0;
  v.OnImageMouseDown = [&](TDrawDown*, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y, bool, bool selection) {
    ++downs;
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 20 + 9 - 3);
    EXPECT_TRUE(selection);
  };
  v.Model().WaitForSelection = true;
  QWidget* image = v.Image();
  Send(image, QEvent::MouseButtonPress, {25, 35}, Qt::LeftButton);
  Send(image, QEvent::MouseMove, {55, 65}, Qt::LeftButton);
  Send(image, QEvent::MouseButtonRelease, {55, 65}, Qt::NoButton);
  EXPECT_EQ(downs, 1);
  ASSERT_FALSE(reports.empty());
  // View columns 2..5, rows 3..6 of an inverted view: design rows 23..26.
  EXPECT_EQ(reports.back(), (std::array<int, 4>{2, 24, 5, 27}));
  EXPECT_TRUE(v.SelectionVisible());
  // A press on the band grabs it: no new band and no owner event.
  Send(image, QEvent::MouseButtonPress, {40, 50}, Qt::LeftButton);
  EXPECT_EQ(downs, 1);
  Send(image, QEvent::MouseButtonRelease, {40, 50}, Qt::NoButton);
}

TEST(DrawDown, EmptyBitmapFiresNoPaintStage) {
  TDrawDown v;
  int stages = 0;
  v.OnImagePaintStage = [&](TDrawDown*, QPainter&, int) { ++stages; };
  v.resize(50, 50);
  QImage target(50, 50, QImage::Format_ARGB32);
  v.Image()->render(&target);
  EXPECT_EQ(stages, 0);
  v.SetColumn(3);
  v.SetRow(3);
  v.ResizeBitmap();
  v.Image()->render(&target);
  EXPECT_EQ(stages, 1);
  EXPECT_EQ(v.Bitmap().pixel(1, 1), 0xFFFFFFFFu);
}

}  // namespace

namespace {

TEST(DrawDown, DraggingTheBandsRightHandleResizesIt) {
  TDrawDown v;
  v.SetScrollPosition(TScrollPlacement::None);
  v.resize(10 * 10 + 4, 10 * 10 + 4);
  v.SetScale(10);
  v.SetColumn(10);
  v.SetRow(10);
  v.ResizeBitmap();
  v.show();
  QApplication::processEvents();
  std::vector<std::array<int, 4>> reports;
  v.OnSelectionChange = [&](TDrawDown*, int x1, int y1, int x2, int y2) { reports.push_back({x1, y1, x2, y2}); };
  v.SetSelectionRect({2, 1, 5, 4});
  v.ShowSelection();
  QWidget* image = v.Image();
  Send(image, QEvent::MouseButtonPress, {50, 25}, Qt::LeftButton);  // the right edge's handle
  Send(image, QEvent::MouseMove, {72, 25}, Qt::LeftButton);
  Send(image, QEvent::MouseButtonRelease, {72, 25}, Qt::NoButton);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back(), (std::array<int, 4>{2, 1, 7, 4}));
  // Dragged past the left edge, the right edge keeps at least one cell.
  Send(image, QEvent::MouseButtonPress, {70, 25}, Qt::LeftButton);
  Send(image, QEvent::MouseMove, {5, 25}, Qt::LeftButton);
  Send(image, QEvent::MouseButtonRelease, {5, 25}, Qt::NoButton);
  EXPECT_EQ(reports.back(), (std::array<int, 4>{2, 1, 3, 4}));
}

}  // namespace
