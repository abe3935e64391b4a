/*
 * Runs the simulation and full-repeat commands through a real main window. Each test builds a data
 * module with a new dobby fabric and yarn pictures, attaches the commands, and triggers the
 * actions as a menu or key would. The resulting windows are reached through global pointers, which
 * are null again once the window is gone, and a second trigger must reuse the open window.
 */
#include "simulation/ui/SimulationCommands.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>

#include "TwillFixture.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"
#include "frame/ui/MainActions.h"
#include "shell/ui/MainForm.h"
#include "assistants/ui/FullRepeatF.h"
#include "simulation/SimulationPictures.h"
#include "simulation/ui/SimulF.h"

namespace {

TEST(SimulationCommands, F9ShowsTheSimulationOfTheOpenFabric) {
  TScopedScriptedUI ui;
  const std::string dir = PrivateTempFolder() + "simcmd/";
  TMainForm form(TSettingsFolders{dir + "cfg/", dir + "data/", dir + "docs/"});
  TDM dm(std::make_unique<TFabricDocument>(7));
  dm.NewDobbyFabric();
  simfixture::GiveYarnsPictures(dm);
  AttachSimulationCommands(form, dm);
  QAction* simulate = form.Actions().Find("ActSimuler");
  ASSERT_TRUE(simulate);
  EXPECT_EQ(simulate->shortcut(), QKeySequence(Qt::Key_F9));
  ASSERT_TRUE(simulate->isEnabled());
  form.resize(1000, 700);
  form.show();
  simulate->trigger();
  ASSERT_TRUE(SimulationFormOpen);
  ASSERT_TRUE(SimulForm);
  const QImage& shown = SimulForm->View()->Picture();
  EXPECT_FALSE(shown.isNull());
  // The picture must have been rendered for the size at which the window shows it.
  EXPECT_EQ(shown.size(), SimulForm->ShownSize());
  // A second press reuses the window.
  TSimulForm* first = SimulForm;
  simulate->trigger();
  EXPECT_EQ(SimulForm, first);
  // The saves of this data module now carry the simulation.
  EXPECT_TRUE(bool(dm.SimulatePreview));
  form.SkipCloseConfirmation = true;
  SimulForm->close();
  // close only schedules the deletion, so it is delivered here before the global flag is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(SimulationFormOpen);
}

TEST(SimulationCommands, FullRepeatShowsTheChosenModeAndCancelDoesNothing) {
  TScopedScriptedUI ui;
  const std::string dir = PrivateTempFolder() + "simcmd-repeat/";
  TMainForm form(TSettingsFolders{dir + "cfg/", dir + "data/", dir + "docs/"});
  TDM dm(std::make_unique<TFabricDocument>(7));
  dm.NewDobbyFabric();
  simfixture::GiveYarnsPictures(dm);
  AttachSimulationCommands(form, dm);
  QAction* repeat = form.Actions().Find("ActHugeSimul");
  ASSERT_TRUE(repeat);
  ASSERT_TRUE(repeat->isEnabled());
  form.resize(1000, 700);
  form.show();
  int asked = 0;
  // The hook answers in place of the mode dialog, and the counter proves that the command asked
  // before it gave up.
  FullRepeatModeHook = [&](QWidget*) {
    ++asked;
    return FullRepeatCancel;
  };
  repeat->trigger();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(FullRepeatForm, nullptr);
  FullRepeatModeHook = [](QWidget*) { return FullRepeatFullResolution; };
  repeat->trigger();
  ASSERT_TRUE(FullRepeatForm);
  EXPECT_TRUE(FullRepeatForm->View().Ready[0]);
  EXPECT_TRUE(FullRepeatForm->View().Ready[1]);
  EXPECT_EQ(FullRepeatForm->View().MaxDivisor, 128);
  TFullRepeatForm* first = FullRepeatForm;
  FullRepeatModeHook = [](QWidget*) { return FullRepeatRealScale; };
  repeat->trigger();
  EXPECT_EQ(FullRepeatForm, first);  // brought to the front, not made again
  // The same window takes on the newly chosen mode: its limit falls from 128 to 8.
  EXPECT_EQ(FullRepeatForm->View().MaxDivisor, 8);
  // The hook is global and would otherwise answer for later tests.
  FullRepeatModeHook = nullptr;
  form.SkipCloseConfirmation = true;
  if (auto* frame = FullRepeatForm->parentWidget()) frame->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(FullRepeatForm, nullptr);
}

}  // namespace
