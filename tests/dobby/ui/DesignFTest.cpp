// The 2D design window: drawing, scroll limits, zoom from the main window, the
// commands, and the mouse, the overlay and the weave drops driven through its widgets.
#include "dobby/DesignF.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <filesystem>

#include "dobby/DesignCommands.h"
#include "frame/ui/RSRulerBox.h"
#include "imaging/zview/ui/ZImageBox.h"
#include "document/DM.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/WeavePicture.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"
#include "frame/ui/MainActions.h"
#include "shell/ui/MainForm.h"
#include "frame/ui/WeaveMimeData.h"

#include "../../support/StripedTwill.h"

namespace {

TSettingsFolders TempFolders() {
  std::string dir = PrivateTempFolder() + "design-" + NewGuidText() + "/";
  TSettingsFolders f{dir + "cfg/", dir + "data/", dir + "docs/"};
  ForceDirectories(f.SettingsFolder);
  ForceDirectories(f.AppDataProductFolder);
  return f;
}

}  // namespace

// The pictures painted straight from their bitmaps are the pixels the image
// box paints from its own copy: a striped twill at reductions, one to one and
// enlargements, scrolled, into a part of the window too.
TEST(DesignForm, PicturesPaintedDirectlyGiveTheImageBoxsPixels) {
  TScopedScriptedUI ui;
  auto main = std::make_unique<TMainForm>(TempFolders());
  TDM& dm = DM();
  MakeStripedTwill(dm);
  TDesignForm form(dm, main.get());
  form.resize(640, 420);
  form.show();
  QApplication::processEvents();
  auto render = [&](bool directly, const QRegion& region) {
    DesignPicturesPaintDirectly = directly;
    QImage image(form.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(0xFF203040u);
    form.render(&image, QPoint(), region);
    DesignPicturesPaintDirectly = true;
    return image;
  };
  const QRegion whole, part(37, 21, 301, 177);
  for (int zoom : {5, 10, 25, 50, 100, 300, 800})
    for (int scroll : {0, 137}) {
      main->DesignZoomPercent = zoom;
      form.HorzScrollBar()->setValue(scroll);
      form.VertScrollBar()->setValue(scroll / 2);
      form.DrawTissu();
      for (const QRegion& region : {whole, part})
        EXPECT_EQ(render(true, region), render(false, region)) << zoom << " % scrolled " << scroll;
      if (scroll == 0 && (zoom == 5 || zoom == 300)) {
        EXPECT_TRUE(render(true, whole).save(QString(WEAVE_SCREENSHOT_DIR "/design2d-zoom-%1.png").arg(zoom)));
      }
    }
}

TEST(DesignForm, DrawsTheFabricAndFollowsTheZoom) {
  TScopedScriptedUI ui;
  TDMOwner dataModule;
  auto main = std::make_unique<TMainForm>(TempFolders());
  TDM& dm = dataModule.Get();
  dm.Doc().WarpFinishedDensity = 20;
  dm.Doc().WeftFinishedDensity = 10;
  for (int i = 0; i < MaxSequenceEntries; ++i) dm.Doc().WarpSequence[i] = std::uint8_t(i % 2);
  dm.Doc().WarpColours[0] = RGBColor(255, 0, 0);
  dm.Doc().WarpColours[1] = RGBColor(0, 0, 255);
  main->DesignZoomPercent = 100;
  {
    TDesignForm form(dm, main.get());
    form.resize(500, 400);
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(DesignForm.data(), &form);
    const QImage& warp = form.WarpZone()->Picture();
    ASSERT_FALSE(warp.isNull());
    EXPECT_EQ(warp.pixel(0, 10), 0xFFFF0000u);
    EXPECT_EQ(warp.pixel(1, 10), 0xFF0000FFu);
    // The image box shows the picture at actual size from the top-left corner.
    QImage shown = form.WarpZone()->Box()->viewport()->grab().toImage();
    EXPECT_EQ(shown.pixel(0, 10), 0xFFFF0000u);
    EXPECT_EQ(shown.pixel(1, 10), 0xFF0000FFu);
    EXPECT_EQ(form.HorzScrollBar()->maximum(), 5000 - form.PaintBox()->width());
    EXPECT_DOUBLE_EQ(form.Ruler(0)->DotPerUnit(), 20.0);
    EXPECT_DOUBLE_EQ(form.Ruler(2)->DotPerUnit(), 10.0);

    main->DesignZoomPercent = 400;
    dm.NotifyObservers([](IFabricObserver& o) { o.DrawTissu(); });
    EXPECT_DOUBLE_EQ(form.Ruler(0)->DotPerUnit(), 80.0);
    EXPECT_EQ(form.EndAtX(7), 1);
    EXPECT_EQ(form.WarpZone()->Picture().pixel(6, 10), 0xFF0000FFu);
    form.HorzScrollBar()->setValue(10);
    EXPECT_NEAR(form.Ruler(0)->ViewPos(), 10.0 / 20.0, 1e-9);
  }
  EXPECT_EQ(DesignForm.data(), nullptr);
}

TEST(DesignForm, CommandsOpenTheWindowAndTheEntryFormActions) {
  TScopedScriptedUI ui;
  TDMOwner dataModule;  // the commands' DM()
  auto main = std::make_unique<TMainForm>(TempFolders());
  AttachDesignCommands(*main);
  for (auto name : {"ActShowDesigner", "ActKeybd", "ActClavier"}) EXPECT_TRUE(main->Actions().HasHandler(name)) << name;
  main->show();
  // The table keeps the command off until a fabric is there.
  main->Actions().Find("ActShowDesigner")->setEnabled(true);
  main->Actions().Find("ActShowDesigner")->trigger();
  QApplication::processEvents();
  ASSERT_NE(DesignForm.data(), nullptr);
  EXPECT_EQ(main->DocumentArea()->subWindowList().size(), 1);
  main->Actions().Find("ActShowDesigner")->trigger();
  EXPECT_EQ(main->DocumentArea()->subWindowList().size(), 1) << "one window only";
  main->DocumentArea()->closeAllSubWindows();
  QApplication::processEvents();
  EXPECT_EQ(DesignForm.data(), nullptr);
}

namespace {

// A fresh fabric: 12 ends A A A B B B B B B C C C on a plain weave, picks A B.
TFabricDocument& FreshDesignFabric(TDM& dm) {
  dm.ReplaceDocument(std::make_unique<TFabricDocument>(7));
  auto& d = dm.Doc();
  d.JacquardMode = false;
  d.ShaftCount = 2;
  d.PegPlanPicks = 2;
  d.DraftingRepeat = 12;
  d.PegPlan = {{0, 1}, {1, 0}};
  for (int i = 0; i < MaxSequenceEntries; ++i) d.Drafting[i] = i % 2;
  d.WarpRepeat = 12;
  for (int i = 0; i < 12; ++i) d.WarpSequence[i] = std::uint8_t(i < 3 ? 0 : i < 9 ? 1 : 2);
  d.WeftRepeat = 2;
  d.WeftSequence[0] = 0;
  d.WeftSequence[1] = 1;
  dm.RepeatWarpSequence();
  dm.RepeatWeftSequence();
  d.WarpColours[0] = RGBColor(200, 40, 40);
  d.WarpColours[1] = RGBColor(40, 160, 60);
  d.WarpColours[2] = RGBColor(240, 220, 80);
  d.WarpColours[3] = RGBColor(30, 30, 140);
  d.WeftColours[0] = RGBColor(250, 250, 250);
  d.WeftColours[1] = RGBColor(20, 20, 20);
  d.WeftColours[3] = RGBColor(120, 60, 160);
  return d;
}

void Mouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QMouseEvent e(type, QPointF(at), target->mapToGlobal(QPointF(at)), button, buttons, modifiers);
  QApplication::sendEvent(target, &e);
}

// Press at from, move to to with the button held, release there.
void Drag(QWidget* target, QPoint from, QPoint to, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = {}) {
  Mouse(target, QEvent::MouseButtonPress, from, button, button, modifiers);
  Mouse(target, QEvent::MouseMove, to, Qt::NoButton, button, modifiers);
  Mouse(target, QEvent::MouseButtonRelease, to, button, Qt::NoButton, modifiers);
}

std::string Letters(const TByteSequence& s, int from, int to) {
  std::string out;
  for (int i = from; i <= to; ++i) out += s[std::size_t(i)] == 255 ? '@' : char('A' + s[std::size_t(i)]);
  return out;
}

struct DesignFormEditing : ::testing::Test {
  TScopedScriptedUI ui;
  // The commands reach it through DM(): each test starts from a fresh one.
  TDMOwner dataModule;
  std::unique_ptr<TMainForm> main = std::make_unique<TMainForm>(TempFolders());
  TDM& dm = dataModule.Get();
  TFabricDocument& doc = FreshDesignFabric(dm);
  void SetUp() override {
    DesignLayerSequence().clear();
    main->DesignZoomPercent = 400;
    main->Actions().Find("ActProtectDesign")->setChecked(false);
  }
  void TearDown() override {
    DesignLayerSequence().clear();
    dm.CurrentWarpColour = dm.CurrentWeftColour = 0;
  }
};

}  // namespace

