/*
 * Runs the close sequence against a fresh temp folder and a scripted user interface, then checks
 * which files were written and which callbacks ran. The fixture gives the query its folders, two
 * recent-file lists and two callbacks that log their names in a shared step list. Each test queues
 * the answers first, adjusts the query if needed, then calls Run and reads the results from disk
 * and from the recorded questions and messages.
 */
#include <gtest/gtest.h>

#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/UserInterface.h"
#include "shell/CloseQuery.h"

namespace {

// Members are built in declaration order: folders needs dir. The query keeps pointers to the two
// lists and callbacks that capture this, so a fixture must stay where it was built and not be
// copied.
struct CloseFixture {
  std::string dir = PrivateTempFolder() + "close-" + NewGuidText() + "/";
  TSettingsFolders folders{dir + "cfg/", dir + "data/", dir + "docs/"};
  TRecentFileList recent{"RecentFiles", "RecentFile", 0};
  // The last argument is the number of the first key: this list's first entry is stored as MRU1,
  // while the list above starts at RecentFile0.
  TRecentFileList ties{"MRUListColletage", "MRU", 1};
  std::vector<std::string> steps;
  TCloseQuery query;

  CloseFixture() {
    ForceDirectories(folders.SettingsFolder);
    ForceDirectories(folders.AppDataProductFolder);
    ForceDirectories(dir + "temp/");
    WriteFileAtomic(dir + "temp/weavetmp.tmp", std::string_view("x"));
    recent.Add("/f/a.zqf");
    ties.Add("/f/b.mcn");
    query.ConfirmText = "VOULEZ-VOUS QUITTER VEXA-WEAVE ?";
    query.Folders = folders;
    query.DontShowAgain = true;
    query.RecentFiles = &recent;
    query.RecentHarnessTies = &ties;
    query.TempFolder = dir + "temp/";
    query.CloseDocumentWindows = [this] { steps.push_back("documents"); };
    query.FreeToolWindows = [this] { steps.push_back("tools"); };
  }
};

TEST(CloseQuery, NoKeepsTheProgramAndWritesNothingYesWritesAndCloses) {
  CloseFixture f;
  TScopedScriptedUI ui;
  ui.Answers = {TAnswer::No};
  EXPECT_FALSE(f.query.Run());
  ASSERT_EQ(ui.Questions.size(), 1u);
  EXPECT_EQ(ui.Questions[0].text, "VOULEZ-VOUS QUITTER VEXA-WEAVE ?");
  EXPECT_EQ(ui.Questions[0].buttons, TMsgButtons::YesNo);
  EXPECT_TRUE(f.steps.empty());
  EXPECT_FALSE(FileExists(f.folders.SettingsFileName()));
  EXPECT_FALSE(FileExists(f.folders.RecentListsFileName()));
  // Clearing the temp folder also waits for a Yes, so the file made by the fixture survives a No.
  EXPECT_TRUE(FileExists(f.dir + "temp/weavetmp.tmp"));

  // A step that fails is shown and the close still completes.
  f.query.FreeToolWindows = [] { throw std::runtime_error("tool window"); };
  ui.Answers = {TAnswer::Yes};
  EXPECT_TRUE(f.query.Run());
  // The logging tool callback was replaced by the throwing one, so only the documents step leaves
  // a trace.
  EXPECT_EQ(f.steps, (std::vector<std::string>{"documents"}));
  EXPECT_EQ(ui.Messages, (std::vector<std::string>{"tool window"}));
  EXPECT_EQ(TIniFile(f.folders.SettingsFileName()).ReadString("StartWizard", "DontShowAgain"), "True");
  TIniFile lists(f.folders.RecentListsFileName());
  EXPECT_EQ(lists.ReadString("RecentFiles", "RecentFile0"), "/f/a.zqf");
  EXPECT_EQ(lists.ReadString("MRUListColletage", "MRU1"), "/f/b.mcn");
  EXPECT_FALSE(FileExists(f.dir + "temp/weavetmp.tmp"));
  // The busy state must be left again even though a step threw in the middle of the close.
  EXPECT_EQ(ui.BusyDepth, 0);
}

TEST(CloseQuery, UnsavedEditsKeptOpenCloseNothingAndWriteNothing) {
  CloseFixture f;
  TScopedScriptedUI ui;
  ui.Answers = {TAnswer::Yes};
  int asked = 0;
  f.query.QueryUnsavedChanges = [&] {
    ++asked;
    return false;
  };
  // The Yes answers the quit question; the false from the unsaved-changes callback then stops the
  // close before any step runs.
  EXPECT_FALSE(f.query.Run());
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(f.steps.empty());
  EXPECT_FALSE(FileExists(f.folders.RecentListsFileName()));
  // Asked only once the user confirmed quitting.
  ui.Answers = {TAnswer::No};
  EXPECT_FALSE(f.query.Run());
  EXPECT_EQ(asked, 1);
}

TEST(CloseQuery, SkippedConfirmationAsksNothing) {
  CloseFixture f;
  TScopedScriptedUI ui;
  f.query.SkipConfirmation = true;
  // The opposite of the fixture's value, so the file must hold the query's own setting and not a
  // fixed "True".
  f.query.DontShowAgain = false;
  EXPECT_TRUE(f.query.Run());
  EXPECT_TRUE(ui.Questions.empty());
  EXPECT_EQ(TIniFile(f.folders.SettingsFileName()).ReadString("StartWizard", "DontShowAgain"), "False");
}

}  // namespace
