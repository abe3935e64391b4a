/*
 * Checks printing a list of fabrics in one run: the task file, the spool files, and the run itself
 * with and without the spooler. TBatchCase supplies saved fabrics and a front end that records
 * each print, while an observer records which fabrics were opened. A test fills the task list,
 * queues the answer to the opening question and calls Print, then compares the records. In a
 * spooled run the print writes a file that is compressed and entered in the spooler's table, so
 * that table must exist beforehand.
 */
#include "reports/BatchPrint.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <regex>

#include "ReportRunFixture.h"
#include "document/FabricObserver.h"
#include "platform/Translation.h"
#include "reports/PrintService.h"
#include "reports/PrintSpool.h"

namespace {

// Takes ints so that values such as 0xFF can be listed without a cast; each is cut to its low
// byte.
std::vector<std::uint8_t> BatchBytes(std::initializer_list<int> bytes) {
  std::vector<std::uint8_t> out;
  for (int b : bytes) out.push_back(std::uint8_t(b));
  return out;
}

// Notes the bare name of each fabric opened, which shows how often and in what order the batch
// loads them.
struct TBatchOpened : IFabricObserver {
  std::vector<std::string> Files;
  void FabricFileOpened(const std::string& path, bool) override { Files.push_back(ExtractFileName(path)); }
};

// Fabrics A.zqf and B.zqf of the demo, the test's sheet, and a front end
// whose prints write 1500 bytes into the spool file they are given.
struct TBatchCase : TReportRunCase {
  TBatchOpened Opened;
  std::string A = Folder + "A.zqf", B = Folder + "B.zqf", Sheet = Folder + "Fiche.vrt";
  std::string Spool = Folder + "spool/";
  TMultiPrintTaskList Tasks;
  TBatchPrint Batch{Dm, Run, FrontEnd};
  TBatchPrintHost Host;
  std::vector<int> Modules, Positions;
  int ProgressLast = -1;
  TBatchCase() {
    EXPECT_TRUE(Dm.SaveFabricFile(A));
    EXPECT_TRUE(Dm.SaveFabricFile(B));
    // Attached after the two saves, so the list starts with what the batch itself opens.
    Dm.AttachObserver(&Opened);
    ForceDirectories(Spool);
    Dm.Settings.SpoolFolder = Spool;
    FrontEnd.DuringPrint = [this] {
      // The print's own record holds the target path; an empty one means the printer, and then no
      // file is written.
      const std::string& file = FrontEnd.Prints.back().second;
      if (!file.empty()) {
        EXPECT_TRUE(WriteFileAtomic(file, std::string(1500, 'P')));
      }
    };
    Host.ActivateModule = [this](int item) { Modules.push_back(item); };
    Host.StartProgress = [this](int last) { ProgressLast = last; };
    Host.Progress = [this](int position, const std::string&, const std::string&) { Positions.push_back(position); };
    Host.PrinterName = [] { return std::string("Atelier"); };
  }
  // Opened is destroyed before the base class that owns Dm, so it must be detached here or Dm
  // would keep a dangling pointer.
  ~TBatchCase() { Dm.DetachObserver(&Opened); }
  // The spooler's table as the spooler program makes it.
  void MakeSpoolerTable() {
    TDatabase db;
    db.Open(Spool + "SpoolList.DAT", "M");
    db.Exec("CREATE TABLE SpoolList (Title TEXT, Printer TEXT, Date REAL, Size INTEGER, SpoolName TEXT, "
            "KeepInTask INTEGER, Suspend INTEGER)");
  }
  std::vector<std::string> SpoolFiles() {
    std::vector<std::string> out;
    // Only the .prn files count, since the spooler's own SpoolList.DAT lies in the same folder.
    for (const auto& e : std::filesystem::directory_iterator(Spool))
      if (e.path().extension() == ".prn") out.push_back(e.path().filename().string());
    return out;
  }
};

}  // namespace