TEST_F(DesignFormEditing, SyntheticDragsPaintEndsAndPicksThenUndo) {
  TDesignForm form(dm, main.get());
  form.resize(600, 400);
  form.show();
  QApplication::processEvents();
  QWidget* box = form.PaintBox()->Box()->viewport();
  const int bottom = form.PaintBox()->height() - 1;
  dm.CurrentWarpColour = 3;
  dm.CurrentWeftColour = 3;
  // At 400 % an end is 4 pixels wide: x 8 is end 2, x 25 end 6.
  Drag(box, {8, bottom}, {25, bottom}, Qt::LeftButton);
  EXPECT_EQ(Letters(doc.WarpSequence, 0, 8), "AADDDDDBB");
  EXPECT_EQ(form.WarpZone()->Picture().pixel(4 * 4 + 1, 20), 0xFF1E1E8Cu) << "the strip shows it at once";
  dm.UndoEdit();
  EXPECT_EQ(Letters(doc.WarpSequence, 0, 8), "AAABBBBBB");

  // The right button paints picks from the bottom up.
  Drag(box, {0, bottom}, {0, bottom - 12}, Qt::RightButton);
  EXPECT_EQ(Letters(doc.WeftSequence, 0, 4), "DDDDA");
  EXPECT_EQ(doc.WeftRepeat, 4);
  dm.UndoEdit();
  EXPECT_EQ(Letters(doc.WeftSequence, 0, 3), "ABAB");
  EXPECT_EQ(doc.WeftRepeat, 2);

  // Protection on: the same drag changes nothing.
  main->Actions().Find("ActProtectDesign")->setChecked(true);
  Drag(box, {8, bottom}, {25, bottom}, Qt::LeftButton);
  EXPECT_EQ(Letters(doc.WarpSequence, 0, 8), "AAABBBBBB");
  // The status bar follows the pointer.
  EXPECT_EQ(main->StatusPanel(2)->text().toStdString(), "Fil : 7 | Duite : 1");
}

