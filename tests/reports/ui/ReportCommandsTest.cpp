#include "reports/ui/ReportCommands.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>

#include "../ReportsFixture.h"
#include "platform/Translation.h"
#include "shell/Preferences.h"
#include "shell/DataModuleLink.h"
#include "frame/ui/MainActions.h"
#include "shell/ui/MainCommands.h"
#include "shell/ui/MainForm.h"

// Outside an anonymous namespace: the test classes derive from it.
struct TReportWindow : ::testing::Test {
  TReportsFixture f;
  TSettingsFolders folders{f.Folder + "cfg/", f.Folder + "data/", f.Folder + "docs/"};
  std::unique_ptr<TMainForm> form;
  std::unique_ptr<TDataModuleLink> link;
  std::unique_ptr<TMainCommands> commands;
  TReportCommands* reports = nullptr;
  void SetUp() override {
    ForceDirectories(folders.SettingsFolder);
    ForceDirectories(folders.AppDataProductFolder);
    ASSERT_TRUE(f.OpenDatabase());
    f.Dm.Settings.DefaultYarnFolder = f.Folder;
    f.Dm.Settings.SettingsFolder = folders.SettingsFolder;
    form = std::make_unique<TMainForm>(folders);
    SetMainWindowHooks(form.get());
    f.Dm.AttachObserver(form.get());
    link = std::make_unique<TDataModuleLink>(f.Dm, std::string());
    form->SetDocument(link.get());
    commands = std::make_unique<TMainCommands>(*form, f.Dm);
    reports = &AttachReportCommands(*form, f.Dm);
    reports->FrontEnd.Chooser = [](TReportRun&) {
      return std::optional<TSheetChoice>(TSheetChoice{std::string(WEAVE_RESOURCES_DIR) + "/reports/Fiche technique.vrt", {true}});
    };
    form->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    if (auto* p = reports->FrontEnd.Preview()) p->close();
    commands.reset();
    f.Dm.DetachObserver(form.get());
    form->SetDocument(nullptr);
    form->SkipCloseConfirmation = true;
    form->close();
    SetMainWindowHooks(nullptr);
    form.reset();
  }
  QAction* Act(const char* name) { return form->Actions().Find(name); }
};

TEST_F(TReportWindow, PrintCommandsWaitForAFabricThenPreviewItsSheetOnce) {
  form->Actions().RunUpdates();
  for (const char* name : {"ActImprimer", "ActPrintSmall", "ActImprimerPreview", "ActPrintPreviewsmall"})
    EXPECT_FALSE(Act(name)->isEnabled()) << name;
  commands->Files().NewDobby();
  form->Actions().RunUpdates();
  for (const char* name : {"ActImprimer", "ActPrintSmall", "ActImprimerPreview", "ActPrintPreviewsmall", "ActExportXML"})
    EXPECT_TRUE(Act(name)->isEnabled()) << name;
  Act("ActPrintPreviewsmall")->trigger();
  QApplication::processEvents();
  ASSERT_NE(reports->FrontEnd.Preview(), nullptr) << (f.Ui.Messages.empty() ? "" : f.Ui.Messages.back());
  EXPECT_EQ(reports->FrontEnd.Preview()->Report().Pages.size(), 1u);
  Act("ActImprimerPreview")->trigger();
  ASSERT_FALSE(f.Ui.Messages.empty());
  EXPECT_EQ(f.Ui.Messages.back(), TTranslationStore::Instance().Text("DM", "IDS_1253"));
}

TEST_F(TReportWindow, ThePrintingServerCanBeSwitchedOnOnlyWithASpoolFolderThatTakesFiles) {
  auto& install = PrintServerRedirectionInstaller();
  ASSERT_TRUE(install);
  f.Dm.Settings.SpoolFolder.clear();
  EXPECT_FALSE(install());
  f.Dm.Settings.SpoolFolder = f.Folder + "no-such-spool";
  EXPECT_FALSE(install());
  f.Dm.Settings.SpoolFolder = f.Folder + "spool";
  ForceDirectories(f.Dm.Settings.SpoolFolder);
  EXPECT_TRUE(install());
}
