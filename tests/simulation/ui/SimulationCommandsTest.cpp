#include "simulation/ui/SimulationCommands.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>

#include "TwillFixture.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"
#include "shell/ui/MainActions.h"
#include "shell/ui/MainForm.h"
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
  EXPECT_EQ(shown.size(), SimulForm->ShownSize());
  // A second press reuses the window.
  TSimulForm* first = SimulForm;
  simulate->trigger();
  EXPECT_EQ(SimulForm, first);
  // The saves of this data module now carry the simulation.
  EXPECT_TRUE(bool(dm.SimulatePreview));
  form.SkipCloseConfirmation = true;
  SimulForm->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(SimulationFormOpen);
}

}  // namespace