TEST_F(DesignFormEditing, ToolsActOnceAndTheStripsSelectAndPaste) {
  TDesignForm form(dm, main.get());
  form.resize(600, 400);
  form.show();
  QApplication::processEvents();
  QWidget* box = form.PaintBox()->Box()->viewport();
  QWidget* warp = form.WarpZone()->Box()->viewport();
  QAction* repeat = main->Actions().Find("ActRepeatDesign");
  repeat->setChecked(true);
  Mouse(box, QEvent::MouseButtonPress, {17, 10}, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(doc.WarpRepeat, 5);
  EXPECT_FALSE(repeat->isChecked()) << "the tool is used once";

  // Ctrl-clicks on two runs of the warp strip select from the first's start to the second's end.
  Mouse(warp, QEvent::MouseButtonPress, {1, 10}, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
  Mouse(warp, QEvent::MouseButtonPress, {13, 10}, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(form.View().SelWarpFirst, 0);
  EXPECT_EQ(form.View().SelWarpLast, 4);

  // The pending sequence's overlay follows a Shift drag and is pasted on release.
  DesignLayerSequence() = {2, 3, 2, 3, 2, 3};
  form.FillLayers();
  EXPECT_FALSE(form.WarpZone()->OverlayVisible());
  Mouse(warp, QEvent::MouseMove, {40, 10}, Qt::NoButton, Qt::NoButton, Qt::ShiftModifier);
  EXPECT_TRUE(form.WarpZone()->OverlayVisible());
  EXPECT_EQ(form.WarpZone()->OverlayGeometry(), QRect(40, 0, 24, 28));
  std::filesystem::create_directories(WEAVE_SCREENSHOT_DIR);
  EXPECT_TRUE(form.grab().save(WEAVE_SCREENSHOT_DIR "/design2d-editing.png"));
  Mouse(warp, QEvent::MouseButtonRelease, {40, 10}, Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
  EXPECT_EQ(Letters(doc.WarpSequence, 10, 15), "CDCDCD");
  EXPECT_EQ(doc.WarpRepeat, 17);
  EXPECT_EQ(doc.WarpColourCount, 4) << "the release counts the colours";
  Mouse(warp, QEvent::MouseMove, {44, 10}, Qt::NoButton, Qt::NoButton);
  EXPECT_FALSE(form.WarpZone()->OverlayVisible());
}

TEST_F(DesignFormEditing, LibraryWeavesDropOnTheStripsOfADobbyFabricOnly) {
  TDesignForm form(dm, main.get());
  form.resize(600, 400);
  form.show();
  QApplication::processEvents();
  // A 4 x 4 weave whose pick p raises end p.
  TZDataBitMap raster;
  AllocateWeave(raster, 4, 4, WeaveWeftUp);
  for (int p = 0; p < 4; ++p) raster.SetByte(p, 3 - p, WeaveWarpUp);
  std::unique_ptr<QMimeData> data(NewWeaveMimeData("twill", WeavePictureBytes(raster)));
  QWidget* warp = form.WarpZone()->Box()->viewport();
  EXPECT_TRUE(form.AcceptsWeaveDrop(data.get()));
  // End 5 lies in the run of B, ends 3 to 8.
  // Qt hands a drop only to the widget that took the drag's entry.
  QDragEnterEvent enter(QPoint(21, 10), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(warp, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(21, 10), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(warp, &drop);
  EXPECT_TRUE(drop.isAccepted());
  dm.ComposeWeaveMatrix();
  EXPECT_EQ(doc.PegPlanPicks, 4);
  std::string raised;
  for (int e = 3; e <= 8; ++e) raised += char('0' + doc.WeavePoint(e, 1));
  EXPECT_EQ(raised, "101110") << "ends 1, 2, 3, 4, 1, 2 of the weave";
  dm.UndoEdit();
  EXPECT_EQ(doc.PegPlanPicks, 2);

  QMimeData other;
  other.setText("not a weave");
  QDragEnterEvent refused(QPoint(21, 10), Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(warp, &refused);
  EXPECT_FALSE(refused.isAccepted());
  doc.JacquardMode = true;
  EXPECT_FALSE(form.AcceptsWeaveDrop(data.get()));
  doc.JacquardMode = false;
}
