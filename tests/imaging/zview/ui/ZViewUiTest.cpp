/*
 * Checks the Qt side of the viewer's cursors, menus and layer toolbar. The menu tests build
 * TZMenuItem trees, turn them into a QMenu and trigger the actions. The toolbar tests attach
 * layers to a fake view whose support object the bar was built on, then look at the bar's parent,
 * buttons and grabbed pixels. Buttons(0) holds one button for each attached layer and Buttons(1)
 * the commands of the active one.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPixmap>
#include <filesystem>

#include "../ZViewFakes.h"
#include "imaging/ZBitmap.h"
#include "imaging/zview/ZMarkerLayer.h"
#include "imaging/zview/ZMenu.h"
#include "imaging/zview/ZViewHelpers.h"
#include "imaging/zview/ui/ZCursors.h"
#include "imaging/zview/ui/ZLayerToolbar.h"
#include "imaging/zview/ui/ZMenuUi.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"

namespace {

TEST(ZCursors, ZoomCursorsAreInstalledAsFourAndFive) {
  SetResourcesFolder(WEAVE_RESOURCES_DIR);
  // Neither a name without a cursor nor a name that is a path loads anything. Number 41 thus stays
  // empty, and asking for it at the end gives the plain arrow.
  EXPECT_FALSE(LoadCursorResource(40, "NO_SUCH_CURSOR"));
  EXPECT_FALSE(LoadCursorResource(41, "../glyphs/ACTIVE"));
  InstallViewCursors();
  for (int id : {crZoomIn, crZoomOut}) {
    ASSERT_TRUE(HasScreenCursor(id));
    QCursor c = ScreenCursor(id);
    EXPECT_EQ(c.pixmap().size(), QSize(32, 32));
    EXPECT_EQ(c.hotSpot(), QPoint(12, 12));
  }
  EXPECT_EQ(ScreenCursor(41).shape(), Qt::ArrowCursor);
}

TEST(ZMenuUi, ItemsBecomeActionsThatClickThem) {
  TZMenuItem items;
  int clicked = 0;
  // The handler copies the sender's Tag, so the 7 given here shows later that the action clicked
  // this very item.
  items.Add(NewMenuItem("Copy", scCtrl | 'B', true, true, [&](TZComponent* s) { clicked = s->Tag; }, 0, "", 7, -1));
  items.AddSeparator();
  items.Add(NewMenuItem("Off", 0, false, false, nullptr, 0, "", 0, -1));
  auto group = std::make_unique<TZMenuItem>();
  group->Caption = "Group";
  group->Add(NewMenuItem("Inner", scShift | 0x71, false, true, nullptr, 0, "", 0, -1));
  // The submenu is handed over to items, and group is empty from here on.
  items.Add(std::move(group));
  QMenu menu;
  FillQMenu(menu, items, nullptr);
  QList<QAction*> a = menu.actions();
  ASSERT_EQ(a.size(), 4);
  EXPECT_EQ(a[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_B));
  EXPECT_TRUE(a[0]->isChecked());
  EXPECT_TRUE(a[1]->isSeparator());
  EXPECT_FALSE(a[2]->isEnabled());
  ASSERT_NE(a[3]->menu(), nullptr);
  // 0x71 is the virtual key code of F2, which has to become Qt's own key.
  EXPECT_EQ(a[3]->menu()->actions()[0]->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F2));
  a[0]->trigger();
  EXPECT_EQ(clicked, 7);
}

TEST(ZMenuUi, ACommandThatFailsTellsWhy) {
  // The view's "Save to File" into a folder that is not there.
  TKeptMessages kept;
  SetUserInterface(&kept);
  TZBitmap buffer;
  buffer.AllocateInMemory(4, 3, pf32bit, false);
  const std::string target = (std::filesystem::temp_directory_path() / "no-such-folder-of-the-view" / "view.bmp").string();
  TZMenuItem items;
  items.Add(NewMenuItem("Save to File", 0, false, true, [&](TZComponent*) { buffer.WriteToFile(target); }, 0, "", 0, -1));
  QMenu menu;
  FillQMenu(menu, items, nullptr);
  menu.actions()[0]->trigger();
  // Taken out before the first ASSERT: a failing one leaves the test at once, and the interface
  // would still point to the local kept.
  SetUserInterface(nullptr);
  ASSERT_EQ(kept.Messages.size(), 1u);
  EXPECT_EQ(kept.Messages[0].Kind, TMsgKind::Error);
  EXPECT_NE(kept.Messages[0].Text.find("view.bmp"), std::string::npos) << kept.Messages[0].Text;
  EXPECT_FALSE(std::filesystem::exists(target));
}

// The order of the members matters: bar is built from view and window, so it stands last. Members
// are destroyed in reverse, so bar leaves the window's children before the window would delete it
// as one of them.
struct TToolbarFixture {
  QWidget window;
  TFakeView view;
  TZLayerToolbar bar{view.Support, &window};
  TToolbarFixture() {
    window.resize(400, 300);
  }
};

// Looks at the drawn pixels, as the number on a button is neither its text nor its tooltip. The
// limits leave room for the softened edges of the digits.
bool HasRed(QWidget& w) {
  QImage img = w.grab().toImage();
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      QColor c = img.pixelColor(x, y);
      if (c.red() > 200 && c.green() < 60 && c.blue() < 60) return true;
    }
  return false;
}

TEST(ZLayerToolbar, FloatsInTheWindowWhileALayerWantsAButton) {
  TToolbarFixture f;
  // Without a layer the bar has no parent; attaching the first one puts it into the window, and
  // detaching the last takes it out again.
  EXPECT_EQ(f.bar.parentWidget(), nullptr);
  TZGraphLayer l;
  l.RegisterCommand("", "Run", nullptr, 0, false, false, true, true, nullptr, 0, cpBand, 0, 0);
  l.AttachToControl(&f.view, true);
  EXPECT_EQ(f.bar.parentWidget(), &f.window);
  EXPECT_FALSE(f.bar.isHidden());
  EXPECT_EQ(f.bar.Buttons(0).size(), 1u);
  // Two buttons side by side and the frame on both sides.
  EXPECT_EQ(f.bar.width(), 2 * TZLayerToolbar::ButtonSize + 2 * f.bar.frameWidth());
  // Only an active layer shows its commands, so the button for "Run" appears now, and the layer's
  // own button is pressed.
  l.SetActive(true);
  ASSERT_EQ(f.bar.Buttons(1).size(), 1u);
  EXPECT_EQ(f.bar.Buttons(1)[0]->toolTip(), "Run");
  EXPECT_TRUE(f.bar.Buttons(0)[0]->isChecked());
  l.AttachToControl(&f.view, false);
  EXPECT_EQ(f.bar.parentWidget(), nullptr);
}

// Three alike layers share one caption. The first keeps its plain button, and numbering starts
// with the second.
TEST(ZLayerToolbar, RepeatedCaptionsAreNumberedInRed) {
  TToolbarFixture f;
  TZGraphLayer a, b, c;
  for (TZGraphLayer* l : {&a, &b, &c}) {
    l->SetLayerState(DefaultLayerState & ~LayerStateBit(lsOwnerDrawButton));
    l->AttachToControl(&f.view, true);
  }
  f.window.show();
  ASSERT_EQ(f.bar.Buttons(0).size(), 3u);
  EXPECT_FALSE(HasRed(*f.bar.Buttons(0)[0]));
  EXPECT_TRUE(HasRed(*f.bar.Buttons(0)[1]));
  EXPECT_TRUE(HasRed(*f.bar.Buttons(0)[2]));
}

TEST(ZLayerToolbar, ClicksAndTheRightButtonMenuReachTheLayer) {
  TToolbarFixture f;
  TZGraphLayer l;
  l.AttachToControl(&f.view, true);
  // The first click makes the layer visible and the second one active, so the order of the two
  // checks counts.
  f.bar.Buttons(0)[0]->click();
  EXPECT_TRUE(l.Visible());
  f.bar.Buttons(0)[0]->click();
  EXPECT_TRUE(l.Active());
  static int popups = 0;
  // The hook takes the place of opening the menu, which would wait for the user. Only a menu with
  // more than four entries counts. popups is static so that the lambda can use it without a
  // capture.
  PopupZMenuHook = [](TZPopupMenu& m, const QPoint&) { popups += m.Items.Count() > 4; };
  f.view.Support.LayerButtonMouseDown(*f.view.Support.LayerButton(&l), mbRight);
  PopupZMenuHook = nullptr;
  EXPECT_EQ(popups, 1);
}

// Every button of a marker layer offering all its commands shows its picture;
// a layer of the user's own, with no picture for its caption, shows the
// caption's first two letters.
TEST(ZLayerToolbar, ButtonsShowTheirGlyphsAndACaptionWithoutOneItsFirstLetters) {
  SetResourcesFolder(WEAVE_RESOURCES_DIR);
  ResetGlyphImageList();
  TToolbarFixture f;
  TZMarkerLayer marker;
  marker.SetObjectType(0xFF);
  marker.SetStandardCommand(~TStandardCommand(0));
  TZGraphLayer own;
  own.SetCaption("Sketch");
  // The list's type is spelled out because the two layers are of different classes and share only
  // the base pointer.
  for (TCustomZGraphLayer* l : std::initializer_list<TCustomZGraphLayer*>{&marker, &own}) {
    l->AttachToControl(&f.view, true);
    l->SetVisible(true);
  }
  marker.SetActive(true);
  f.bar.LayoutChanged(10 * TZLayerToolbar::ButtonSize);
  f.window.show();
  QApplication::processEvents();
  ASSERT_EQ(f.bar.Buttons(0).size(), 2u);
  ASSERT_GE(f.bar.Buttons(1).size(), 30u);
  // The marker layer's button and all its commands; the button of own is left out, as it shows
  // letters and is checked by itself below.
  std::vector<TLayerToolButton*> pictured{f.bar.Buttons(0)[0]};
  pictured.insert(pictured.end(), f.bar.Buttons(1).begin(), f.bar.Buttons(1).end());
  int checked = 0, disabled = 0;
  for (TLayerToolButton* b : pictured) {
    EXPECT_FALSE(b->icon().isNull()) << b->toolTip().toStdString();
    EXPECT_EQ(b->text(), "") << b->toolTip().toStdString();
    // Both states are counted to make sure that the loop met pressed and greyed buttons, not just
    // plain ones.
    checked += b->isChecked();
    disabled += !b->isEnabled();
  }
  // The picture shows the glyphs on the bar's ground, pressed and greyed too.
  EXPECT_GT(checked, 0);
  EXPECT_GT(disabled, 0);
  EXPECT_TRUE(f.bar.Buttons(0)[1]->icon().isNull());
  EXPECT_EQ(f.bar.Buttons(0)[1]->text(), "Sk");
  std::filesystem::create_directories(WEAVE_SCREENSHOT_DIR);
  f.bar.grab().save(QString(WEAVE_SCREENSHOT_DIR) + "/layer-toolbar-glyphs.png");
  for (TCustomZGraphLayer* l : std::initializer_list<TCustomZGraphLayer*>{&marker, &own}) l->AttachToControl(&f.view, false);
  ResetGlyphImageList();
}

TEST(ZLayerToolbar, DraggedOutsideItComesBackAtTheNextResize) {
  TToolbarFixture f;
  TZGraphLayer l;
  l.AttachToControl(&f.view, true);
  f.window.show();
  f.bar.move(380, 290);  // partly outside, as a drag may leave it
  // One pixel more is enough: a resize to the same size would send no event, and the bar would
  // stay where the move left it.
  f.window.resize(401, 300);
  QApplication::processEvents();
  EXPECT_LE(f.bar.x() + f.bar.width(), 400);
  EXPECT_LE(f.bar.y() + f.bar.height(), 300);
  EXPECT_GE(f.bar.x(), 0);
}

}  // namespace
