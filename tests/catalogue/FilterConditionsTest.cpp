/*
 * Checks the conditions a user builds to filter a table, from single lines through the joined text
 * to the records left visible. FilterConditionLine makes a line with TABs between its parts,
 * TFilterConditionList joins lines with "and" or "or ", and ApplyDataSetFilter puts the text on a
 * table or throws EFilterError. The same lines can go to a file and back. TWeaves supplies a table
 * of five weaves, made anew in a folder of its own.
 */
#include "catalogue/FilterConditions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "document/DatabaseTables.h"
#include "platform/Files.h"

namespace {

std::string Folder() {
  // mkdtemp replaces the six X's in place, which needs a writable buffer closed by a zero. Each
  // call gives a new folder, so databases and files of different tests do not meet; a failure
  // gives an empty string.
  std::string tmpl = ::testing::TempDir() + "filter-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  return ::mkdtemp(buf.data()) ? IncludeTrailingSlash(buf.data()) : std::string();
}

// The weave library with a date and a price, to see each kind of field.
struct TWeaves {
  // Declared before Table, which is built on it: members are destroyed in reverse order, so the
  // table goes first.
  TDatabase Db;
  std::unique_ptr<TDataSet> Table;
  TWeaves() {
    Db.Open(Folder() + "w.db");
    TTableDef def = WeaveTableDef();
    def.Fields.push_back({"Made", TFieldType::Date, 0, false, "Date"});
    def.Fields.push_back({"Price", TFieldType::Currency, 0, false, "Prix"});
    Table = std::make_unique<TDataSet>(Db, "", def);
    Table->CreateTable();
    Table->Open();
    // Made counts days, with 45000 as 15 March 2023. Price is stored in ten-thousandths: 25000
    // stands for 2.5 and 5000 for 0.5.
    struct { const char* Name; const char* Category; int Shafts; double Made; std::int64_t Price; } rows[] = {
        {"Serge 3/1", "Serge", 4, 45000, 25000}, {"Toile", "Base", 2, 45001, 10000},
        {"serge 2/2", "Serge", 4, 45002, 5000},  {"Satin 5", "Satin", 5, 45003, 99999},
        {"O'Brien", "Fancy", 8, 45004, 0}};
    for (auto& r : rows) {
      Table->Append();
      Table->SetValue("Name", std::string(r.Name));
      Table->SetValue("Category", std::string(r.Category));
      Table->SetValue("NBCADRES", std::int64_t(r.Shafts));
      Table->SetValue("Made", r.Made);
      Table->SetValue("Price", r.Price);
      EXPECT_TRUE(Table->Post());
    }
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    // The condition of the loop just catches a table without visible records. Moving on does not
    // make it false, so the break on the last record is what ends the loop.
    for (Table->First(); !Table->IsEmpty();) {
      names.push_back(Table->AsString("Name"));
      if (Table->RecNo() == Table->RecordCount()) break;
      Table->Next();
    }
    return names;
  }
};

}  // namespace

TEST(FilterConditions, LinesAreQuotedByTheFieldsKindAndJoinedToTheNext) {
  EXPECT_EQ(FilterConditionLine("Name", "=", "Serge 3/1", FilterQuoteFor(TFieldType::String)), "[Name]\t=\t'Serge 3/1'");
  EXPECT_EQ(FilterConditionLine("NBCADRES", ">", "4", FilterQuoteFor(TFieldType::Integer)), "[NBCADRES]\t>\t4");
  EXPECT_EQ(FilterConditionLine("Made", "<", "1/2/2023", FilterQuoteFor(TFieldType::Date)), "[Made]\t<\t'1/2/2023'");
  // Apostrophes inside a value are not doubled.
  EXPECT_EQ(FilterConditionLine("Name", "=", "O'Brien", TFilterQuote::Apostrophe), "[Name]\t=\t'O'Brien'");
  // Fields of these kinds cannot be compared in a condition, which is a different answer from a
  // number that needs no quotes.
  for (auto t : {TFieldType::Memo, TFieldType::FmtMemo, TFieldType::Blob, TFieldType::Graphic})
    EXPECT_EQ(FilterQuoteFor(t), TFilterQuote::Refused);
  for (auto t : {TFieldType::SmallInt, TFieldType::LargeInt, TFieldType::Float, TFieldType::Currency})
    EXPECT_EQ(FilterQuoteFor(t), TFilterQuote::None);

  TFilterConditionList list;
  list.Add("[A]\t=\t1", true);
  list.Add("[B]\t=\t2", false);
  list.Add("[C]\t=\t3", true);
  // The joining word stands at the end of the earlier line, so the last line has none. "or " has a
  // trailing space and thus takes three characters like "and".
  EXPECT_EQ(list.Lines[0], "[A]\t=\t1\tor ");
  EXPECT_EQ(list.Lines[1], "[B]\t=\t2\tand");
  EXPECT_EQ(list.FilterText(), "[A]\t=\t1\tor \r\n[B]\t=\t2\tand\r\n[C]\t=\t3\r\n");
  // Deleting a middle line leaves the others; deleting the last strips the new last's word, keeping its TAB.
  TFilterConditionList middle = list;
  middle.Delete(1);
  EXPECT_EQ(middle.Lines, (std::vector<std::string>{"[A]\t=\t1\tor ", "[C]\t=\t3"}));
  list.Delete(2);
  EXPECT_EQ(list.Lines, (std::vector<std::string>{"[A]\t=\t1\tor ", "[B]\t=\t2\t"}));
}

