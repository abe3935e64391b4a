/*
 * Checks the helpers for saving, opening and clearing a list file. They ask for a file or an
 * answer, call back to do the reading or writing, and turn a failure into a message. The scripted
 * interface records the dialogs, so nothing appears on screen.
 */
#include "catalogue/ui/PrintListWindow.h"

#include <gtest/gtest.h>

#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"

namespace {

constexpr TListFileKind Tasks{"liste de taches|*.tsk", "tsk"};

TEST(PrintListWindow, SaveAsksForTheKindOfFileAndShowsWhyAWriteFailed) {
  TScopedScriptedUI ui;
  int saves = 0;
  // No file answer is scripted, which counts as a cancelled dialog: the callback must not run.
  SaveListFile(Tasks, [&](const std::string&) {  // cancelled
    ++saves;
    return true;
  });
  EXPECT_EQ(saves, 0);
  ASSERT_EQ(ui.FileDialogs.size(), 1u);
  EXPECT_EQ(ui.FileDialogs[0].Filter, "liste de taches|*.tsk");
  EXPECT_EQ(ui.FileDialogs[0].DefaultExt, "tsk");
  EXPECT_TRUE(ui.FileDialogs[0].Save && ui.FileDialogs[0].ConfirmOverwrite);

  // The new identifier in the folder name makes sure the folder does not exist, so the write
  // fails.
  const std::string missing = PrivateTempFolder() + "no-such-folder-" + NewGuidText() + "/list.tsk";
  ui.FileAnswers = {missing};
  std::string asked;
  SaveListFile(Tasks, [&](const std::string& file) {
    asked = file;
    return WriteFileAtomic(file, std::string_view("x"));
  });
  EXPECT_EQ(asked, missing);
  ASSERT_EQ(ui.Messages.size(), 1u);
  // The callback only returns false; the reason shown is taken from LastWriteError.
  EXPECT_EQ(ui.Messages[0], LastWriteError());
  EXPECT_FALSE(ui.Messages[0].empty());
}

TEST(PrintListWindow, OpenShowsARefusedFileAndClearAsksFirst) {
  TScopedScriptedUI ui;
  ui.FileAnswers = {std::string("/x/list.tsk")};
  EXPECT_EQ(AskListFileToOpen(Tasks), std::optional<std::string>("/x/list.tsk"));
  ASSERT_EQ(ui.FileDialogs.size(), 1u);
  EXPECT_EQ(ui.FileDialogs[0].Filter, "liste de taches|*.tsk");
  EXPECT_FALSE(ui.FileDialogs[0].Save);
  // The single scripted answer is used up, so this second dialog is cancelled and gives no name.
  EXPECT_EQ(AskListFileToOpen(Tasks), std::nullopt);

  EXPECT_TRUE(LoadListFile("/x/list.tsk", [](const std::string&) {}));
  EXPECT_TRUE(ui.Messages.empty());
  // Success means that the callback did not throw. An EWeaveError becomes false, with its text as
  // the message.
  EXPECT_FALSE(LoadListFile("/x/list.tsk", [](const std::string& f) { throw EWeaveError(f + " is no task list"); }));
  EXPECT_EQ(ui.Messages, std::vector<std::string>{"/x/list.tsk is no task list"});

  ui.Answers = {TAnswer::Yes, TAnswer::No};
  EXPECT_TRUE(ConfirmClearList("Clear?"));
  EXPECT_FALSE(ConfirmClearList("Clear?"));
  ASSERT_EQ(ui.Questions.size(), 2u);
  EXPECT_EQ(ui.Questions[0].text, "Clear?");
  EXPECT_EQ(ui.Questions[0].buttons, TMsgButtons::YesNo);
}

}  // namespace
