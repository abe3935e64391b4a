// The data exports of the report rows, read back from their files by
// independent readers (Python's csv module and openpyxl).
#include "reports/DataExport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "ReportRunFixture.h"
#include "document/DatabaseTables.h"
#include "platform/Files.h"
#include "platform/Translation.h"
#include "reports/TechnicalSheet.h"

namespace {

// The report fabric with a third weft yarn... and a third: weft 0A 1B 2C.
void ThreeWeftYarns(TReportsFixture& f) {
  auto& d = f.D();
  d.WeftColourCount = 3;
  SetEntries(d.WeftSequence, d.WeftRepeat, {0, 1, 2});
  // Weft yarns 1 and 2 start as copies of yarn 0 in all four colourways and then get their own
  // file and count, Nm 25 and Nm 26.
  for (int c = 0; c < 4; ++c)
    for (int s = 1; s < 3; ++s) {
      d.WeftYarnFiles[c][s] = "/yarns/Weft" + std::to_string(s) + ".fil";
      d.WeftYarnParams[c][s] = d.WeftYarnParams[c][0];
      d.WeftYarnParams[c][s].Nm = 24 + s;
    }
  // Has to come after the sequences are changed and before the tables are filled from the
  // document.
  f.Dm.RepeatAllSequences();
}

// Writes the program to a script, runs it with the file as sys.argv[1] and returns what it
// printed. Error output goes to the same text, so a Python failure shows its message in the test
// report as well as a non-zero exit code.
std::string RunPython(const std::string& folder, const std::string& program, const std::string& file) {
  const std::string script = folder + "read.py", out = folder + "out.txt";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // script before Python opens it.
  std::ofstream(script) << program;
  const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  // The quotes keep a folder name with spaces in one argument.
  const std::string command = python + " '" + script + "' '" + file + "' > '" + out + "' 2>&1";
  const int rc = std::system(command.c_str());
  const std::string text = ReadFileText(out).value_or("");
  EXPECT_EQ(rc, 0) << text;
  return text;
}

TEST(DataExport, StandardExportHasARowPerColourwayAndTheColumnsOfEveryYarn) {
  TReportRunCase f;
  // The language store is one object shared by all tests in the process. The captions checked
  // below are those of language 2.
  TTranslationStore::Instance().SetLanguage(2);
  ThreeWeftYarns(f);
  FillTechnicalSheetTables(f.Dm, AllColourways(f.Dm));
  // The export reads the filled tables, not the document alone, so they are filled for all
  // colourways first and the article table is put on its first row.
  f.Dm.Tables().ArticleTable.First();
  const TExportTable t = BuildStandardExport(f.Dm);
  // Set back before the first ASSERT, because a failing ASSERT leaves the test at once and later
  // tests would run in the wrong language.
  TTranslationStore::Instance().SetLanguage(1);
  // After 65 fixed columns come two warp blocks of 9, from 65 and 74, and three weft blocks of 6,
  // from 83, 89 and 95.
  ASSERT_EQ(t.Captions.size(), 101u);  // 65 + 2 x 9 + 3 x 6
  ASSERT_EQ(t.Rows.size(), 4u);
  EXPECT_EQ(t.Captions[0], "Name");
  EXPECT_EQ(t.Captions[39], "Text1") << "a free text without a caption is named by its key";
  EXPECT_EQ(t.Captions[62], "Contexture");
  EXPECT_EQ(t.Captions[65], "N° Yarn");
  // Column 88 is the last one of the first weft block, 83 to 88.
  EXPECT_EQ(t.Captions[65 + 18 + 5], "Price");
  EXPECT_EQ(t.Widths[0], 40);
  EXPECT_EQ(t.Widths[1], 2);
  for (int r = 0; r < 4; ++r) {
    const auto& row = t.Rows[std::size_t(r)];
    ASSERT_EQ(row.size(), 101u);
    EXPECT_EQ(std::get<std::int64_t>(row[1]), 4);
    EXPECT_EQ(std::get<std::int64_t>(row[2]), r) << "rows in colourway order";
    EXPECT_EQ(std::get<std::string>(row[3]), "Coloris " + std::to_string(r));
    // Columns 63 and 64 hold the numbers of warp and weft yarns, which also decide how many blocks
    // follow.
    EXPECT_EQ(std::get<std::int64_t>(row[63]), 2);
    EXPECT_EQ(std::get<std::int64_t>(row[64]), 3);
    // Yarn number of the second warp yarn and of the third weft yarn.
    EXPECT_EQ(std::get<std::int64_t>(row[65 + 9]), 1);
    EXPECT_EQ(std::get<std::int64_t>(row[65 + 18 + 12]), 2);
  }

  // The spreadsheet and the CSV file read back the same rows.
  const std::string xlsx = f.Folder + "rows.xlsx";
  ASSERT_TRUE(WriteExportFile(t, TExportFormat::Excel, xlsx));
  // The sheet has the captions in row 1 and openpyxl counts from 1, so C2 is Rows[0][2], D5 is
  // Rows[3][3] and column 66 is Captions[65]. Five rows are the captions plus four colourways.
  EXPECT_EQ(RunPython(f.Folder,
                      "import sys, openpyxl\n"
                      "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                      "print(ws.max_row, ws.max_column, ws['A1'].value, ws['C2'].value, ws['D5'].value, ws.cell(1, 66).value)\n",
                      xlsx),
            "5 101 Name 0 Coloris 3 N° Yarn\n");
  const std::string csv = f.Folder + "rows.csv";
  ASSERT_TRUE(WriteExportFile(t, TExportFormat::Csv, csv));
  // The set of row lengths has the single member 101 only if no row is longer or shorter than the
  // captions. Here rows[0] holds the captions, so rows[2][65 + 9] is the second warp yarn's number
  // for colourway 1.
  EXPECT_EQ(RunPython(f.Folder,
                      "import sys, csv\n"
                      "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8'), delimiter=';'))\n"
                      "print(len(rows), set(len(r) for r in rows), rows[0][3], rows[4][3], rows[2][65 + 9])\n",
                      csv),
            "5 {101} Colorway name Coloris 3 1\n");
}

// Values written into the tables by hand: warp 3000 ends of Nm 30 and 1500
// of Nm 50 at 10 % weaving-in give E = 110 + 33; weft 1 and 3 picks of a
// repeat of 4 at 20 picks on 150 cm, Nm 20 and Nm 60, give G = 37.5 + 37.5.
TEST(DataExport, ExtraColumnsHoldTheComputedWeightsWhateverTheFieldsHold) {
  TReportRunCase f;
  auto& d = f.D();
  d.ColourwayCount = 1;
  d.WarpColourCount = 2;
  d.WeftColourCount = 2;
  auto& t = f.Dm.Tables();
  auto& a = t.ArticleTable;
  a.Append();
  a.SetValue("VarNumber", std::int64_t(0));
  a.SetValue("WeavingIn1", 10.0);
  a.SetValue("RawWeftDensity", 20.0);
  a.SetValue("ReedSpace", 150.0);
  a.SetValue("RawWidth", 150.0);
  a.SetValue("WeftSequenceRepeat", std::int64_t(4));
  // Stored weights that no calculation below gives, so the result tells whether a column was
  // copied from the field or computed.
  a.SetValue("WeightMl", 999.0);
  a.SetValue("WeightM2", 999.0);
  a.Post();
  // Adds one yarn row for colourway 0, the same VarNumber as the article row. The thread count
  // goes into a different field for warp and weft, so the caller names it.
  auto yarn = [](TDataSet& table, int number, const char* threads, double count, double nm) {
    table.Append();
    table.SetValue("VarNumber", std::int64_t(0));
    table.SetValue("YarnNumber", std::int64_t(number));
    table.SetValue(threads, count);
    table.SetValue("NmValue", nm);
    table.Post();
  };
  // Warp weight per metre is ends / Nm plus the weaving-in: 3000 / 30 = 100 gives 110, and 1500 /
  // 50 = 30 gives 33.
  yarn(t.WarpTable, 0, "TotalThreads", 3000, 30);
  yarn(t.WarpTable, 1, "TotalThreads", 1500, 50);
  // Weft 0 takes 1 of 4 picks, 5 per cm or 500 per metre; at 1.5 m each that is 750 m, and 750 /
  // 20 = 37.5. Weft 1 takes 3 of 4, so 2250 / 60 = 37.5.
  yarn(t.WeftTable, 0, "RepeatThreads", 1, 20);
  yarn(t.WeftTable, 1, "RepeatThreads", 3, 60);
  a.First();
  EXPECT_EQ(std::get<double>(BuildStandardExport(f.Dm).Rows[0][26]), 999.0) << "the option is off";
  // With this setting on, columns 26 and 27 are computed and no longer taken from the article row.
  f.Dm.Settings.TournelleVariant = true;
  a.First();
  const auto row = BuildStandardExport(f.Dm).Rows[0];
  // 110 + 33 + 37.5 + 37.5 = 218 per running metre; the next column divides it by the 1.5 m width,
  // about 145.33 per square metre.
  EXPECT_DOUBLE_EQ(std::get<double>(row[26]), 218.0);
  EXPECT_DOUBLE_EQ(std::get<double>(row[27]), 218.0 / 150.0 * 100.0);
}

TEST(DataExport, AnExistingFileIsReplacedOnlyOnYes) {
  TReportsFixture f;
  TExportTable t;
  t.Captions = {"A", "B"};
  t.Widths = {10, 10};
  t.Rows = {{std::int64_t(1), std::string("x;\"y\"")}};
  const std::string file = f.Folder + "out.csv";
  ASSERT_TRUE(WriteFileAtomic(file, std::string_view("old")));
  // One answer for each of the two saves to the existing file: the first must leave the old text,
  // the second must replace it.
  f.Ui.Answers = {TAnswer::No, TAnswer::Yes};
  EXPECT_FALSE(SaveExportTable(t, file));
  EXPECT_EQ(*ReadFileText(file), "old");
  ASSERT_EQ(f.Ui.Questions.size(), 1u);
  EXPECT_EQ(f.Ui.Questions[0].text, TTranslationStore::Instance().Text("DM", "IDS_711") + file);
  EXPECT_TRUE(SaveExportTable(t, file));
  // The text holds the separator and quotes, so it is put in quotes and its own quotes are
  // doubled. The number stays bare and lines end in CR LF.
  EXPECT_EQ(*ReadFileText(file), "A;B\r\n1;\"x;\"\"y\"\"\"\r\n");
  // A name whose last extension is no format exports nothing.
  EXPECT_FALSE(SaveExportTable(t, f.Folder + "out.csv.bak"));
  EXPECT_FALSE(FileExists(f.Folder + "out.csv.bak"));
  EXPECT_EQ(f.Ui.Messages.back(), TTranslationStore::Instance().Text("DM", "IDS_712"));
  // The extension is matched without regard to case.
  EXPECT_EQ(ExportFormatOfFile("/x/ROWS.XLSX"), TExportFormat::Excel);
}

TEST(DataExport, CustomExportFillsOneBlockPerYarnAndLeavesTheRestEmpty) {
  TReportRunCase f;
  auto& d = f.D();
  d.WarpColourCount = 3;
  SetEntries(d.WarpSequence, d.WarpRepeat, {0, 1, 2});
  d.WeftColourCount = 2;
  SetEntries(d.WeftSequence, d.WeftRepeat, {0, 1});
  // The added third warp yarn and second weft yarn copy the parameters of the yarn before them in
  // each colourway.
  for (int c = 0; c < 4; ++c) {
    d.WarpYarnParams[c][2] = d.WarpYarnParams[c][1];
    d.WeftYarnParams[c][1] = d.WeftYarnParams[c][0];
  }
  f.Dm.RepeatAllSequences();
  FillTechnicalSheetTables(f.Dm, AllColourways(f.Dm));
  auto& t = f.Dm.Tables();
  t.ArticleTable.First();
  t.ArticleTable.Edit();
  // Gives the first article row a non-empty block, so that the null checked below shows the export
  // leaves this field out even when the source has a value.
  t.ArticleTable.SetValue("HeddlesSetting", TBytes{1, 2, 3});
  t.ArticleTable.Post();
  EXPECT_EQ(FillCustomExportTable(f.Dm), 4);
  auto& e = t.ExportTable;
  ASSERT_EQ(e.RecordCount(), 4);
  // The table has a fixed set of fields whatever the fabric's yarn count; blocks beyond the last
  // yarn are present but null.
  ASSERT_EQ(e.FieldCount(), 588);
  e.First();
  EXPECT_EQ(e.AsString("Colorway"), "Coloris 0");
  EXPECT_TRUE(e.IsNull(e.FieldNumber("HeddlesSetting")));
  // Blocks are numbered from 1, so Thread_3 is warp yarn 2, which occurs once in the sequence 0 1
  // 2.
  EXPECT_EQ(e.AsInteger("Thread_3_RepeatThreads"), 1);
  EXPECT_EQ(e.AsString("Thread_1_Colorway"), "Coloris 0");
  EXPECT_TRUE(e.IsNull(e.FieldNumber("Thread_4_WarpName")));
  EXPECT_FALSE(e.IsNull(e.FieldNumber("Pick_2_WeftName")));
  EXPECT_TRUE(e.IsNull(e.FieldNumber("Pick_3_WeftName")));
  e.Last();
  EXPECT_EQ(e.AsInteger("VarNumber"), 3);
  // Picks two fields by number; the captions follow the order in which they were asked for.
  const TExportTable rows = TableExportContents(e, {e.FieldNumber("VarNumber"), e.FieldNumber("Pick_1_WeftName")});
  ASSERT_EQ(rows.Rows.size(), 4u);
  EXPECT_EQ(rows.Captions[1], "Pick_1_WeftName");
}

}  // namespace
