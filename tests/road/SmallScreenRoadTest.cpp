// A laptop user's road: the large windows the ribbon opens, opened on a
// screen of 1280 x 720 and on one whose panel leaves 680 of it, each lie
// within the room the screen leaves, a title bar included; on 1920 x 1080
// each keeps the size it is laid out for.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <utility>

#include "../support/ScreenRun.h"
#include "ActionWalk.h"
#include "RoadFixture.h"

namespace {

struct SmallScreenRoad : RoadFixture {
  void Prepare() override { PrepareWalk(*this); }
  void OpenFixture(bool jacquard) {
    ui.FileAnswers = {Fabric(jacquard ? "fixture-jacquard.zqf" : "fixture-dobby.zqf")};
    Run("ActOpen");
    form->Actions().RunUpdates();
  }
};

TEST_F(SmallScreenRoad, LargeWindowsOpenWithinTheScreenTitleBarIncluded) {
  const struct {
    const char* Action;
    bool Jacquard;
    const char* Window;
    QSize LaidOut;  // on the large screen; none where the layout sets it
  } windows[] = {
      {"ActWeaveLibrary", false, "FlipWeaveForm", {}},
      {"ActMultiPrint", false, "MultiImpForm", {1100, 680}},
      {"ActMultiFabric", false, "MultiFabricForm", {1100, 680}},
      {"ActClassique", false, "classicform", {1100, 650}},
      {"Act3DDetail", false, "Fabric3DForm", {1040, 680}},
      // Through the export window's "Fonctions spéciales".
      {"ActExportMachineSmall", true, "FunctionsForm", {1100, 700}},
      {"ActOpenCard", true, "ImportCardFrom", {}},
  };
  for (const auto& [width, height] : {std::pair{1280, 720}, std::pair{1280, 680}, std::pair{1920, 1080}}) {
    if (!OnScreenOf(width, height)) continue;
    WriteWalkFixtures(*this);
    for (const auto& w : windows) {
      SCOPED_TRACE(w.Window);
      OpenFixture(w.Jacquard);
      bool looked = false;
      const auto look = [&](QWidget& window) {
        if (std::exchange(looked, true)) return;
        EXPECT_TRUE(FitsWithTitleBar(window)) << window.frameGeometry().x() << "," << window.frameGeometry().y() << " "
                                              << window.frameGeometry().width() << " x "
                                              << window.frameGeometry().height();
        if (width == 1920 && w.LaidOut.isValid()) {
          EXPECT_EQ(window.size(), w.LaidOut);
        }
        // The card sources scroll where the screen is too low for them, and are never squeezed.
        if (auto* column = window.findChild<QScrollArea*>("SourcesScroll")) {
          EXPECT_GE(column->widget()->height(), column->widget()->minimumSizeHint().height());
          EXPECT_EQ(column->verticalScrollBar()->maximum() > 0, height == 680);
        }
        KeepScreenshot(window, "small-screen-" + std::string(w.Window) + "-" + std::to_string(height) + ".png");
      };
      TWindowCloser closer([&](QWidget& shown) {
        if (shown.objectName() == "MecanicForm") {
          shown.findChild<QPushButton*>("ActCustomSettingsBtn")->click();
          return true;
        }
        if (shown.objectName() == w.Window) look(shown);
        return false;
      });
      Run(w.Action);
      QApplication::processEvents();
      for (QWidget* t : QApplication::topLevelWidgets())
        if (t->isVisible() && t->objectName() == w.Window) look(*t);
      EXPECT_TRUE(looked);
      CloseWalkWindows(*this);
    }
  }
}

}  // namespace
