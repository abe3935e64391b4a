// The main window with a data module of its own, wired as the program wires
// them: the fixture of the tests that drive the window's commands.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <memory>
#include <string>

#include "document/DM.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"
#include "settings/SettingsFolders.h"
#include "shell/DataModuleLink.h"
#include "shell/ui/MainActions.h"
#include "shell/ui/MainCommands.h"
#include "shell/ui/MainForm.h"

namespace {

// The main window with a data module of its own, wired as the program wires them.
struct WindowFixture : ::testing::Test {
  TScopedScriptedUI ui;
  std::string dir = PrivateTempFolder() + "maincmds-" + NewGuidText() + "/";
  TSettingsFolders folders{dir + "cfg/", dir + "data/", dir + "docs/"};
  TDM dm{std::make_unique<TFabricDocument>(7)};
  std::unique_ptr<TMainForm> form;
  std::unique_ptr<TDataModuleLink> link;
  std::unique_ptr<TMainCommands> commands;

  void SetUp() override {
    ForceDirectories(folders.SettingsFolder);
    ForceDirectories(folders.AppDataProductFolder);
    ForceDirectories(dir + "fabrics/");
    dm.Settings.DefaultYarnFolder = dir + "fabrics/";
    Open();
  }
  void Open() {
    form = std::make_unique<TMainForm>(folders);
    SetMainWindowHooks(form.get());
    dm.AttachObserver(form.get());
    link = std::make_unique<TDataModuleLink>(dm, std::string());
    form->SetDocument(link.get());
    commands = std::make_unique<TMainCommands>(*form, dm);
    form->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    Close();
    TTranslationStore::Instance().SetLanguage(1);
    std::filesystem::remove_all(dir);
  }
  void Close() {
    commands.reset();
    dm.DetachObserver(form.get());
    form->SetDocument(nullptr);
    form->SkipCloseConfirmation = true;
    form->close();
    SetMainWindowHooks(nullptr);
    form.reset();
  }
  // The program ends and starts again with the same settings folder.
  void Restart() {
    Close();
    Open();
  }
  QAction* Act(const char* name) { return form->Actions().Find(name); }
  void Run(const char* name) {
    QAction* a = Act(name);
    ASSERT_TRUE(a->isEnabled()) << name;
    a->trigger();
  }
  std::string Fabric(const std::string& name) { return dir + "fabrics/" + name; }
};

}  // namespace