TEST(FilterConditions, FilterShowsTheRecordsThatPassAndOffShowsAll) {
  // In the case with three conditions "and" binds before "or": four shafts and not "Serge 3/1"
  // gives "serge 2/2", and the Base category adds "Toile". Were "or" taken first, "Toile" with its
  // two shafts would drop out. For the price, 5000 is 0.5 and passes < 1, while 10000 is exactly 1
  // and does not.
  TWeaves w;
  struct {
    std::string Text;
    bool CaseInsensitive, NoPartial;
    std::vector<std::string> Names;
  } cases[] = {
      {"[Category]\t=\t'Serge'\r\n", false, true, {"Serge 3/1", "serge 2/2"}},
      {"[Name]\t=\t'serge*'\r\n", true, false, {"Serge 3/1", "serge 2/2"}},
      {"[Name]\t=\t'serge*'\r\n", false, false, {"serge 2/2"}},
      // Without partial compare the star is a character of the value.
      {"[Name]\t=\t'serge*'\r\n", true, true, {}},
      {"[NBCADRES]\t>=\t5\r\n", false, true, {"O'Brien", "Satin 5"}},
      {"[NBCADRES]\t=\t4\tand\r\n[Name]\t<>\t'Serge 3/1'\tor \r\n[Category]\t=\t'Base'\r\n", false, true,
       {"Toile", "serge 2/2"}},
      // 45001 days from 30 December 1899.
      {"[Made]\t>\t'16/3/2023'\r\n", false, true, {"O'Brien", "Satin 5", "serge 2/2"}},
      {"[Made]\t<=\t'2023-03-16'\r\n", false, true, {"Serge 3/1", "Toile"}},
      {"[Price]\t<\t1\r\n", false, true, {"O'Brien", "serge 2/2"}},
      // An apostrophe in a value is found, where the engine would refuse the text.
      {"[Name]\t=\t'O'Brien'\r\n", false, true, {"O'Brien"}},
  };
  for (const auto& c : cases) {
    ApplyDataSetFilter(*w.Table, c.Text, c.CaseInsensitive, c.NoPartial, true);
    auto names = w.Names();
    auto expected = c.Names;
    // Both lists are sorted because the order in which the table gives its records is not part of
    // the check.
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected) << c.Text;
    EXPECT_EQ(w.Table->FilterText, c.Text);
  }
  ApplyDataSetFilter(*w.Table, "", false, false, false);
  EXPECT_EQ(w.Table->RecordCount(), 5);
  EXPECT_FALSE(w.Table->Filtered);
  // A filter that is switched off shows every record even with a text.
  ApplyDataSetFilter(*w.Table, "[NBCADRES]\t=\t2\r\n", false, false, false);
  EXPECT_EQ(w.Table->RecordCount(), 5);
  // Locate finds only records that the filter kept.
  ApplyDataSetFilter(*w.Table, "[NBCADRES]\t=\t4\r\n", false, false, true);
  // "Toile" is in the table but has two shafts, so the filter hides it from Locate as well.
  EXPECT_FALSE(w.Table->Locate("Name", {std::string("Toile")}));
  EXPECT_TRUE(w.Table->Locate("Category", {std::string("Serge")}));
}

TEST(FilterConditions, InvalidFilterTextIsRefusedAndTheTableShowsEverything) {
  TWeaves w;
  // Among the faults are a line without brackets and TABs, an unknown operator, an unknown field,
  // a word where a number is due, an open quote, a joining word with nothing after it, two lines
  // with no word between them, 31 February and a missing value.
  for (const char* text : {"Name = 'x'", "[Name]\t~\t'x'", "[Nom]\t=\t'x'", "[NBCADRES]\t=\tfour", "[Data]\t=\t'x'",
                           "[Name]\t=\t'x\r\n", "[Name]\t=\t'x'\tand\r\n", "[A]\t=\t1\r\n[B]\t=\t2",
                           "[Made]\t=\t'31/2/2023'", "[Name]\t=\t"}) {
    // A valid filter first narrows the table to one record. Without it the count of 5 after the
    // refusal would prove nothing, as it would have been 5 before.
    ApplyDataSetFilter(*w.Table, "[NBCADRES]\t=\t2", false, false, true);
    ASSERT_EQ(w.Table->RecordCount(), 1);
    EXPECT_THROW(ApplyDataSetFilter(*w.Table, text, false, false, true), EFilterError) << text;
    EXPECT_EQ(w.Table->RecordCount(), 5) << text;
    EXPECT_FALSE(w.Table->Filtered);
  }
}

