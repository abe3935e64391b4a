/*
 * Drives marker, region and raster layers on a real image box, sending Qt mouse events to its
 * viewport and looking at the layer's objects, the clipboard, the properties dialog and grabbed
 * pixels. The fixture attaches a layer at zoom 1 and turns bitmap positions into viewport points.
 * A second fixture builds on it and opens the properties dialog. The clipboard and properties
 * hosts are installed for the process, so they are set before the commands that need them and
 * removed at the end.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <filesystem>

#include "imaging/ZDataBitMap.h"
#include "imaging/zview/ZMarkerLayer.h"
#include "imaging/zview/ZRasterLayer.h"
#include "imaging/zview/ZRegionLayer.h"
#include "imaging/zview/ui/ZImageBox.h"
#include "imaging/zview/ui/ZGraphProperties.h"
#include "imaging/zview/ui/ZMarkerClipboardQt.h"
#include <QFileDialog>
#include <QPointer>
#include <QTimer>
#include <QPushButton>
#include <QTableWidget>
#include "../ZViewTextRows.h"
#include "../ZWindowFakes.h"
#include "../../../support/EnglishTexts.h"

namespace {

// Shows a box with a 400 by 300 picture and one active layer of the given type. The picture and
// the layer are declared after the box and so are destroyed before it; the destructor detaches the
// layer while all three still exist.
template <class TLayer>
struct TMarkerUiBoxOf {
  TZImageBox Box;
  std::unique_ptr<TZDataBitMap> Pic = MakePicture(400, 300, 200);
  TLayer Layer;
  TMarkerUiBoxOf() {
    // Adds the thickness of the scroll bars, which leaves 400 by 300 for the viewport beside them.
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
  ~TMarkerUiBoxOf() { Layer.AttachToControl(&Box.Image(), false); }
  QWidget* Port() { return Box.viewport(); }
  // Uses the view's present transform, so the same bitmap position is still hit after zooming or
  // scrolling.
  QPoint At(double bx, double by) {
    return QPoint(static_cast<int>(std::lround(Box.Image().Izc().BitmapToParentX(bx))),
                  static_cast<int>(std::lround(Box.Image().Izc().BitmapToParentY(by))));
  }
  // sendEvent returns after the event has been handled, so a test can check the result on its next
  // line. The held buttons are those down after the event, which is why a release passes none.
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
  // Imitates a click on a menu item. The tag packs the command into the upper part and the
  // sub-command into the low byte, so scEdit with 2 is sent as scEdit * 256 + 2.
  void Command(int stCom, int sub) {
    TZComponent item;
    item.Tag = stCom * 256 + sub;
    Layer.CommandClick(&item);
  }
};
using TMarkerUiBox = TMarkerUiBoxOf<TZMarkerLayer>;

}  // namespace

TEST(ZMarkerLayerUi, DrawsSelectsMovesAndPastesShapesOnAnImageBox) {
  InstallMarkerClipboard();
  TMarkerUiBox f;
  // Two clicks make a rectangle, from (40, 40) to (140, 100); the hover in between moves the open
  // corner along.
  f.Layer.SetCurObjectType(otRect);
  f.Click(40, 40);
  f.Hover(140, 100);
  f.Click(140, 100);
  ASSERT_EQ(f.Layer.Objects().Count(), 1);
  // Gives the rectangle a filled inside before the click at its middle, (90, 70), further down,
  // which touches no edge.
  f.Layer.Objects().GetItem(0)->SetBrushStyle(bsSolid);
  f.Layer.SetCurObjectType(otPolygon);
  f.Click(200, 50);
  f.Hover(300, 60);
  f.Click(300, 60);
  f.Hover(250, 150);
  f.Click(250, 150);
  // The double click ends the polygon without adding a node: three clicks, three nodes.
  f.Layer.DoDblClick();
  ASSERT_EQ(f.Layer.Objects().Count(), 2);
  const TZMarkerObject* poly = f.Layer.Objects().GetItem(1);
  ASSERT_EQ(poly->GetMarkerCount(), 3);
  EXPECT_NEAR(poly->Marker()[1].X, 300, 1e-9);
  EXPECT_NEAR(poly->Marker()[2].Y, 150, 1e-9);
  EXPECT_TRUE(poly->Operation & opVisible);

  // Switches from drawing to dragging, so the next click selects an object instead of starting
  // one.
  f.Command(scDrag, 0);
  f.Hover(90, 70);
  f.Click(90, 70);
  ASSERT_NE(f.Layer.Frames(), nullptr);
  f.Hover(90, 70);
  // (90, 70) is the middle of the rectangle, and the handle there, 8, moves the whole shape.
  // Dragging it by (10, 10) takes the left edge from 40 to 50 and the bottom from 100 to 110.
  ASSERT_EQ(f.Layer.HoverHandle(), 8);
  f.Mouse(QEvent::MouseButtonPress, f.At(90, 70), Qt::LeftButton, Qt::LeftButton);
  f.Drag(100, 80);
  f.Mouse(QEvent::MouseButtonRelease, f.At(100, 80), Qt::LeftButton, Qt::NoButton);
  EXPECT_NEAR(f.Layer.Objects().GetItem(0)->Marker()[0].X, 50, 1e-9);
  EXPECT_NEAR(f.Layer.Objects().GetItem(0)->Marker()[1].Y, 110, 1e-9);

  // Sub-command 1 copies the selection to the system clipboard in the marker format, and 2 pastes
  // it as a new object at the end of the list.
  f.Command(scEdit, 1);
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_TRUE(data && data->hasFormat(MarkerClipboardMime));
  f.Command(scEdit, 2);
  ASSERT_EQ(f.Layer.Objects().Count(), 3);
  EXPECT_EQ(f.Layer.Objects().GetItem(2)->OType, otRect);
  // The pasted copy gets a group of its own, so it is not tied to the original.
  EXPECT_NE(f.Layer.Objects().GetItem(2)->Group, f.Layer.Objects().GetItem(0)->Group);

  QApplication::processEvents();
  std::filesystem::create_directories(WEAVE_SCREENSHOT_DIR);
  f.Port()->grab().save(QString(WEAVE_SCREENSHOT_DIR) + "/marker-layer.png");
  SetMarkerClipboardHost(nullptr);
}

namespace {

// The dialog opened by the layer's "Properties" command, with a colour dialog that answers with Pick.
struct TMarkerPropsRig : TMarkerUiBox {
  TZMarkerLayer Twin;
  TColor Pick = 0x0000FF;
  // Becomes null by itself when the form is deleted, so the destructor can delete through it even
  // if the dialog has closed earlier.
  QPointer<TfrmGraphProperties> Form;
  TMarkerPropsRig() {
    InstallMarkerProperties();
    Layer.SetOther(&Twin);
    // The objects exist before the dialog opens, so its grids hold them from the start.
    TZMarkerObject& a = Layer.Objects().Add();
    a.OType = otRect;
    a.Marker() = {TZMarker{20, 30}, TZMarker{120, 90}};
    TZMarkerObject& b = Layer.Objects().Add();
    b.OType = otLine;
    b.Marker() = {TZMarker{200, 40}, TZMarker{260, 70}, TZMarker{300, 20}};
    Command(scProperties, 0);
    Form = dynamic_cast<TfrmGraphProperties*>(Layer.PropertiesForm());
    // Answers in place of the modal colour dialog, which would otherwise wait for a user.
    if (Form) Form->ChooseColor = [this](TColor& c) {
      c = Pick;
      return true;
    };
    QApplication::processEvents();
  }
  ~TMarkerPropsRig() {
    delete Form.data();
    SetMarkerPropertiesHost(nullptr);
  }
};

}  // namespace

// The dialogs of the kit: the properties of a layer with a line and a
// rectangle, and the save dialog of the canvas, closed once it is up.
TEST(ZMarkerPropertiesUi, EveryTextOfTheKitsDialogsHasARowInTheSixLanguages) {
  TViewTextRecorder recorder;
  {
    TMarkerPropsRig f;
    ASSERT_TRUE(f.Form);
    // AskSaveFileName does not return while its modal dialog is up, but the timer keeps firing
    // inside the dialog's event loop and rejects it from there. It repeats every 10 ms, so a tick
    // that comes too early does no harm.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
      if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) d->reject();
    });
    closer.start(10);
    std::string name;
    EXPECT_FALSE(f.Box.AskSaveFileName(name));
  }
  for (const char* reached : {"Properties: ", "Line style=Solid", "Solid", "Cross", "Rectangle", "OK",
                              "Windows bitmap (*.bmp)"})
    EXPECT_TRUE(recorder.Texts.count(reached)) << reached;
  std::string missing;
  for (const std::string& m : MissingViewTextRows(recorder.Texts)) missing += m + "\n";
  EXPECT_EQ(missing, "");
}

TEST(ZMarkerPropertiesUi, CancelRestoresSizeSmoothnessAndColoursButKeepsLineWidthAndTheTwin) {
  // The title and the caption below are compared as English text, so the language is fixed first.
  TEnglishTexts english;
  TMarkerPropsRig f;
  ASSERT_TRUE(f.Form);
  EXPECT_TRUE(f.Form->isVisible());
  EXPECT_EQ(f.Form->windowTitle(), "Properties: Marker");
  // The command shows as checked while its dialog is open.
  bool checked = false;
  for (const auto& c : f.Layer.Commands()) checked |= c.Caption == "Properties" && c.Checked;
  EXPECT_TRUE(checked);
  EXPECT_EQ(f.Form->Value(TfrmGraphProperties::vrMarkerSize), "7");
  EXPECT_EQ(f.Form->Value(TfrmGraphProperties::vrLineColor), "$0000FF00");

  // Edits reach the layer at once, without waiting for OK; that is why Cancel has something to
  // undo.
  f.Form->SetValue(TfrmGraphProperties::vrMarkerSize, "11");
  f.Form->SetValue(TfrmGraphProperties::vrSmoothness, "3");
  f.Form->SetValue(TfrmGraphProperties::vrLineWidth, "4");
  f.Form->SetValue(TfrmGraphProperties::vrShowNodes, "False");
  // Grid row 0 is the header, so row 1 is object 0. Its colour becomes Pick, 0x0000FF.
  f.Form->ObjectGrid()->setCurrentCell(1, 1);
  f.Form->ChangeObjectColor();
  EXPECT_EQ(f.Layer.Size(), 11);
  EXPECT_EQ(f.Layer.Smooth(), 3);
  EXPECT_EQ(f.Layer.PenWidth(), 4);
  EXPECT_FALSE(f.Layer.MLState() & MLBit(mlsShowNodes));
  EXPECT_EQ(f.Layer.Objects().GetItem(0)->Color(), 0x0000FFu);
  // Not a number: the old value stays.
  f.Form->SetValue(TfrmGraphProperties::vrMarkerSize, "x1");
  EXPECT_EQ(f.Layer.Size(), 11);
  EXPECT_EQ(f.Form->Value(TfrmGraphProperties::vrMarkerSize), "11");

  f.Form->Cancel();
  QApplication::processEvents();
  EXPECT_EQ(f.Layer.Size(), 7);
  EXPECT_EQ(f.Layer.Smooth(), 1);
  EXPECT_EQ(f.Layer.Objects().GetItem(0)->Color(), 0x00FF00u);
  // The line width is not among the values that Cancel puts back, so it keeps the edited 4.
  EXPECT_EQ(f.Layer.PenWidth(), 4);
  EXPECT_EQ(f.Layer.Other(), &f.Twin);
  EXPECT_EQ(f.Twin.Other(), nullptr);  // the link was one way and stays so
  EXPECT_FALSE(f.Form);                // closed and gone
  EXPECT_EQ(f.Layer.PropertiesForm(), nullptr);
}

TEST(ZMarkerPropertiesUi, HeaderRowEmptiesTheNodesAndDisablesColorAndMouseUpRefillsTheGrids) {
  TMarkerPropsRig f;
  ASSERT_TRUE(f.Form);
  f.Form->SelectObjectRow(2);
  // The line has three nodes, plus the header row. Row 3 is the third node, whose x is 300.
  EXPECT_EQ(f.Form->NodeGrid()->rowCount(), 4);
  EXPECT_EQ(f.Form->NodeGrid()->item(3, 1)->text(), "300.00");
  EXPECT_EQ(f.Layer.CurrentObject(), 1);
  EXPECT_TRUE(f.Form->ColorButton()->isEnabled());
  // The header stands for no object, so the node grid keeps only its own header and there is
  // nothing to colour.
  f.Form->SelectObjectRow(0);
  EXPECT_EQ(f.Form->NodeGrid()->rowCount(), 1);
  EXPECT_FALSE(f.Form->ColorButton()->isEnabled());

  EXPECT_EQ(f.Form->ObjectGrid()->rowCount(), 3);
  f.Layer.SetCurObjectType(otPoint);
  // Clears the selection so that the click places a new point.
  f.Layer.SetCurrentObject(-1);
  f.Click(350, 250);
  // A point needs a single click, and its mouse-up refills the open dialog: header plus three
  // objects make 4 rows.
  ASSERT_EQ(f.Form->ObjectGrid()->rowCount(), 4);
  EXPECT_EQ(f.Form->ObjectGrid()->item(3, 1)->text(), "Point");
  EXPECT_EQ(f.Form->ObjectGrid()->item(2, 4)->text(), "0.00");
}

TEST(ZMarkerPropertiesUi, AnObjectWithItsOwnColourFramesItsCellsInIt) {
  TMarkerPropsRig f;
  ASSERT_TRUE(f.Form);
  f.Layer.Objects().GetItem(1)->SetColor(0xFF0000);  // blue as TColor
  // The colour was set directly on the object, so the grids have to be filled again to show it.
  f.Form->FillGrids();
  f.Form->resize(700, 450);
  QApplication::processEvents();
  QTableWidget* grid = f.Form->ObjectGrid();
  QImage shot = grid->viewport()->grab().toImage();
  // Row 2 is object 1, which has its own colour; row 1 is object 0, which follows the layer.
  QRect own = grid->visualItemRect(grid->item(2, 1));
  QRect follows = grid->visualItemRect(grid->item(1, 1));
  EXPECT_EQ(shot.pixelColor(own.left(), own.center().y()), QColor(0, 0, 255));
  EXPECT_EQ(shot.pixelColor(follows.left(), follows.center().y()), QColor(0, 255, 0));  // the layer's pen
  // The colour must only frame the cell and not fill it.
  EXPECT_NE(shot.pixelColor(own.center()), QColor(0, 0, 255));
  std::filesystem::create_directories(WEAVE_SCREENSHOT_DIR);
  f.Form->grab().save(QString(WEAVE_SCREENSHOT_DIR) + "/marker-properties.png");
}

TEST(ZRegionLayerUi, ZoomedInARegionShowsItsPixelOutlineAndARasterLiesOverThePicture) {
  TMarkerUiBoxOf<TZRegionLayer> f;
  TZRasterLayer raster;
  raster.AttachToControl(&f.Box.Image(), true);
  raster.SetVisible(true);
  // With red at 0, an overlay pixel (x, y) has blue x and green y, so its colour tells which pixel
  // was drawn.
  auto overlay = MakePicture(20, 10, 0);
  raster.SetZoomFilter(sfBox);

  // Moving ants would break up the outline; the pixel count below needs a steady red line.
  f.Layer.SetMarchingAnts(false);
  f.Layer.SetPenColor(0x0000FF);  // red as TColor
  f.Layer.SetCurObjectType(otPolygon);
  f.Click(120, 80);
  f.Hover(200, 90);
  f.Click(200, 90);
  f.Hover(160, 150);
  f.Click(160, 150);
  f.Layer.DoDblClick();
  ASSERT_EQ(f.Layer.Objects().Count(), 1);
  f.Layer.SetPixelOutline(true);
  EXPECT_TRUE(f.Layer.HasRegionOutline);
  // Zoomed in: the polygon's box fills most of the view.
  f.Box.Image().SetZoom(4);
  QApplication::processEvents();
  double sx, ox, sy, oy;
  int offX, offY;
  f.Box.Image().Izc().GetTransform(sx, ox, sy, oy, offX, offY);
  ASSERT_GT(sx, 2);
  // Scrolls (110, 75) towards the top left corner, which leaves the region's first corner (120,
  // 80) a little inside the view.
  f.Box.horizontalScrollBar()->setValue(static_cast<int>(110 * sx));
  f.Box.verticalScrollBar()->setValue(static_cast<int>(75 * sy));
  QApplication::processEvents();
  // 20 by 10 units, the size of the overlay, so one raster pixel covers exactly one bitmap unit.
  raster.SetRasterRect(TRect{126, 78, 146, 88});
  raster.SetBitmap(overlay.get());
  QApplication::processEvents();
  QImage shot = f.Port()->grab().toImage();
  // The outline runs on pixel corners: along the top of the region's first row of pixels (right of the tool bar).
  QPoint corner = f.At(122, 80);
  // Looks at three rows to allow for rounding, yet asks for 16 hits, as many as one full row has.
  // At zoom 4, 16 screen pixels are 4 bitmap units, from 122 to 126, so the scan ends where the
  // raster begins.
  int red = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = 0; dx < 16; ++dx) red += shot.pixelColor(corner.x() + dx, corner.y() + dy) == QColor(255, 0, 0);
  EXPECT_GE(red, 16) << corner.x() << "," << corner.y();
  // Inside the first row of pixels nothing is drawn: the vector outline (a slanted line) is not shown.
  EXPECT_NE(shot.pixelColor(f.At(122, 80.5)), QColor(255, 0, 0));
  // The raster's pixel (1, 0) covers bitmap unit (127, 78): blue 1, green 0, red 0.
  QPoint inside = f.At(127.5, 78.5);
  EXPECT_EQ(shot.pixelColor(inside), QColor(0, 0, 1)) << inside.x() << "," << inside.y();
  std::filesystem::create_directories(WEAVE_SCREENSHOT_DIR);
  shot.save(QString(WEAVE_SCREENSHOT_DIR) + "/region-outline.png");
  // The raster was attached by hand, so it is also detached by hand while the box and the overlay
  // still exist.
  raster.AttachToControl(&f.Box.Image(), false);
}
