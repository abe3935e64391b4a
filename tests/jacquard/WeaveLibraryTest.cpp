// The weave library on a real SQLite table: save, replace, delete, find by
// prefix and find identical, with the questions answered by script.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/DataSet.h"
#include "document/Database.h"
#include "document/DatabaseTables.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/WeaveLibrary.h"
#include "jacquard/WeavePicture.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"

namespace {

// Writes the rows in storage order from the top, '0' as 0 and any other character as 255. The
// first row sets the width, so there must be at least one row and none may be longer than the
// first.
void LibraryWeave(TZDataBitMap& w, const std::vector<std::string>& rowsFromTop) {
  AllocateWeave(w, int(rowsFromTop[0].size()), int(rowsFromTop.size()));
  for (std::size_t y = 0; y < rowsFromTop.size(); ++y)
    for (std::size_t x = 0; x < rowsFromTop[y].size(); ++x) w.Rows()[y][x] = rowsFromTop[y][x] == '0' ? 0 : 255;
}

}  // namespace

// Gives each test a database file of its own with an open weave table. Table works on Db and is
// declared after it, so it is destroyed first.
class WeaveLibraryTest : public ::testing::Test {
protected:
  void SetUp() override {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    Path = IncludeTrailingSlash(PrivateTempFolder()) + "weaves-" + name + ".db";
    OpenTable();
    Table->CreateTable();
    Table->Open();
  }
  // The old table goes before the database it refers to is replaced. The new table is left closed,
  // and the caller opens it.
  void OpenTable() {
    Table.reset();
    Db = std::make_unique<TDatabase>();
    Db->Open(Path);
    Table = std::make_unique<TDataSet>(*Db, "", WeaveTableDef());
  }
  // Queues one Yes in case the name is already taken, then clears the answers so that an unused
  // one cannot reply to a later question. A failed assertion in here ends only this helper, not
  // the test that called it.
  void Store(const std::string& name, const std::vector<std::string>& rows) {
    TZDataBitMap w;
    LibraryWeave(w, rows);
    Ui.Answers.assign(1, TAnswer::Yes);
    ASSERT_TRUE(Library().Save(name, w)) << name;
    Ui.Answers.clear();
  }
  // Each call makes a new library object on the same table. The current record belongs to the
  // table, so a position found through one object holds for the next.
  TWeaveLibrary Library() { return TWeaveLibrary(*Table); }

  TScopedScriptedUI Ui;
  std::string Path;
  std::unique_ptr<TDatabase> Db;
  std::unique_ptr<TDataSet> Table;
};

TEST_F(WeaveLibraryTest, SavedWeaveComesBackFromTheFileWithItsSizeAndPicture) {
  TZDataBitMap serge;
  LibraryWeave(serge, {"1101", "1011", "0111"});
  TWeaveLibrary lib(*Table);
  ASSERT_TRUE(lib.Save("Serge 3", serge));
  EXPECT_TRUE(Ui.Questions.empty());
  EXPECT_EQ(lib.WeaveNames(), std::vector<std::string>{"Serge 3"});

  // Closing and opening again makes the checks below read the file, not values still held by the
  // first data set.
  Table->Close();
  OpenTable();
  Table->Open();
  ASSERT_EQ(Table->RecordCount(), 1);
  EXPECT_EQ(Table->AsString("Name"), "Serge 3");
  // NBCADRES holds the width of the weave and NBPEDALES its height.
  EXPECT_EQ(Table->AsInteger("NBCADRES"), 4);
  EXPECT_EQ(Table->AsInteger("NBPEDALES"), 3);
  EXPECT_EQ(Table->AsBytes("Data"), WeavePictureBytes(serge));
  TZDataBitMap read;
  ASSERT_TRUE(TWeaveLibrary(*Table).OpenCurrent(read));
  EXPECT_TRUE(WeavesEqual(read, serge));
}

