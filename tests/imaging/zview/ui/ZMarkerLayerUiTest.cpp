#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <filesystem>

#include "imaging/ZDataBitMap.h"
#include "imaging/zview/ZMarkerLayer.h"
#include "imaging/zview/ui/ZImageBox.h"
#include "imaging/zview/ui/ZMarkerClipboardQt.h"
#include "../ZWindowFakes.h"

namespace {

struct TMarkerUiBox {
  TZImageBox Box;
  std::unique_ptr<TZDataBitMap> Pic = MakePicture(400, 300, 200);
  TZMarkerLayer Layer;
  TMarkerUiBox() {
    Box.resize(400 + Box.verticalScrollBar()->sizeHint().width(), 300 + Box.horizontalScrollBar()->sizeHint().height());
    Box.show();
    QApplication::processEvents();
    Box.SetBitmap(Pic.get());
    Box.Image().SetZoom(1);
    Layer.AttachToControl(&Box.Image(), true);
    Layer.SetVisible(true);
    Layer.SetActive(true);
    QApplication::processEvents();
  }
  ~TMarkerUiBox() { Layer.AttachToControl(&Box.Image(), false); }
  QWidget* Port() { return Box.viewport(); }
  QPoint At(double bx, double by) {
    return QPoint(static_cast<int>(std::lround(Box.Image().Izc().BitmapToParentX(bx))),
                  static_cast<int>(std::lround(Box.Image().Izc().BitmapToParentY(by))));
  }
  void Mouse(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(p), QPointF(Port()->mapToGlobal(p)), button, held, Qt::NoModifier);
    QApplication::sendEvent(Port(), &e);
  }
  void Click(double x, double y) {
    Mouse(QEvent::MouseButtonPress, At(x, y), Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, At(x, y), Qt::LeftButton, Qt::NoButton);
  }
  void Hover(double x, double y) { Mouse(QEvent::MouseMove, At(x, y), Qt::NoButton, Qt::NoButton); }
  void Drag(double x, double y) { Mouse(QEvent::MouseMove, At(x, y), Qt::NoButton, Qt::LeftButton); }
  void Command(int stCom, int sub) {
    TZComponent item;
    item.Tag = stCom * 256 + sub;
    Layer.CommandClick(&item);
  }
};

}  // namespace

TEST(ZMarkerLayerUi, DrawsSelectsMovesAndPastesShapesOnAnImageBox) {
  InstallMarkerClipboard();
  TMarkerUiBox f;
  f.Layer.SetCurObjectType(otRect);
  f.Click(40, 40);
  f.Hover(140, 100);
  f.Click(140, 100);
  ASSERT_EQ(f.Layer.Objects().Count(), 1);
  f.Layer.Objects().GetItem(0)->SetBrushStyle(bsSolid);
  f.Layer.SetCurObjectType(otPolygon);
  f.Click(200, 50);
  f.Hover(300, 60);
  f.Click(300, 60);
  f.Hover(250, 150);
  f.Click(250, 150);
  f.Layer.DoDblClick();
  ASSERT_EQ(f.Layer.Objects().Count(), 2);
  const TZMarkerObject* poly = f.Layer.Objects().GetItem(1);
  ASSERT_EQ(poly->GetMarkerCount(), 3);
  EXPECT_NEAR(poly->Marker()[1].X, 300, 1e-9);
  EXPECT_NEAR(poly->Marker()[2].Y, 150, 1e-9);
  EXPECT_TRUE(poly->Operation & opVisible);

  f.Command(scDrag, 0);
  f.Hover(90, 70);
  f.Click(90, 70);
  ASSERT_NE(f.Layer.Frames(), nullptr);
  f.Hover(90, 70);
  ASSERT_EQ(f.Layer.HoverHandle(), 8);
  f.Mouse(QEvent::MouseButtonPress, f.At(90, 70), Qt::LeftButton, Qt::LeftButton);
  f.Drag(100, 80);
  f.Mouse(QEvent::MouseButtonRelease, f.At(100, 80), Qt::LeftButton, Qt::NoButton);
  EXPECT_NEAR(f.Layer.Objects().GetItem(0)->Marker()[0].X, 50, 1e-9);
  EXPECT_NEAR(f.Layer.Objects().GetItem(0)->Marker()[1].Y, 110, 1e-9);

  f.Command(scEdit, 1);
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_TRUE(data && data->hasFormat(MarkerClipboardMime));
  f.Command(scEdit, 2);
  ASSERT_EQ(f.Layer.Objects().Count(), 3);
  EXPECT_EQ(f.Layer.Objects().GetItem(2)->OType, otRect);
  EXPECT_NE(f.Layer.Objects().GetItem(2)->Group, f.Layer.Objects().GetItem(0)->Group);

  QApplication::processEvents();
  std::filesystem::create_directories(WEAVE_SCREENSHOT_DIR);
  f.Port()->grab().save(QString(WEAVE_SCREENSHOT_DIR) + "/marker-layer.png");
  SetMarkerClipboardHost(nullptr);
}
