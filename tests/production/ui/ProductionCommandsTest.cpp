/*
 * Checks the production commands through the actions of the main window: when they are enabled,
 * which dialog a trigger opens, and how many converter windows result. The fixture attaches the
 * commands to a real form and points the yarn folder at the test's own directory. A test changes
 * the fabric, lets RunUpdates bring the actions up to date, and then reads or triggers them.
 */
#include "production/ui/ProductionCommands.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTimer>

#include "../ProductionFixture.h"
#include "../../support/MainWindowFixture.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"
#include "production/ui/DB1ImportF.h"
#include "frame/ui/MainActions.h"
#include "shell/ui/MainForm.h"

namespace {

struct TProductionWindow : WindowFixture {
  TProductionWindow() : WindowFixture({"prodcmds"}) {}
  void Prepare() override { dm.Settings.DefaultYarnFolder = dir; }
  void Attach() override { AttachProductionCommands(*form, dm); }
};

TEST_F(TProductionWindow, ProductionOpensTheLoomDialogForADobbyFabric) {
  form->Actions().RunUpdates();
  EXPECT_FALSE(Act("ActExportMachineSmall")->isEnabled());
  commands->Files().NewDobby();
  form->Actions().RunUpdates();
  ASSERT_TRUE(Act("ActExportMachineSmall")->isEnabled());
  QString shown;
  // Queued before the trigger because the dialog is modal: trigger() returns once it is closed, so
  // the timer has to fire inside the dialog's own event loop.
  QTimer::singleShot(0, [&] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      shown = w->objectName();
      w->close();
    }
  });
  Act("ActExportMachineSmall")->trigger();
  EXPECT_EQ(shown, "MachineForm");
  // A jacquard fabric opens the jacquard export dialog instead.
  dm.Doc().JacquardMode = true;
  form->Actions().RunUpdates();
  EXPECT_TRUE(Act("ActExportMachineSmall")->isEnabled());
  EXPECT_FALSE(Act("ActDB1Converter")->isEnabled());
}

TEST_F(TProductionWindow, ConverterIsOneWindowBroughtToTheFront) {
  form->Actions().RunUpdates();
  ASSERT_TRUE(Act("ActDB1Converter")->isEnabled());
  Act("ActDB1Converter")->trigger();
  Act("ActDB1Converter")->trigger();
  const auto windows = form->findChildren<TDB1Importer*>();
  ASSERT_EQ(windows.size(), 1);
  EXPECT_TRUE(windows[0]->isVisible());
}

}  // namespace
