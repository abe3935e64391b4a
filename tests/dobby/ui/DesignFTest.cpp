// The 2D design window: drawing, scroll limits, zoom from the main window, the commands.
#include "dobby/DesignF.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>

#include "dobby/DesignCommands.h"
#include "shell/ui/RSRulerBox.h"
#include "imaging/zview/ui/ZImageBox.h"
#include "document/DM.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"
#include "shell/ui/MainActions.h"
#include "shell/ui/MainForm.h"

namespace {

TSettingsFolders TempFolders() {
  std::string dir = PrivateTempFolder() + "design-" + NewGuidText() + "/";
  TSettingsFolders f{dir + "cfg/", dir + "data/", dir + "docs/"};
  ForceDirectories(f.SettingsFolder);
  ForceDirectories(f.AppDataProductFolder);
  return f;
}

}  // namespace

TEST(DesignForm, DrawsTheFabricAndFollowsTheZoom) {
  TScopedScriptedUI ui;
  auto main = std::make_unique<TMainForm>(TempFolders());
  TDM& dm = DM();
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