TEST(FilterConditions, ConditionFilesRoundTripAndBadOnesAreRefused) {
  const std::string dir = Folder();
  const std::vector<std::string> lines = {"[Name]\t=\t'Serge'\tor ", "[NBCADRES]\t>\t4"};
  ASSERT_TRUE(SaveFilterConditionFile(dir + "f.txt", lines));
  EXPECT_EQ(*ReadFileText(dir + "f.txt"), "[Name]\t=\t'Serge'\tor \r\n[NBCADRES]\t>\t4\r\n");
  EXPECT_EQ(ReadFilterConditionFile(dir + "f.txt"), lines);
  auto write = [&](const std::string& name, const std::string& bytes) {
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before its path is returned. Binary mode keeps the line ends as given.
    std::ofstream(dir + name, std::ios::binary) << bytes;
    return dir + name;
  };
  // Unix line ends are read too.
  EXPECT_EQ(ReadFilterConditionFile(write("lf.txt", "[Name]\t=\t'Serge'\tor \n[NBCADRES]\t>\t4\n")), lines);
  // The explicit length of 13 takes in the zero byte; without it the string would stop before the
  // zero and be a valid condition. The last entry is ten bytes more than 1 MiB.
  for (const std::string& bad : {std::string("[Name]\t=\t'Serge'\tor \r\n"), std::string("[Name]\t=\t'Ser"),
                                 std::string("hello\r\n"), std::string("[Name]\t=\t'a'\0\r\n", 13),
                                 std::string((1 << 20) + 10, ' ')}) {
    auto path = write("bad.txt", bad);
    // Caught by hand and not with EXPECT_THROW, because the message must also name the refused
    // file.
    try {
      ReadFilterConditionFile(path);
      ADD_FAILURE() << bad.substr(0, 30);
    } catch (const EFilterError& e) {
      EXPECT_NE(std::string(e.what()).find("bad.txt"), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(ReadFilterConditionFile(dir + "missing.txt"), EFilterError);
}

TEST(FilterConditions, ListWhoseLastConditionWasDeletedStillFilters) {
  // Deleting the last condition keeps the TAB before the new last line's word.
  struct {
    std::string First, Second;
    std::vector<std::string> Names;
  } cases[] = {
      {"[Category]\t=\t'Serge'", "[NBCADRES]\t=\t2", {"Serge 3/1", "serge 2/2"}},
      {"[NBCADRES]\t>=\t5", "[Name]\t=\t'Toile'", {"O'Brien", "Satin 5"}},
  };
  for (const auto& c : cases) {
    TWeaves w;
    TFilterConditionList list;
    list.Add(c.First, true);
    list.Add(c.Second, false);
    list.Delete(1);
    // The word is gone but its TAB remains, so the filter and the file reader both have to accept
    // a last line that ends in a TAB.
    ASSERT_EQ(list.Lines, (std::vector<std::string>{c.First + "\t"}));
    ApplyDataSetFilter(*w.Table, list.FilterText(), false, true, true);
    auto names = w.Names();
    // The expected names are not sorted here, so the cases must list them in byte order, with
    // capitals before small letters.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.Names) << c.First;
    const std::string dir = Folder();
    ASSERT_TRUE(SaveFilterConditionFile(dir + "f.txt", list.Lines));
    EXPECT_EQ(ReadFilterConditionFile(dir + "f.txt"), list.Lines);
  }
}

TEST(FilterConditions, CaseInsensitiveFilterFoldsAccentedCapitals) {
  TWeaves w;
  // In UTF-8 the capital is C3 89 and the small letter C3 A9. Folding just the ASCII letters would
  // leave them different, and the cases that ignore case would find nothing.
  for (const char* name : {"Serg\xC3\xA9 fin", "\xC3\x89TAMINE"}) {  // Sergé fin, ÉTAMINE
    w.Table->Append();
    w.Table->SetValue("Name", std::string(name));
    w.Table->SetValue("NBCADRES", std::int64_t(3));
    ASSERT_TRUE(w.Table->Post());
  }
  struct {
    std::string Text;
    bool CaseInsensitive;
    std::vector<std::string> Names;
  } cases[] = {
      {"[Name]\t=\t'SERG\xC3\x89 FIN'\r\n", true, {"Serg\xC3\xA9 fin"}},
      {"[Name]\t=\t'\xC3\xA9tamine'\r\n", true, {"\xC3\x89TAMINE"}},
      {"[Name]\t=\t'\xC3\xA9tam*'\r\n", true, {"\xC3\x89TAMINE"}},
      {"[Name]\t=\t'\xC3\xA9tamine'\r\n", false, {}},
  };
  for (const auto& c : cases) {
    ApplyDataSetFilter(*w.Table, c.Text, c.CaseInsensitive, false, true);
    // Each case expects one name at most, so no sorting is needed.
    EXPECT_EQ(w.Names(), c.Names) << c.Text;
  }
}