TEST(BatchPrint, TaskListFileHasTheLayoutByHandAndReadsBack) {
  TMultiPrintTaskList list;
  ASSERT_TRUE(list.Add("a.zqf", "s.vrt", {2, 0}));
  EXPECT_FALSE(list.Add("b.zqf", "s.vrt", {})) << "a task prints at least one colourway";
  // Numbers are 32-bit, low byte first: version 1, one task, then each name after its length 5,
  // and last the count 2 with the colourways 2 and 0, in all 38 bytes.
  const auto expected = BatchBytes({1, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0, 'a', '.', 'z', 'q', 'f', 5, 0, 0, 0,
                                    's', '.', 'v', 'r', 't', 2, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(list.Serialize(), expected);
  TMultiPrintTaskList back;
  back.Parse(expected);
  ASSERT_EQ(back.Count(), 1);
  EXPECT_EQ(back.Tasks()[0].TemplateFile, "s.vrt");
  EXPECT_EQ(back.Tasks()[0].Colourways, (std::vector<std::int32_t>{2, 0}));
  EXPECT_EQ(back.Tasks()[0].ColourwayCount, 2);

  // Each entry breaks one rule and is otherwise well formed. The bytes 0x2D, 1 are 0x12D = 301,
  // and the last entry ends two bytes into its final colourway.
  const struct {
    std::vector<std::uint8_t> Bytes;
    const char* Why;
  } refused[] = {
      {BatchBytes({2, 0, 0, 0, 0, 0, 0, 0}), "newer version"},
      {BatchBytes({1, 0, 0, 0, 0x2D, 1, 0, 0}), "301 tasks"},
      {BatchBytes({1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}), "negative count"},
      {BatchBytes({1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 101, 0, 0, 0}), "101 colourways"},
      {BatchBytes({1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}), "colourway -1"},
      {std::vector<std::uint8_t>(expected.begin(), expected.end() - 2), "cut"},
  };
  for (const auto& r : refused) {
    EXPECT_THROW(back.Parse(r.Bytes), ERefusedValue) << r.Why;
    // Parse therefore has to read and check everything before it replaces the list.
    EXPECT_EQ(back.Count(), 1) << r.Why << ": the list in memory is kept";
  }
}

TEST(BatchPrint, SpoolFileNamesSizesAndCompression) {
  const struct {
    std::int64_t Bytes;
    int Kb;
  } sizes[] = {{0, 0}, {499, 0}, {1499, 1}, {1500, 2}, {2500, 2}, {2501, 3}, {70000000, 65535}};
  // A kilobyte is 1000 bytes here and an exact half goes to the even number: 1500 gives 2 and 2500
  // also 2, while 2501 gives 3. Large files stop at 65535.
  for (const auto& s : sizes) EXPECT_EQ(SpoolSizeKilobytes(s.Bytes), s.Kb) << s.Bytes;
  for (const char* bad : {"", "  ", " a.prn", "a.prn ", ".prn", "a.", "a\"b", "a*b", "a:b", "a<b", "a>b", "a?b", "a\\b",
                          "a|b", "a\tb"})
    EXPECT_FALSE(IsValidSpoolFileName(bad)) << bad;
  EXPECT_TRUE(IsValidSpoolFileName("Spool_12A34.prn"));

  TReportsFixture f;
  const std::string name = MakeSpoolFileName(f.Folder);
  EXPECT_TRUE(std::regex_match(ExtractFileName(name), std::regex("Spool_[0-9]{1,4}[A-O][0-9]{1,4}\\.prn"))) << name;
  EXPECT_TRUE(FileExists(name)) << "made exclusively, so no queued job is met";
  EXPECT_EQ(GetSpoolFileSize(f.Folder + "none.prn"), 0);

  std::string content;
  for (int i = 0; i < 20000; ++i) content += "page " + std::to_string(i % 97) + "\n";
  ASSERT_TRUE(WriteFileAtomic(name, content));
  ASSERT_TRUE(CompressFileInPlace(name));
  const auto packed = ReadFileBytes(name).value_or(std::vector<std::uint8_t>{});
  ASSERT_GT(packed.size(), 2u);
  EXPECT_EQ(packed[0], 0x78) << "a zlib stream";
  EXPECT_EQ(std::int64_t(packed.size()), GetSpoolFileSize(name));
  // The spare 16 bytes let a result that is too long show up as a difference in the text.
  std::vector<unsigned char> out(content.size() + 16);
  uLongf outSize = uLongf(out.size());
  ASSERT_EQ(uncompress(out.data(), &outSize, packed.data(), uLong(packed.size())), Z_OK);
  EXPECT_EQ(std::string(out.begin(), out.begin() + long(outSize)), content);
  EXPECT_FALSE(CompressFileInPlace(f.Folder + "none.prn"));
}

TEST(BatchPrint, EveryTaskPrintsItsColourwaysAndConsecutiveTasksLoadTheirFabricOnce) {
  TBatchCase f;
  f.Tasks.Add(f.A, f.Sheet, {2, 0});
  f.Tasks.Add(f.A, f.Sheet, {1});
  f.Tasks.Add(f.B, f.Sheet, {3});
  f.Ui.Answers = {TAnswer::Yes};
  ASSERT_TRUE(f.Batch.Print(f.Tasks, 2.4, nullptr, f.Host));
  // The first task lists its colourways as 2, 0 but they are printed in ascending order, 0 and
  // then 2.
  EXPECT_EQ(f.FrontEnd.PrintedArticles, (std::vector<std::vector<std::int64_t>>{{0, 2}, {1}, {3}}));
  // Three tasks but two loads: the second task finds A.zqf still open from the first.
  EXPECT_EQ(f.Opened.Files, (std::vector<std::string>{"A.zqf", "B.zqf"}));
  // Progress counts from 0, so the last position of three tasks is 2.
  EXPECT_EQ(f.ProgressLast, 2);
  EXPECT_EQ(f.Positions, (std::vector<int>{0, 1, 2}));
  std::vector<std::string> pages;
  for (const auto& line : f.Batch.Log())
    if (line.rfind("Page ", 0) == 0) pages.push_back(line);
  EXPECT_EQ(pages, (std::vector<std::string>{"Page 0 of 2", "Page 1 of 2", "Page 2 of 2"}));
  for (const auto& p : f.FrontEnd.Prints) EXPECT_TRUE(p.second.empty()) << "not spooled: the printer";
  EXPECT_TRUE(f.Modules.empty());
  EXPECT_EQ(f.Run.BatchCopies, 1) << "copies back to one";
  EXPECT_TRUE(f.Ui.Messages.empty()) << (f.Ui.Messages.empty() ? "" : f.Ui.Messages[0]);

  // No to the question prints nothing.
  f.Ui.Answers = {TAnswer::No};
  EXPECT_FALSE(f.Batch.Print(f.Tasks, 1, nullptr, f.Host));
  EXPECT_EQ(f.FrontEnd.Prints.size(), 3u);
}

TEST(BatchPrint, TheOpenFabricWhoseChangesAreKeptIsNotReplaced) {
  TBatchCase f;
  f.Tasks.Add(f.B, f.Sheet, {3});
  f.D().FabricFileName = "Open.zqf";
  f.D().TotalEnds = 123;
  f.Dm.SetModified(true);
  // The front end declines to give up the modified fabric. Print must ask once and stop before it
  // opens B.zqf, leaving the name, the ends and the modified mark as they were.
  f.FrontEnd.ReleaseAnswer = false;
  f.Ui.Answers = {TAnswer::Yes};
  EXPECT_FALSE(f.Batch.Print(f.Tasks, 1, nullptr, f.Host));
  EXPECT_EQ(f.FrontEnd.ReleaseAsked, 1);
  EXPECT_TRUE(f.Opened.Files.empty());
  EXPECT_TRUE(f.FrontEnd.Prints.empty());
  EXPECT_EQ(f.D().FabricFileName, "Open.zqf");
  EXPECT_EQ(f.D().TotalEnds, 123);
  EXPECT_TRUE(f.Dm.Modified());
}

TEST(BatchPrint, SpooledTasksLandCompressedInTheSpoolFolderAndInTheSpoolerTable) {
  TBatchCase f;
  f.Dm.Settings.UseSpool = true;
  TPrintSpoolTable spool;
  EXPECT_FALSE(spool.Open(f.Spool)) << "no SpoolList.DAT: nothing is spooled";
  f.MakeSpoolerTable();
  ASSERT_TRUE(spool.Open(f.Spool));
  f.Tasks.Add(f.A, f.Sheet, {0});
  // This fabric does not exist. It stands between two good ones to show that a failed task is
  // reported and the batch goes on.
  f.Tasks.Add(f.Folder + "gone.zqf", f.Sheet, {0});
  f.Tasks.Add(f.B, f.Sheet, {1});
  f.Ui.Answers = {TAnswer::Yes};
  ASSERT_TRUE(f.Batch.Print(f.Tasks, 1, &spool, f.Host));
  EXPECT_EQ(f.Modules, (std::vector<int>{0, 1})) << "the spooler before and after";
  ASSERT_EQ(f.FrontEnd.Prints.size(), 2u);

  // The missing fabric is reported; the others are spooled.
  ASSERT_FALSE(f.Ui.Messages.empty());
  EXPECT_EQ(f.Ui.Messages.back(), TTranslationStore::Instance().Text("MultiImpForm", "IDS_19") + f.Folder +
                                      "gone.zqf en utilisant la mise en page Fiche.vrt");
  // The message above is in the default language; here language 2 is asked for explicitly, without
  // switching the store.
  EXPECT_EQ(TTranslationStore::Instance().Text("MultiImpForm", "IDS_19", 2), "Printing problem on the fabric ");
  EXPECT_NE(ReadFileText(f.Batch.LogFile()).value_or("").find("Before open fabric"), std::string::npos);

  TDataSet& t = *spool.Table();
  // Reads the table again, so that the records added during the batch are counted.
  t.Refresh();
  ASSERT_EQ(t.RecordCount(), 2);
  const auto files = f.SpoolFiles();
  EXPECT_EQ(files.size(), 2u) << "no file without its record";
  t.First();
  for (const char* title : {"A.zqf | Fiche.vrt", "B.zqf | Fiche.vrt"}) {
    EXPECT_EQ(t.AsString("Title"), title);
    EXPECT_EQ(t.AsString("Printer"), "Atelier");
    const std::string file = f.Spool + t.AsString("SpoolName");
    // The missing fabric made no print, so record 1 belongs to print 0 and record 2 to print 1.
    EXPECT_EQ(f.FrontEnd.Prints[t.RecNo() == 1 ? 0 : 1].second, file);
    const auto packed = ReadFileBytes(file).value_or(std::vector<std::uint8_t>{});
    std::vector<unsigned char> out(1600);
    uLongf n = uLongf(out.size());
    ASSERT_EQ(uncompress(out.data(), &n, packed.data(), uLong(packed.size())), Z_OK);
    EXPECT_EQ(n, 1500u);
    // The 1500 bytes would have been recorded as 2, so a 0 shows that the size was taken after
    // compression.
    EXPECT_EQ(t.AsInteger("Size"), 0) << "a few dozen bytes compressed";
    EXPECT_GT(t.AsFloat("Date"), 46000.0);
    t.Next();
  }
  // The batch must leave no target file behind, or a later print would go there instead of to the
  // printer.
  EXPECT_TRUE(TPrintService::Instance().PrintToFileName.empty());
}