TEST_F(WeaveLibraryTest, SaveOverANameAsksAndNoLeavesTheRecordUntouched) {
  Store("Toile", {"01", "10"});
  const TBytes before = Table->AsBytes("Data");
  TZDataBitMap other;
  LibraryWeave(other, {"0", "1"});
  Ui.Answers.push_back(TAnswer::No);
  EXPECT_FALSE(Library().Save("Toile", other));
  ASSERT_EQ(Ui.Questions.size(), 1u);
  EXPECT_EQ(Ui.Questions[0].text, FlipWeaveText("IDS_7") + "Toile ?");
  EXPECT_EQ(Table->RecordCount(), 1);
  EXPECT_EQ(Table->AsBytes("Data"), before);
  EXPECT_EQ(Table->AsInteger("NBPEDALES"), 2);

  Ui.Answers.push_back(TAnswer::Yes);
  EXPECT_TRUE(Library().Save("Toile", other));
  EXPECT_EQ(Table->RecordCount(), 1);
  // The replaced weave was 2 wide, so a width of 1 with the record count still at 1 shows that the
  // record was overwritten, not added to.
  EXPECT_EQ(Table->AsInteger("NBCADRES"), 1);
  EXPECT_EQ(Table->AsBytes("Data"), WeavePictureBytes(other));
}

TEST_F(WeaveLibraryTest, NameIsTheTablesUniqueKey) {
  Store("Satin", {"0"});
  // Goes straight to the table, past the library's question, to show that the database itself
  // rejects a second record of the same name.
  Table->Append();
  Table->SetValue("Name", std::string("Satin"));
  EXPECT_THROW(Table->Post(), EDatabaseError);
  // The rejected record is still being edited after the exception; Cancel drops it.
  Table->Cancel();
  EXPECT_EQ(Table->RecordCount(), 1);
}

TEST_F(WeaveLibraryTest, RefusesAnEmptyNameAndANameLongerThanTheField) {
  TZDataBitMap w;
  LibraryWeave(w, {"0"});
  TWeaveLibrary lib(*Table);
  EXPECT_FALSE(lib.Save("", w));
  ASSERT_EQ(Ui.Messages.size(), 1u);
  EXPECT_EQ(Ui.Messages[0], FlipWeaveText("IDS_6"));
  // Twenty accented letters fit (forty bytes); twenty-one are refused, not cut.
  std::string twenty;
  for (int i = 0; i < 20; ++i) twenty += "é";
  // Twenty-one characters in 41 bytes. The limit counts characters, since the twenty accented
  // letters alone already take 40 bytes and are accepted below.
  EXPECT_FALSE(lib.Save(twenty + "e", w));
  EXPECT_EQ(Ui.Messages.size(), 2u);
  EXPECT_EQ(Table->RecordCount(), 0);
  EXPECT_TRUE(lib.Save(twenty, w));
  EXPECT_EQ(Table->AsString("Name"), twenty);
}

TEST_F(WeaveLibraryTest, ReplaceAndDeleteActOnTheCurrentRecordAfterYes) {
  Store("Alpha", {"0"});
  Store("Beta", {"1"});
  TWeaveLibrary lib(*Table);
  // Beta was stored last, so the search is what makes Alpha the record that Replace will act on.
  ASSERT_TRUE(lib.FindWeave("alp"));
  TZDataBitMap w;
  LibraryWeave(w, {"01", "11"});
  // Starts the count afresh, so the two calls of Replace account for exactly two questions.
  Ui.Questions.clear();
  Ui.Answers.push_back(TAnswer::No);
  EXPECT_FALSE(lib.Replace(w));
  EXPECT_EQ(Table->AsInteger("NBCADRES"), 1);
  Ui.Answers.push_back(TAnswer::Yes);
  EXPECT_TRUE(lib.Replace(w));
  ASSERT_EQ(Ui.Questions.size(), 2u);
  EXPECT_EQ(Ui.Questions[1].text, FlipWeaveText("IDS_23") + "Alpha ?");
  EXPECT_EQ(Table->AsString("Name"), "Alpha");
  EXPECT_EQ(Table->AsBytes("Data"), WeavePictureBytes(w));
  // Beta still has its width of 1: replacing touched the current record alone.
  ASSERT_TRUE(lib.FindWeave("Beta"));
  EXPECT_EQ(Table->AsInteger("NBCADRES"), 1);

  Ui.Answers.push_back(TAnswer::No);
  EXPECT_FALSE(lib.Delete());
  EXPECT_EQ(Table->RecordCount(), 2);
  Ui.Answers.push_back(TAnswer::Yes);
  EXPECT_TRUE(lib.Delete());
  EXPECT_EQ(Ui.Questions.back().text, FlipWeaveText("IDS_18") + "Beta ?");
  EXPECT_EQ(lib.WeaveNames(), std::vector<std::string>{"Alpha"});
}

