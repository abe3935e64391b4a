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

// The picture takes all that the frame and the bar leave, as its owners
// count on when they size it to whole cells: no pixel of the last cells cut.
TEST(DrawDown, ThePictureIsTheAreaImageWidthAndHeightGive) {
  for (TScrollPlacement placement :
       {TScrollPlacement::None, TScrollPlacement::Left, TScrollPlacement::Right, TScrollPlacement::Top, TScrollPlacement::Bottom}) {
    TDrawDown v;
    v.SetScrollPosition(placement);
    v.resize(7 * 4 + 4 + 16, 5 * 4 + 4 + 16);
    v.show();
    QApplication::processEvents();
    EXPECT_EQ(v.Image()->size(), QSize(v.ImageWidth(), v.ImageHeight())) << int(placement);
    EXPECT_EQ(v.Image()->mapTo(&v, QPoint(0, 0)).x(), placement == TScrollPlacement::Left ? 2 + 16 : 2) << int(placement);
    EXPECT_EQ(v.Image()->mapTo(&v, QPoint(0, 0)).y(), placement == TScrollPlacement::Top ? 2 + 16 : 2) << int(placement);
  }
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

// The view puts its magnified cells into the painter's pixels itself where
// it can: the bytes must be the engine's, for opaque, half and fully
// transparent cells and runs of opaque ones, over a whole or a part of the
// view, with the target shifted, into both 32-bit formats, at scales it
// takes and ones it leaves.
TEST(DrawDown, CellsPutInPlaceGiveTheEnginesBytes) {
  TDrawDown v;
  v.SetScrollPosition(TScrollPlacement::None);
  v.resize(700, 300);  // wider than where the engine drifts at 58
  v.SetColumn(37);
  v.SetRow(23);
  v.ResizeBitmap();
  std::uint32_t seed = 12345;
  for (int y = 0; y < v.Bitmap().height(); ++y)
    for (int x = 0; x < v.Bitmap().width(); ++x) {
      seed = seed * 1103515245u + 12345u;
      // Mostly opaque, so that runs of opaque cells come up too.
      const std::uint32_t alpha[4] = {0xFF, 0x7F, 0x00, seed >> 24}, k = (seed >> 8) & 15;
      v.Bitmap().setPixel(x, y, ((k < 12 ? 0xFFu : alpha[k - 12]) << 24) | (seed & 0xFFFFFF));
    }
  auto render = [&](bool inPlace, QImage::Format format, const QRegion& region, QPoint offset) {
    DrawDownCellsInPlace = inPlace;
    QImage img(v.Image()->size() + QSize(offset.x(), offset.y()), format);
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, 0xFF000000u | std::uint32_t(x * 2654435761u ^ y * 97u));
    v.Image()->render(&img, offset, region);
    DrawDownCellsInPlace = true;
    return img;
  };
  const QRegion whole, part = QRegion(13, 7, 101, 150) + QRegion(200, 120, 90, 33);
  render(false, QImage::Format_RGB32, whole, QPoint());  // the first render lays the view out
  for (int scale : {1, 2, 3, 4, 5, 8, 10, 11, 16, 58})
    for (QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32})
      for (const QRegion& region : {whole, part})
        for (QPoint offset : {QPoint(0, 0), QPoint(5, 9)}) {
          v.SetScale(scale);
          EXPECT_EQ(render(true, format, region, offset), render(false, format, region, offset))
              << scale << " " << format << " " << region.rectCount() << " " << offset.x();
        }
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
