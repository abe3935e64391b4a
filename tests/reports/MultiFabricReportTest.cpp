#include "reports/ReportRun.h"

#include <gtest/gtest.h>

#include "ReportRunFixture.h"
#include "document/FabricObserver.h"
#include "platform/Translation.h"
#include "reports/ReportFiller.h"

namespace {

struct TOpenedFabrics : IFabricObserver {
  std::vector<std::string> Files;
  void FabricFileOpened(const std::string& path, bool) override { Files.push_back(ExtractFileName(path)); }
};

// Two fabric files of the demo fabric, A.zqf and B.zqf (B with other
// colourway names and 300 ends), a multi-fabric layout, and the report
// filling on the run, as the program wires it.
struct TMultiFabricCase : TReportRunCase {
  TReportFiller Filler{Dm};
  TOpenedFabrics Opened;
  std::string A = Folder + "A.zqf", B = Folder + "B.zqf";
  TMultiFabricJobList Jobs;
  TMultiFabricCase() {
    EXPECT_TRUE(Dm.SaveFabricFile(A));
    D().TotalEnds = 300;
    for (int c = 0; c < 4; ++c) D().ColourwayWeftNames[c] = "Bleu " + std::to_string(c);
    EXPECT_TRUE(Dm.SaveFabricFile(B));
    Dm.AttachObserver(&Opened);
    Run.BeforePrint = [this](TReportObject& o, TReportContext& c) { Filler.BeforePrint(o, c); };
    Filler.Run = &Run;
    Jobs.LayoutFile = WriteTemplate("Multi.vrt",
                                    "<band kind=\"MasterData\" dataset=\"MultiFabric\" height=\"20\">"
                                    "<memo w=\"400\" h=\"18\">[MultiFabric.\"ItemIndex\"] [MultiFabric.\"Name\"] "
                                    "[MultiFabric.\"Colorway\"] [MultiFabric.\"WarpNBYarn\"]</memo>"
                                    "<palette name=\"Palette1\" y=\"0\" w=\"100\" h=\"10\" yarntype=\"warp\"/></band>");
  }
  ~TMultiFabricCase() { Dm.DetachObserver(&Opened); }
  std::vector<std::string> Records() {
    std::vector<std::string> out;
    auto& t = Dm.Tables().MultiFabricTable;
    for (t.First(); !t.IsEmpty() && !t.Eof(); t.Next())
      out.push_back(t.AsString("ItemIndex") + " " + t.AsString("Name") + " " + t.AsString("VarNumber") + " " +
                    t.AsString("Colorway") + " " + t.AsString("WarpNBYarn"));
    return out;
  }
};

}  // namespace

TEST(MultiFabricReport, OneRecordPerJobAndConsecutiveJobsOfAFileLoadItOnce) {
  TMultiFabricCase f;
  for (auto [file, colourway] : {std::pair{f.A, 0}, {f.A, 2}, {f.B, 1}, {f.A, 3}}) f.Jobs.Add(file, colourway);
  f.Run.RunMultiFabricReport(f.Jobs);
  ASSERT_EQ(f.FrontEnd.Previews.size(), 1u) << (f.Ui.Messages.empty() ? "" : f.Ui.Messages[0]);
  EXPECT_EQ(f.Records(), (std::vector<std::string>{"0 A 0 Coloris 0 400", "1 A 2 Coloris 2 400", "2 B 1 Bleu 1 300",
                                                   "3 A 3 Coloris 3 400"}));
  // The rows load A, B, A; each pass over the pages (two: the footer counts
  // them) loads a record's fabric when it is not the one last loaded.
  EXPECT_EQ(f.Opened.Files,
            (std::vector<std::string>{"A.zqf", "B.zqf", "A.zqf", "A.zqf", "B.zqf", "A.zqf", "B.zqf", "A.zqf"}));
  const TPreparedReport& sheet = f.FrontEnd.Previews[0];
  EXPECT_EQ(sheet.Name, LangText("IDS_1396") + f.Jobs.LayoutFile);
  EXPECT_EQ(TTranslationStore::Instance().Text("DM", "IDS_1396", 2), "Multi Fabric Printing ");
  EXPECT_GE(sheet.FindText("2 B Bleu 1 300"), 0);
  EXPECT_TRUE(f.Run.MultiFabricPrinting);
  EXPECT_TRUE(f.Dm.Tables().ArticleTable.IsEmpty()) << "no Article, Warp or Weft rows";
  EXPECT_TRUE(f.Dm.Tables().WarpTable.IsEmpty());

  // The document keeps the last job's fabric and colourway, also after the preview.
  f.Run.PreviewClosed();
  EXPECT_EQ(f.D().FabricFileName, "A.zqf");
  EXPECT_EQ(f.D().CurrentColourway, 3);
  EXPECT_EQ(f.D().WeftColourway, 3);
  EXPECT_FALSE(f.Run.MultiFabricPrinting);
  EXPECT_TRUE(f.Records().empty());
}

