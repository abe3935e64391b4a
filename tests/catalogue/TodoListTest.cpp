/*
 * Tests the task list from three sides: the binary task file, the settings file and the texts
 * typed into the columns. Files go into a fresh temporary folder, are written, read back and
 * compared, and task files are then damaged to see the reader refuse them with an exception. The
 * edit and sort tests work in memory on tasks whose fields are addressed by column number.
 */
#include "catalogue/TodoList.h"

#include <gtest/gtest.h>

#include <cmath>

#include <cstdlib>

#include "platform/BinaryStream.h"
#include "platform/Files.h"

namespace {

std::string TodoFolder() {
  std::string tmpl = ::testing::TempDir() + "todo-XXXXXX";
  // mkdtemp overwrites the X's in place, so it needs a writable buffer with its closing zero; a
  // null result becomes an empty string.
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
  // b keeps its defaults apart from one flag, so the round trip covers an almost empty task as
  // well.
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
  // One cut falls inside the last task, the next inside the four bytes of the count.
  refused(TBytes(bytes.begin(), bytes.end() - 3));
  refused(TBytes(bytes.begin(), bytes.begin() + 2));
  TBytes extra = bytes;
  extra.push_back(0);
  refused(extra);
  TBytes huge = bytes;
  // The count is stored low byte first, so byte 3 is its highest: 2 becomes 0x7F000002 here and,
  // with 0xff further down, a negative number.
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
    // Saving such a task succeeds: the values are refused on reading.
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
  // The stored file name wins over the fallback passed in.
  auto back = ReadTodoSettings(dir + "TodoWeave.Ini", "");
  EXPECT_EQ(back.Shown, s.Shown);
  EXPECT_EQ(back.FileName, dir + "x.tod");
}

// Each column takes back the text it shows, and refuses what it cannot hold.
TEST(TodoEdits, EachColumnTakesItsOwnTextsAndRefusesOthers) {
  struct {
    int column;
    const char* text;
    bool taken;
    const char* shown;  // the cell afterwards
  } cases[] = {
      {3, "En cours", true, "En cours"},      {3, "Started", false, "Non commencée"},
      {4, "Urgente", true, "Urgente"},        {4, "", false, "Normale"},
      {5, "x", true, "x"},                    {5, "yes", false, ""},
      {6, "40%", true, "40%"},                {6, "75", true, "75%"},
      {6, "101", false, "0%"},                {7, "3/02/2027", true, "3/02/2027"},
      {8, "29/02/2028", true, "29/02/2028"},  {8, "29/02/2027", false, "None"},
      {9, "None", true, "None"},              {9, "12-01-2027", false, "None"},
      {10, "2,5", true, "2.5h"},              {10, "1.25h", true, "1.25h"},
      {10, "-1", false, "0h"},                {10, "soon", false, "0h"},
  };
  for (const auto& c : cases) {
    // Each row starts from a new task, so after a refusal the cell must still show its default,
    // such as Normale for column 4.
    TTodoItem t;
    EXPECT_EQ(ApplyTodoEdit(t, c.column, c.text), c.taken) << c.column << " " << c.text;
    EXPECT_EQ(TodoCellText(t, c.column), c.shown) << c.column << " " << c.text;
  }
  TTodoItem t;
  ASSERT_TRUE(ApplyTodoEdit(t, 8, "3/02/2027"));
  // The day comes first: 3 February is 33 days after 1 January 2027, which is 46388. Read as 2
  // March it would be 46448.
  EXPECT_EQ(t.DueDate, 46421);  // days since 30 December 1899
}

TEST(TodoEdits, SortingKeepsTheOrderOfEqualTasks) {
  std::vector<TTodoItem> items(4);
  const char* subjects[] = {"d", "b", "c", "a"};
  const double due[] = {2, 1, 2, 1};
  for (std::size_t i = 0; i < 4; ++i) items[i].Subject = subjects[i], items[i].DueDate = due[i];
  auto order = [&] {
    std::string s;
    for (const auto& t : items) s += t.Subject;
    return s;
  };
  SortTodoItems(items, 8, true);
  // b and a share date 1, d and c date 2; within each pair the earlier order stays. Ties settled
  // by subject would give abcd.
  EXPECT_EQ(order(), "badc");
  SortTodoItems(items, 0, false);
  EXPECT_EQ(order(), "dcba");
  SortTodoItems(items, 8, true);
  EXPECT_EQ(order(), "badc");
}
