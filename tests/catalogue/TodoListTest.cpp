#include "catalogue/TodoList.h"

#include <gtest/gtest.h>

#include <cmath>

#include <cstdlib>

#include "platform/BinaryStream.h"
#include "platform/Files.h"

namespace {

std::string TodoFolder() {
  std::string tmpl = ::testing::TempDir() + "todo-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  return ::mkdtemp(buf.data()) ? IncludeTrailingSlash(buf.data()) : std::string();
}

}  // namespace

TEST(TodoList, TaskFilesRoundTripAndTruncatedOnesAreRefused) {
  const std::string dir = TodoFolder();
  TTodoItem a;
  a.Subject = "Échantillon";
  a.Completion = 40;
  a.DueDate = 45060;
  a.CreationDate = 45000;
  a.Priority = TTodoPriority::Highest;
  a.Status = TTodoStatus::InProgress;
  a.Resource = "Nom client";
  a.Notes = "deux\nlignes";
  a.TotalTime = 1.5;
  TTodoItem b;
  b.Complete = true;
  ASSERT_TRUE(SaveTodoFile(dir + "a.tod", {a, b}));
  EXPECT_EQ(ReadTodoFile(dir + "a.tod"), (std::vector<TTodoItem>{a, b}));
  // The 32-bit count comes first.
  auto bytes = *ReadFileBytes(dir + "a.tod");
  EXPECT_EQ(TBinaryReader(bytes).ReadI32(), 2);
  ASSERT_TRUE(SaveTodoFile(dir + "empty.tod", {}));
  EXPECT_TRUE(ReadTodoFile(dir + "empty.tod").empty());

  auto refused = [&](TBytes data) {
    WriteFileAtomic(dir + "bad.tod", data);
    EXPECT_THROW(ReadTodoFile(dir + "bad.tod"), ETodoFileError);
  };
  refused(TBytes(bytes.begin(), bytes.end() - 3));
  refused(TBytes(bytes.begin(), bytes.begin() + 2));
  TBytes extra = bytes;
  extra.push_back(0);
  refused(extra);
  TBytes huge = bytes;
  huge[3] = 0x7f;  // a count far beyond the file
  refused(huge);
  TBytes negative = bytes;
  negative[3] = 0xff;
  refused(negative);
  EXPECT_THROW(ReadTodoFile(dir + "missing.tod"), ETodoFileError);
  // Dates and times that are no number, or past the year 9999, are no task list's.
  for (const auto& spoil : std::vector<void (*)(TTodoItem&)>{
           [](TTodoItem& t) { t.DueDate = std::nan(""); }, [](TTodoItem& t) { t.CreationDate = 1e300; },
           [](TTodoItem& t) { t.CompletionDate = -HUGE_VAL; }, [](TTodoItem& t) { t.TotalTime = HUGE_VAL; }}) {
    TTodoItem odd = a;
    spoil(odd);
    ASSERT_TRUE(SaveTodoFile(dir + "odd.tod", {odd}));
    EXPECT_THROW(ReadTodoFile(dir + "odd.tod"), ETodoFileError);
  }
}

TEST(TodoList, SettingsShowEveryColumnUnlessFalseAndRememberTheFile) {
  const std::string dir = TodoFolder();
  auto s = ReadTodoSettings(dir + "TodoWeave.Ini", dir + "Todo.tdo");
  for (bool shown : s.Shown) EXPECT_TRUE(shown);
  EXPECT_EQ(s.FileName, dir + "Todo.tdo");
  s.Shown[0] = false;
  s.FileName = dir + "x.tod";
  ASSERT_TRUE(SaveTodoSettings(dir + "TodoWeave.Ini", s));
  const std::string text = *ReadFileText(dir + "TodoWeave.Ini");
  EXPECT_NE(text.find("Reference=False"), std::string::npos);
  EXPECT_NE(text.find("ComplDate=True"), std::string::npos);
  auto back = ReadTodoSettings(dir + "TodoWeave.Ini", "");
  EXPECT_EQ(back.Shown, s.Shown);
  EXPECT_EQ(back.FileName, dir + "x.tod");
}