TEST(MultiFabricReport, TwoJobsOfOneFabricAndColourwayDifferOnlyInTheirIndex) {
  TMultiFabricCase f;
  f.Jobs.Add(f.B, 2);
  f.Jobs.Add(f.B, 2);
  f.Run.RunMultiFabricReport(f.Jobs);
  auto& t = f.Dm.Tables().MultiFabricTable;
  ASSERT_EQ(t.RecordCount(), 2);
  t.First();
  std::vector<TFieldValue> first;
  for (int k = 0; k < t.FieldCount(); ++k) first.push_back(t.Value(k));
  t.Next();
  const int item = t.FieldNumber("ItemIndex");
  EXPECT_EQ(item, 1);
  for (int k = 0; k < t.FieldCount(); ++k)
    if (k != item) {
      EXPECT_EQ(t.Value(k), first[std::size_t(k)]) << t.Def().Fields[std::size_t(k)].Name;
    }
  EXPECT_EQ(t.AsInteger("ItemIndex"), 1);
  EXPECT_FALSE(t.AsString("WarpPattern").empty()) << "the repeat texts go to the record";
  EXPECT_FALSE(t.AsBytes("DensitySetting").empty()) << "and the rich-text blocks";
}

TEST(MultiFabricReport, EmptyListPreviewsTheLayoutWithoutRecords) {
  TMultiFabricCase f;
  f.Run.RunMultiFabricReport(f.Jobs);
  ASSERT_EQ(f.FrontEnd.Previews.size(), 1u);
  EXPECT_TRUE(f.Records().empty());
  EXPECT_TRUE(f.Opened.Files.empty());
  EXPECT_EQ(f.D().CurrentColourway, 2);
}

TEST(MultiFabricReport, TheOpenFabricsUnsavedChangesAreAskedAboutBeforeItIsReplaced) {
  TMultiFabricCase f;
  f.Jobs.Add(f.B, 0);
  f.D().FabricFileName = "Open.zqf";
  f.D().TotalEnds = 123;
  f.Dm.SetModified(true);
  // Kept: nothing is loaded and the changes stay.
  f.FrontEnd.ReleaseAnswer = false;
  f.Run.RunMultiFabricReport(f.Jobs);
  EXPECT_EQ(f.FrontEnd.ReleaseAsked, 1);
  EXPECT_TRUE(f.Opened.Files.empty());
  EXPECT_TRUE(f.FrontEnd.Previews.empty());
  EXPECT_EQ(f.D().FabricFileName, "Open.zqf");
  EXPECT_EQ(f.D().TotalEnds, 123);
  EXPECT_TRUE(f.Dm.Modified());
  // Released (saved or given up by the user): the run goes on.
  f.FrontEnd.ReleaseAnswer = true;
  f.Run.RunMultiFabricReport(f.Jobs);
  EXPECT_EQ(f.FrontEnd.ReleaseAsked, 2);
  ASSERT_EQ(f.FrontEnd.Previews.size(), 1u);
  EXPECT_EQ(f.D().FabricFileName, "B.zqf");
}

TEST(MultiFabricReport, RefusalsLeaveTheOpenFabricAndEndTheRun) {
  TMultiFabricCase f;
  f.Jobs.Add(f.B, 0);
  f.D().FabricFileName = "Open.zqf";

  // A second preview, a missing and a broken layout: no fabric is loaded.
  f.FrontEnd.Open = true;
  f.Run.RunMultiFabricReport(f.Jobs);
  EXPECT_EQ(f.Ui.Messages.back(), LangText("IDS_1253"));
  f.FrontEnd.Open = false;
  TMultiFabricJobList missing = f.Jobs, broken = f.Jobs;
  missing.LayoutFile = f.Folder + "none.vrt";
  broken.LayoutFile = f.WriteTemplate("Broken.vrt", "<band kind=\"MasterData\" dataset=\"MultiFabric\" height=\"20\">"
                                                    "<memo w=\"40\" h=\"18\">[MultiFabric.\"NoSuchField\"]</memo></band>");
  for (const auto* list : {&missing, &broken}) {
    const std::size_t said = f.Ui.Messages.size();
    f.Run.RunMultiFabricReport(*list);
    EXPECT_EQ(f.Ui.Messages.size(), said + 1);
  }
  EXPECT_TRUE(f.Opened.Files.empty());
  EXPECT_EQ(f.D().FabricFileName, "Open.zqf");
  EXPECT_TRUE(f.FrontEnd.Previews.empty());

  // A colourway the fabric lacks is left out with a warning; a file that
  // cannot be read ends the run with no preview and no records.
  TMultiFabricJobList jobs;
  jobs.LayoutFile = f.Jobs.LayoutFile;
  jobs.Add(f.A, 7);
  jobs.Add(f.A, 1);
  f.Run.RunMultiFabricReport(jobs);
  ASSERT_EQ(f.FrontEnd.Previews.size(), 1u);
  EXPECT_EQ(f.Records(), std::vector<std::string>{"1 A 1 Coloris 1 400"});
  EXPECT_NE(f.Ui.Messages.back().find("coloris 8"), std::string::npos) << f.Ui.Messages.back();
  f.Run.PreviewClosed();
  f.FrontEnd.Open = false;

  jobs.Add(f.Folder + "gone.zqf", 0);
  const std::size_t said = f.Ui.Messages.size();
  f.Run.RunMultiFabricReport(jobs);
  EXPECT_EQ(f.FrontEnd.Previews.size(), 1u);
  EXPECT_GT(f.Ui.Messages.size(), said);
  EXPECT_TRUE(f.Records().empty());
  EXPECT_FALSE(f.Run.MultiFabricPrinting);
}