TEST_F(WeaveLibraryTest, PrefixSearchFoldsCaseOfAccentedLettersAndKeepsThePlaceWhenNothingMatches) {
  for (const char* name : {"Armure", "Écossais", "satin 5", "ΣΕΡΓΕ"}) Store(name, {"0"});
  TWeaveLibrary lib(*Table);
  struct Case {
    const char* prefix;
    const char* found;
  };
  // Both sides are folded, so small letters find capitals and the other way round, in Latin and
  // Greek alike. The empty prefix matches any name and gives Armure.
  const Case cases[] = {{"éc", "Écossais"}, {"ÉCO", "Écossais"}, {"SAT", "satin 5"},
                        {"a", "Armure"},    {"σερ", "ΣΕΡΓΕ"},     {"", "Armure"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(lib.FindWeave(c.prefix)) << c.prefix;
    EXPECT_EQ(Table->AsString("Name"), c.found) << c.prefix;
  }
  ASSERT_TRUE(lib.FindWeave("sat"));
  EXPECT_FALSE(lib.FindWeave("Toile"));
  // A search without a match leaves the table where the last one put it.
  EXPECT_EQ(Table->AsString("Name"), "satin 5");
  // Rebuilding the list of names must not move the current record either, since Replace and Delete
  // act on it.
  lib.RefreshWeaveNameList();
  EXPECT_EQ(lib.WeaveNames().size(), 4u);
  EXPECT_EQ(Table->AsString("Name"), "satin 5");
}

TEST_F(WeaveLibraryTest, FindIdenticalComparesWeavesOfTheSameSizeOnlyAndSkipsUnreadableRecords) {
  Store("Wide", {"0101", "1010"});  // the same cells repeated: another size
  // Stored with the very cells searched for below. Only the overwritten picture keeps it from
  // being a match, so finding nothing shows that the record was skipped.
  Store("Broken", {"01", "10"});
  ASSERT_TRUE(TWeaveLibrary(*Table).FindWeave("Broken"));
  Table->Edit();
  // Five bytes that begin like a bitmap but are shorter than its 14-byte file header.
  Table->SetValue("Data", TBytes{'B', 'M', 1, 2, 3});
  ASSERT_TRUE(Table->Post());
  // Has the size searched for but one cell different, so the size alone must not count as a match.
  Store("Sergé", {"01", "11"});
  TZDataBitMap plain;
  LibraryWeave(plain, {"01", "10"});
  TWeaveLibrary lib(*Table);
  ASSERT_TRUE(lib.FindWeave("Wide"));
  Ui.Messages.clear();
  EXPECT_EQ(lib.FindIdentical(plain), std::nullopt);
  ASSERT_EQ(Ui.Messages.size(), 1u);
  EXPECT_EQ(Ui.Messages[0], "Armure non existante dans la bibliotheque !");
  // After a search without result the table is back on the record it started from.
  EXPECT_EQ(Table->AsString("Name"), "Wide");
  // The progress display and the busy state are closed again, even though the search met an
  // unreadable record on its way.
  EXPECT_EQ(Ui.ProgressOpen, 0);
  EXPECT_EQ(Ui.BusyDepth, 0);

  Store("Toile", {"01", "10"});
  ASSERT_TRUE(lib.FindWeave("Wide"));
  EXPECT_EQ(lib.FindIdentical(plain), std::optional<std::string>("Toile"));
  // A match, unlike a failure, moves the table to the record found.
  EXPECT_EQ(Table->AsString("Name"), "Toile");
}

TEST_F(WeaveLibraryTest, OpeningARecordWhosePictureIsNoWeaveOfItsSizeShowsAMessageAndKeepsTheWeave) {
  Store("Toile", {"01", "10"});
  Table->Edit();
  // The picture is 2 wide but the record now claims 3, and this disagreement is what makes
  // OpenCurrent refuse it.
  Table->SetValue("NBCADRES", std::int64_t(3));
  ASSERT_TRUE(Table->Post());
  TZDataBitMap edited;
  LibraryWeave(edited, {"0"});
  Ui.Messages.clear();
  EXPECT_FALSE(TWeaveLibrary(*Table).OpenCurrent(edited));
  ASSERT_EQ(Ui.Messages.size(), 1u);
  // rfind with position 0 tests for a beginning, so the message may go on after the translated
  // text.
  EXPECT_EQ(Ui.Messages[0].rfind(FlipWeaveText("WeaveRecordRefused"), 0), 0u);
  EXPECT_EQ(edited.Width(), 1);
}

TEST(WeaveNameCase, FoldsLatinGreekAndCyrillicCapitalsAndLeavesTheRest) {
  struct Case {
    const char* in;
    const char* out;
  };
  // The multiplication sign lies among the accented Latin capitals in Unicode, so folding that
  // range blindly would turn it into a division sign. The last case is not valid UTF-8 and must
  // come back byte for byte.
  const Case cases[] = {{"ÉCOSSAIS", "écossais"}, {"ŒIL Łódź", "œil łódź"}, {"ΣΑΤΕΝ", "σατεν"},
                        {"САТИН", "сатин"},       {"Ÿ 12 ×", "ÿ 12 ×"},     {"\xFF\xC3", "\xFF\xC3"}};
  for (const auto& c : cases) EXPECT_EQ(FoldWeaveNameCase(c.in), c.out) << c.in;
  // Two, one and three bytes, counted as three characters.
  EXPECT_EQ(Utf8CharCount("éa€"), 3u);
}

// The weaves a new install starts with, from the shipped resources, named
// in the active language; a name already in the library keeps its weave.
TEST_F(WeaveLibraryTest, ANewLibraryGetsTheShippedBasicWeavesInTheUsersLanguage) {
  const std::string shipped = ResourcesFolder() + "weaves/StarterWeaves.txt";
  // Deliberately not a plain weave, so the check on Toile below can tell a kept record from an
  // overwritten one.
  Store("Toile", {"00", "00"});
  TTranslationStore::Instance().SetLanguage(1);
  EXPECT_EQ(InstallStarterWeaves(*Table, shipped), 29) << "all but the plain weave, kept";
  auto library = Library();
  library.RefreshWeaveNameList();
  EXPECT_EQ(library.WeaveNames().size(), 30u);
  // Weaves worked out by hand, rows from the top (0: the end is raised).
  const struct {
    const char* name;
    // From the bottom row up, the '1' of the Z twill moves from column 2 to 0 to 1, one step right
    // each pick and wrapping round; in the S twill it moves left, from 2 to 1 to 0.
    std::vector<std::string> rows;
  } cases[] = {
      {"Toile", {"00", "00"}},
      {"Sergé 2/1 Z", {"010", "100", "001"}},
      {"Sergé 2/1 S", {"100", "010", "001"}},
      {"Reps chaîne 2/2", {"10", "10", "01", "01"}},
      {"Satin trame 5", {"11101", "10111", "11110", "11011", "01111"}},
      {"Satin chaîne 8", {"00000100", "00100000", "00000001", "00001000", "01000000", "00000010", "00010000", "10000000"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(library.FindWeave(c.name));
    TZDataBitMap stored, expected;
    ASSERT_TRUE(library.OpenCurrent(stored));
    LibraryWeave(expected, c.rows);
    EXPECT_TRUE(WeavesEqual(stored, expected));
  }
  for (const char* name : {"Natté 3/3", "Reps trame 2/2", "Sergé 4/4 S", "Sergé brisé 1/3", "Satin trame 10",
                           "Satin trame 12", "Satin chaîne 16"})
    EXPECT_TRUE(library.FindWeave(name)) << name;

  // Another user's language names the same weaves in it.
  TTranslationStore::Instance().SetLanguage(8);
  // None of the names in this language is in the library yet, so all 30 are added beside the
  // French ones, Toile's weave included.
  EXPECT_EQ(InstallStarterWeaves(*Table, shipped), 30);
  EXPECT_TRUE(library.FindWeave("斜纹 2/1 Z"));
  TTranslationStore::Instance().SetLanguage(3);
  EXPECT_EQ(InstallStarterWeaves(*Table, shipped), 30);
  EXPECT_TRUE(library.FindWeave("Schussatlas 16"));
  TTranslationStore::Instance().SetLanguage(1);
  // A missing resource file installs nothing and is reported as 0, not as an exception.
  EXPECT_EQ(InstallStarterWeaves(*Table, shipped + ".missing"), 0);
}
