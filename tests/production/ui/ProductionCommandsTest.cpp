#include "production/ui/ProductionCommands.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTimer>

#include "../ProductionFixture.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"
#include "production/ui/DB1ImportF.h"
#include "shell/DataModuleLink.h"
#include "shell/ui/MainActions.h"
#include "shell/ui/MainCommands.h"
#include "shell/ui/MainForm.h"

namespace {

struct TProductionWindow : ::testing::Test {
  TScopedScriptedUI ui;
  std::string dir = TestFolder("prodcmds");
  TSettingsFolders folders{dir + "cfg/", dir + "data/", dir + "docs/"};
  TDM dm{std::make_unique<TFabricDocument>(7)};
  std::unique_ptr<TMainForm> form;
  std::unique_ptr<TDataModuleLink> link;
  std::unique_ptr<TMainCommands> commands;
  void SetUp() override {
    ForceDirectories(folders.SettingsFolder);
    ForceDirectories(folders.AppDataProductFolder);
    dm.Settings.DefaultYarnFolder = dir;
    form = std::make_unique<TMainForm>(folders);
    SetMainWindowHooks(form.get());
    dm.AttachObserver(form.get());
    link = std::make_unique<TDataModuleLink>(dm, std::string());
    form->SetDocument(link.get());
    commands = std::make_unique<TMainCommands>(*form, dm);
    AttachProductionCommands(*form, dm);
    form->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    commands.reset();
    dm.DetachObserver(form.get());
    form->SetDocument(nullptr);
    form->SkipCloseConfirmation = true;
    form->close();
    SetMainWindowHooks(nullptr);
    form.reset();
  }
  QAction* Act(const char* name) { return form->Actions().Find(name); }
};

TEST_F(TProductionWindow, ProductionOpensTheLoomDialogForADobbyFabric) {
  form->Actions().RunUpdates();
  EXPECT_FALSE(Act("ActExportMachineSmall")->isEnabled());
  commands->Files().NewDobby();
  form->Actions().RunUpdates();
  ASSERT_TRUE(Act("ActExportMachineSmall")->isEnabled());
  QString shown;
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
