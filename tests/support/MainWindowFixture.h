// The main window with a data module of its own, wired as the program wires
// them: the fixture of the tests that drive the window's commands. A module's
// tests derive from it, set their files up in Prepare() and attach their
// commands in Attach(); those that test a module's commands alone leave the
// shell's document link and main commands out.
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
#include "frame/ui/MainActions.h"
#include "shell/ui/MainCommands.h"
#include "shell/ui/MainForm.h"

namespace {

struct TMainWindowOptions {
  const char* Folder = "maincmds";  // the start of the test's folder name
  std::uint32_t ColourSeed = 7;
  bool ShellCommands = true;  // the document link and the main commands
};

struct WindowFixture : ::testing::Test {
  explicit WindowFixture(TMainWindowOptions options = {})
      : options_(options),
        dir(PrivateTempFolder() + options.Folder + "-" + NewGuidText() + "/"),
        dm(std::make_unique<TFabricDocument>(options.ColourSeed)) {}

  TMainWindowOptions options_;
  TScopedScriptedUI ui;
  std::string dir;
  TSettingsFolders folders{dir + "cfg/", dir + "data/", dir + "docs/"};
  TDM dm;
  std::unique_ptr<TMainForm> form;
  std::unique_ptr<TDataModuleLink> link;
  std::unique_ptr<TMainCommands> commands;

  void SetUp() override {
    ForceDirectories(folders.SettingsFolder);
    ForceDirectories(folders.AppDataProductFolder);
    ForceDirectories(dir + "fabrics/");
    // As the program's start-up does: settings written by a window stay in
    // this test's folder, not in the working folder that tests run side by side in.
    dm.Settings.SettingsFolder = folders.SettingsFolder;
    dm.Settings.AppDataProductFolder = folders.AppDataProductFolder;
    dm.Settings.DefaultYarnFolder = dir + "fabrics/";
    Prepare();
    if (HasFatalFailure()) return;
    Open();
  }
  // The module's files and settings, before the window opens.
  virtual void Prepare() {}
  // The module's commands on the new window, before it shows.
  virtual void Attach() {}
  void Open() {
    form = std::make_unique<TMainForm>(folders);
    MainForm = form.get();
    SetMainWindowHooks(form.get());
    if (options_.ShellCommands) {
      dm.AttachObserver(form.get());
      link = std::make_unique<TDataModuleLink>(dm, std::string());
      form->SetDocument(link.get());
      commands = std::make_unique<TMainCommands>(*form, dm);
    }
    Attach();
    form->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    Close();
    TTranslationStore::Instance().SetLanguage(1);
    std::filesystem::remove_all(dir);
  }
  void Close() {
    if (!form) return;
    commands.reset();
    dm.DetachObserver(form.get());
    form->SetDocument(nullptr);
    form->SkipCloseConfirmation = true;
    form->close();
    SetMainWindowHooks(nullptr);
    form.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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
