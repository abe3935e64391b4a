/*
 * Drives a real TZImageBox through Qt events and checks what the user would get: scroll ranges,
 * zoom, panning, painting, clipboard and dropped files. Most tests start from TShownBox, a shown
 * box with a large picture, and send mouse events straight to its viewport. They then compare
 * picture coordinates under given window points, scroll bar values or grabbed pixels. The paste
 * and drop tests install a handler and look at the names or calls that reach it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QUrl>
#include <QWheelEvent>
#include <filesystem>

#include "imaging/ZDataBitMap.h"
#include "imaging/zview/ZTransition.h"
#include "imaging/zview/ui/ZImageBox.h"
#include "../ZWindowFakes.h"

namespace {

std::unique_ptr<TZDataBitMap> Picture(int w, int h) { return MakePicture(w, h, 200); }

// A shown 400 x 300 image box with a 1000 x 1000 picture at scale 1.
struct TShownBox {
  TZImageBox Box;
  std::unique_ptr<TZDataBitMap> Pic = Picture(1000, 1000);
  TShownBox() {
    // The scroll bars' own sizes are added, so that with both bars kept on the viewport is left
    // with 400 x 300. The numbers in the tests rest on that size.
    Box.resize(400 + Box.verticalScrollBar()->sizeHint().width(), 300 + Box.horizontalScrollBar()->sizeHint().height());
    Box.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Box.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Box.show();
    // Showing and resizing are handled before the picture goes in, and what the picture sets off
    // is handled before a test starts.
    QApplication::processEvents();
    Box.SetBitmap(Pic.get());
    QApplication::processEvents();
  }
  QWidget* Port() { return Box.viewport(); }
  // sendEvent returns only after the event is handled, so a test can check the result at once.
  // button is the one that changed and held the state after the change: a release names the left
  // button but holds none, a move the other way round.
  void Mouse(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held, Qt::KeyboardModifiers mods) {
    QMouseEvent e(type, QPointF(p), QPointF(Port()->mapToGlobal(p)), button, held, mods);
    QApplication::sendEvent(Port(), &e);
  }
  void Press(QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier) {
    Mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, m);
  }
  void Move(QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier) {
    Mouse(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton, m);
  }
  void Release(QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier) {
    Mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, m);
  }
  double BitmapX(int windowX) { return Box.Image().Izc().ParentToBitmapX(windowX); }
  double BitmapY(int windowY) { return Box.Image().Izc().ParentToBitmapY(windowY); }
};

TEST(ZScrollBox, ViewportIsTheClientAreaAndScrollBarsSpanTheZoomedPicture) {
  TShownBox f;
  ASSERT_EQ(f.Port()->width(), 400);
  ASSERT_EQ(f.Port()->height(), 300);
  // The range is the picture less the viewport: 1000 - 400 = 600 across and 1000 - 300 = 700 down.
  EXPECT_EQ(f.Box.horizontalScrollBar()->maximum(), 600);
  EXPECT_EQ(f.Box.verticalScrollBar()->maximum(), 700);
  // Zoom is a power of two, so 8 makes 1000 x 256 = 256000.
  f.Box.Image().SetZoom(8);  // 256000 pixels: past any widget's size, the scroll bars still span it
  QApplication::processEvents();
  EXPECT_EQ(f.Box.horizontalScrollBar()->maximum(), 256000 - 400);
  f.Box.horizontalScrollBar()->setValue(1000);
  EXPECT_EQ(f.Box.Window().HorzPosition(), 1000);
  // The image moves left by as much as the bar moves right.
  EXPECT_EQ(f.Box.Image().Left, -1000);
}

TEST(ZScrollBox, CtrlClickZoomsInAroundThePoint) {
  TShownBox f;
  f.Press({120, 80}, Qt::ControlModifier);
  f.Release({120, 80}, Qt::ControlModifier);
  EXPECT_EQ(f.Box.Image().Zoom(), 1);
  // The clicked point comes to the middle of the viewport, (200, 150), instead of staying under
  // the mouse.
  EXPECT_NEAR(f.BitmapX(200), 120, 1.0);
  EXPECT_NEAR(f.BitmapY(150), 80, 1.0);
  EXPECT_EQ(f.Box.horizontalScrollBar()->value(), f.Box.Window().HorzPosition());
}

TEST(ZScrollBox, RubberBandZoomsToTheDraggedRectangle) {
  TShownBox f;
  // Taken before the press, as the reference for telling the band's pixels from the picture's.
  QImage before = f.Port()->grab().toImage();
  f.Press({100, 100}, Qt::ControlModifier);
  f.Move({140, 120}, Qt::ControlModifier);
  f.Move({200, 150}, Qt::ControlModifier);
  EXPECT_TRUE(f.Box.Image().ZoomTool().Dragging);
  QApplication::processEvents();
  // The band is a dotted frame over the picture; inside it the picture stays.
  QImage during = f.Port()->grab().toImage();
  int changed = 0;
  for (int x = 100; x <= 200; ++x) changed += during.pixel(x, 100) != before.pixel(x, 100);
  // The top edge of the band is 101 pixels long. More than 20 changed shows that it is drawn,
  // fewer than 81 that it has gaps.
  EXPECT_GT(changed, 20);
  EXPECT_LT(changed, 81);
  EXPECT_EQ(during.pixel(150, 125), before.pixel(150, 125));
  f.Release({200, 150}, Qt::ControlModifier);
  EXPECT_FALSE(f.Box.Image().ZoomTool().Dragging);
  // The band spans 101 columns, 100 to 200 inclusive, fitted into 398 of the 400 pixels. The width
  // decides: its 3.94 is smaller than the 5.9 or so that 51 rows would allow in 300.
  EXPECT_NEAR(f.Box.Image().ScaleX(), 398.0 / 101, 1e-9);
  EXPECT_NEAR(f.BitmapX(200), 150, 1.0);
  EXPECT_NEAR(f.BitmapY(150), 125, 1.0);
}

TEST(ZScrollBox, HandPanningKeepsTheGrabbedPoint) {
  TShownBox f;
  // Away from the corner, so that the drag has room to scroll in both directions.
  f.Box.ScrollTo(300, 300);
  f.Box.Image().SetMoveImage(true);
  double bx = f.BitmapX(100), by = f.BitmapY(100);
  f.Press({100, 100});
  EXPECT_EQ(f.Box.Cursor(), crHandClosed);
  f.Move({60, 70});
  EXPECT_NEAR(f.BitmapX(60), bx, 0.5);
  EXPECT_NEAR(f.BitmapY(70), by, 0.5);
  // The hand went 40 pixels to the left, so the position grows from 300 to 340.
  EXPECT_EQ(f.Box.horizontalScrollBar()->value(), 340);
  f.Release({60, 70});
  EXPECT_EQ(f.Box.Cursor(), crHandOpen);
}

TEST(ZScrollBox, CtrlWheelZoomsAtTheCursor) {
  TShownBox f;
  f.Box.ScrollTo(200, 200);
  QPoint p(150, 100);
  double bx = f.BitmapX(p.x());
  // One wheel notch of -120 zooms in by one step. The point under the mouse keeps its place, while
  // a Ctrl click centres it.
  QWheelEvent e(QPointF(p), QPointF(f.Port()->mapToGlobal(p)), QPoint(), QPoint(0, -120), Qt::NoButton,
                Qt::ControlModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(f.Port(), &e);
  EXPECT_EQ(f.Box.Image().Zoom(), 1);
  EXPECT_NEAR(f.BitmapX(p.x()), bx, 0.5);
}

TEST(ZScrollBox, PaintShowsThePictureCentredWithItsFrame) {
  TZImageBox box;
  box.resize(300, 200);
  // Without scroll bars the viewport is the whole 300 x 200, on which the margins below depend.
  box.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  box.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  box.show();
  QApplication::processEvents();
  auto pic = Picture(100, 50);
  box.SetBitmap(pic.get());
  box.Image().SetZoom(1);
  QApplication::processEvents();
  ASSERT_EQ(box.viewport()->size(), QSize(300, 200));
  QImage shot = box.viewport()->grab().toImage();
  // 200 x 100 zoomed pixels in 300 x 200: margins 50 and 50, frame one pixel outside.
  EXPECT_EQ(shot.pixelColor(49, 100), QColor(255, 255, 0));
  EXPECT_EQ(shot.pixelColor(50, 50).red(), 200);
  EXPECT_EQ(shot.pixelColor(50, 50).blue(), 0);
  // An invalid QColor equals no grabbed pixel, so another Color than clBtnFace fails this line.
  EXPECT_EQ(shot.pixelColor(10, 10), box.Image().Color == clBtnFace ? QColor(0xF0, 0xF0, 0xF0) : QColor());
}

TEST(ZScrollBox, ATransitionPaintsItsFramesAndEndsWithTheNewPicture) {
  TShownBox f;
  f.Box.Image().Transition().Effect = trLSlide;
  f.Box.Image().Transition().Speed = tsFast;
  int frames = 0;
  f.Box.Image().OnPaint = [&](TZComponent*) {
    // Progress is -1 while no transition runs, so ordinary paints are not counted.
    if (f.Box.Image().Transition().Progress() >= 0) ++frames;
  };
  auto next = Picture(300, 200);
  f.Box.SetBitmap(next.get());
  // No events are processed in between: the whole transition runs inside SetBitmap, and all 20
  // frames are painted when it returns.
  EXPECT_EQ(frames, 20);
  EXPECT_EQ(f.Box.Image().Transition().Progress(), -1);
  EXPECT_EQ(f.Box.GetBitmap(), next.get());
}

TEST(ZImageBox, CopyPutsOurBlockOnTheClipboardAndPasteReadsItBack) {
  TShownBox f;
  std::vector<std::string> got;
  f.Box.SetOnImagePaste([&](TZComponent*, const TMappingModeArray&, const TFileNameArray& names, bool&) {
    got = names;
  });
  f.Box.CopyImage();
  const QMimeData* m = QGuiApplication::clipboard()->mimeData();
  ASSERT_TRUE(m && m->hasFormat(ZCopyMimeType));
  EXPECT_TRUE(f.Box.CanPasteImage());
  f.Box.PasteImage();
  // For a block of our own the handler gets the mapping name of the copied picture, not a new
  // bitmap.
  EXPECT_EQ(got, (std::vector<std::string>{f.Pic->MappingName()}));
  // A standard picture on the clipboard arrives as a new bitmap in memory.
  QImage red(4, 3, QImage::Format_RGB32);
  red.fill(Qt::red);
  QGuiApplication::clipboard()->setImage(red);
  // Emptied, so that the one name found below can only come from the second paste.
  got.clear();
  f.Box.PasteImage();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(TZImageWindow::PastedBitmaps().empty());  // not kept by the handler: freed
}

TEST(ZImageBox, CtrlShiftReleaseOverAnotherBoxPastesThere) {
  QWidget form;
  form.resize(420, 200);
  TZImageBox a(&form), b(&form);
  a.setGeometry(0, 0, 200, 200);
  b.setGeometry(220, 0, 200, 200);
  form.show();
  QApplication::processEvents();
  auto pic = Picture(50, 50);
  a.SetBitmap(pic.get());
  a.CopyImage();
  int pastedA = 0, pastedB = 0;
  a.SetOnImagePaste([&](TZComponent*, const TMappingModeArray&, const TFileNameArray&, bool&) { ++pastedA; });
  b.SetOnImagePaste([&](TZComponent*, const TMappingModeArray&, const TFileNameArray&, bool&) { ++pastedB; });
  // The position is given on the screen and mapped into the port that receives the event. The port
  // and the place of the mouse can therefore differ, as in the second release below.
  auto send = [](QWidget* port, QEvent::Type type, QPoint global, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(port->mapFromGlobal(global)), QPointF(global), Qt::LeftButton, held,
                  Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::sendEvent(port, &e);
  };
  QPoint inA = a.viewport()->mapToGlobal(QPoint(20, 20)), inB = b.viewport()->mapToGlobal(QPoint(20, 20));
  // Press and release in the same box: nothing.
  send(a.viewport(), QEvent::MouseButtonPress, inA, Qt::LeftButton);
  send(a.viewport(), QEvent::MouseButtonRelease, inA, Qt::NoButton);
  EXPECT_EQ(pastedA + pastedB, 0);
  // Qt hands the release to the pressed box; it belongs to the box under the mouse.
  send(a.viewport(), QEvent::MouseButtonPress, inA, Qt::LeftButton);
  // In a's own coordinates this point is (240, 20), outside its width of 200, so the target has to
  // be found from the screen position.
  send(a.viewport(), QEvent::MouseButtonRelease, inB, Qt::NoButton);
  EXPECT_EQ(pastedA, 0);
  EXPECT_EQ(pastedB, 1);
}

TEST(ZImageBox, DroppedFilesReachTheHandlerWithTheirWholePath) {
  TShownBox f;
  namespace fs = std::filesystem;
  // The process id keeps test runs at the same time out of each other's folders.
  fs::path dir = fs::temp_directory_path() / ("zdropui-" + std::to_string(::getpid()));
  fs::path deep = dir;
  // Six names of 48 characters with their separators add 294 characters, so a path cut to a short
  // buffer would not equal the file name expected below.
  for (int i = 0; i < 6; ++i) deep /= std::string(48, char('k' + i));
  fs::create_directories(deep);
  std::string file = (deep / "dropped.bmp").string();
  {
    TZBitmap b;
    b.AllocateInMemory(2, 2, pf24bit, false);
    b.WriteToFile(file);
  }
  std::vector<std::string> got;
  f.Box.SetOnImagePaste([&](TZComponent*, const TMappingModeArray& modes, const TFileNameArray& names, bool&) {
    got = names;
    EXPECT_EQ(modes, (TMappingModeArray{mmDisk}));
  });
  // Whether drops are accepted follows the handler: setting one turns them on, and nullptr at the
  // end turns them off again.
  EXPECT_TRUE(f.Port()->acceptDrops());
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file))});
  // As in a real drag, the enter event comes first and has to be accepted before the drop is sent.
  QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(f.Port(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(f.Port(), &drop);
  EXPECT_EQ(got, (std::vector<std::string>{file}));
  f.Box.SetOnImagePaste(nullptr);
  EXPECT_FALSE(f.Port()->acceptDrops());
  fs::remove_all(dir);
}

}  // namespace
