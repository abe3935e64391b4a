/*
 * Runs the report in its print, preview, batch, XML and blanket modes against a scripted front
 * end. A run for paper or screen takes a template and colourways, from a dialog or the batch list,
 * fills the tables, prepares the pages and hands them to the front end. Printing and exporting
 * empty the tables at once, while a preview keeps them until PreviewClosed is called. After either
 * the document must have its colourways back. The print service is shared by the whole process, so
 * a pending spool file name would reach the next print.
 */
#include "reports/ReportRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "ReportRunFixture.h"
#include "platform/Translation.h"
#include "reports/PrintService.h"
#include "reports/ReportFiller.h"
#include "reports/ReportObjects.h"

TEST(ReportRun, PrintTakesTheCheckedColourwaysAndLeavesNothingBehind) {
  TReportRunCase f;
  f.Choose("Fiche.vrt", {true, false, false, true});
  f.Run.RunFabricReport(ReportPrint);
  ASSERT_EQ(f.FrontEnd.Prints.size(), 1u);
  // The record numbers are the colourways' indexes, read by Print while the tables are still
  // filled: boxes 0 and 3 are checked.
  EXPECT_EQ(f.FrontEnd.PrintedArticles[0], (std::vector<std::int64_t>{0, 3}));
  const auto& printed = f.FrontEnd.Prints[0].first;
  EXPECT_EQ(printed.Name, "Fiche de Demo");
  ASSERT_EQ(printed.Pages.size(), 2u) << "one page per colourway";
  // FindText gives the page index from 0, or -1 for no match, so colourway 3 is on the second
  // page.
  EXPECT_EQ(printed.FindText("Demo Coloris 3"), 1);
  EXPECT_EQ(printed.FindText("Warp1.fil Nm 31"), 0);
  EXPECT_GE(printed.FindText("Imprimé avec Vexa-Weave"), 0) << "the footer is added at the document start";
  EXPECT_TRUE(f.FrontEnd.Prints[0].second.empty()) << "no printing server: the printer";
  EXPECT_EQ(f.D().CurrentColourway, 2);
  EXPECT_EQ(f.D().WarpColourway, 2);
  // The working colours must be given back with the index: colourway 2 has 0x10 * 3 + 1 = 0x31 for
  // its second yarn.
  EXPECT_EQ(f.D().WarpColours[1], f.D().ColourwayWarpColours[2][1]);
  EXPECT_TRUE(f.TablesEmpty());
  EXPECT_FALSE(f.Run.ReportPrinting);
  EXPECT_FALSE(f.Run.ReportScreenOutput);
}

TEST(ReportRun, PreviewKeepsTheTablesUntilItClosesAndASecondOneIsRefused) {
  TReportRunCase f;
  f.Choose("Fiche.vrt", {false, true, false, false});
  f.Run.RunFabricReport(ReportPreview);
  ASSERT_EQ(f.FrontEnd.Previews.size(), 1u);
  EXPECT_EQ(f.FrontEnd.Previews[0].Pages.size(), 1u);
  EXPECT_FALSE(f.TablesEmpty());
  EXPECT_EQ(f.D().CurrentColourway, 2);
  EXPECT_TRUE(f.Run.ReportScreenOutput);

  // Both modes would fill the tables that the open preview still holds.
  for (int mode : {ReportPreview, ReportPrint}) {
    f.Run.RunFabricReport(mode);
    ASSERT_FALSE(f.Ui.Messages.empty());
    EXPECT_EQ(f.Ui.Messages.back(), TTranslationStore::Instance().Text("DM", "IDS_1253"));
    EXPECT_EQ(TTranslationStore::Instance().Text("DM", "IDS_1253", 2),
              "Please close the print preview window before launching another print preview !");
  }
  EXPECT_EQ(f.FrontEnd.Choices, 1) << "refused before the dialog";

  // A change made while the preview was open: closing it puts back the colourway saved by the run,
  // not the one found then.
  f.D().CurrentColourway = 0;
  f.Run.PreviewClosed();
  EXPECT_TRUE(f.TablesEmpty());
  EXPECT_EQ(f.D().CurrentColourway, 2);
}

TEST(ReportRun, CancelledChoiceChangesNothing) {
  TReportRunCase f;
  // No Choice is set, so ChooseSheet returns nothing, as a cancelled dialog would.
  f.Run.RunFabricReport(ReportPrint);
  EXPECT_TRUE(f.FrontEnd.Prints.empty());
  EXPECT_EQ(f.FrontEnd.Choices, 1);
  EXPECT_EQ(f.D().CurrentColourway, 2);
}

TEST(ReportRun, BatchEntryTakesExactlyItsColourwaysInIncreasingOrder) {
  TReportRunCase f;
  // The position counts from 0, so 1 takes the second entry and leaves the first alone. Its
  // colourways 3, 0, 1 come out as records 0, 1, 3.
  f.Run.MultiFabricList = {TMultiplePrint{"/fabrics/Other.zqf", f.Folder + "Fiche.vrt", 1, {2}},
                           TMultiplePrint{"/fabrics/Demo.zqf", f.Folder + "Fiche.vrt", 3, {3, 0, 1}}};
  f.Run.MultiFabricListPos = 1;
  f.Run.RunFabricReport(ReportBatchPrint);
  EXPECT_EQ(f.FrontEnd.Choices, 0) << "no choice dialog in a batch";
  ASSERT_EQ(f.FrontEnd.PrintedArticles.size(), 1u);
  EXPECT_EQ(f.FrontEnd.PrintedArticles[0], (std::vector<std::int64_t>{0, 1, 3}));
  EXPECT_EQ(f.Run.ReportTemplateFile, f.Folder + "Fiche.vrt");
  EXPECT_TRUE(f.TablesEmpty());
  EXPECT_EQ(f.D().CurrentColourway, 2);
}

TEST(ReportRun, PrintingServerSpoolsOnePrintIntoAFileOfItsOwn) {
  TReportRunCase f;
  const std::string spool = f.Folder + "spool/";
  ASSERT_TRUE(ForceDirectories(spool));
  f.Dm.Settings.UsePrintingServer = true;
  f.Dm.Settings.SpoolFolder = spool;
  f.Choose("Fiche.vrt", {true, false, false, false});
  // Called from inside Print. The name is handed over as an argument and already taken out of the
  // service, so it cannot serve a second print.
  f.FrontEnd.DuringPrint = [] { EXPECT_TRUE(TPrintService::Instance().PrintToFileName.empty()) << "cleared as it starts"; };
  f.Run.RunFabricReport(ReportPrint);
  ASSERT_EQ(f.FrontEnd.Prints.size(), 1u);
  const std::string file = f.FrontEnd.Prints[0].second;
  // ExtractFileDir gives the folder without its closing slash.
  EXPECT_EQ(ExtractFileDir(file) + "/", spool);
  const std::string name = ExtractFileName(file);
  EXPECT_EQ(name.substr(0, 5), "Print");
  EXPECT_EQ(ExtractFileExt(name), ".prn");
  EXPECT_TRUE(FileExists(file)) << "made exclusively before the print";
  EXPECT_TRUE(TPrintService::Instance().TakeOutputFile().empty()) << "the next print goes to the printer";
}

TEST(ReportRun, SpoolNamesNeverMeetAQueuedJob) {
  TReportsFixture f;
  std::set<std::string> names;
  for (int i = 0; i < 200; ++i) {
    const std::string n = MakeSpoolPrintFileName(f.Folder);
    ASSERT_FALSE(n.empty());
    // insert tells by its second value whether the name is new, so a repeated name fails here.
    EXPECT_TRUE(names.insert(n).second) << n;
  }
  // No file can be made in a folder that is not there; the empty name reports that.
  EXPECT_TRUE(MakeSpoolPrintFileName(f.Folder + "missing/").empty());
}

TEST(ReportRun, RefusedTemplatesChangeNothingAndLeaveTheTablesEmpty) {
  struct {
    const char* File;
    const char* Content;  // nullptr: no file at all
    // A part of the message that must tell the user what was wrong, such as the file, the field or
    // the function.
    const char* Named;
  } cases[] = {
      {"Missing.vrt", nullptr, "Missing.vrt"},
      {"Cut.vrt", "<?xml version=\"1.0\"?><report version=\"1\"><page><band kind=\"MasterData\" data", "Cut.vrt"},
      {"Field.vrt", "<report version=\"1\"><page><band kind=\"MasterData\" dataset=\"Article\" height=\"9\">"
                    "<memo>[Article.\"Colour\"]</memo></band></page></report>", "Article.Colour"},
      {"Function.vrt", "<report version=\"1\"><page><band kind=\"PageHeader\" height=\"9\"><memo>[GetSpeed]</memo>"
                       "</band></page></report>", "GetSpeed"},
      {"Newer.vrt", "<report version=\"7\"><page/></report>", "newer"},
  };
  for (const auto& c : cases) {
    // A new fixture for each case, so the one message and the empty tables belong to this template
    // alone.
    TReportRunCase f;
    if (c.Content) { ASSERT_TRUE(WriteFileAtomic(f.Folder + c.File, std::string(c.Content))); }
    f.Choose(c.File, {true, true, true, true});
    f.Run.RunFabricReport(ReportPrint);
    EXPECT_TRUE(f.FrontEnd.Prints.empty()) << c.File;
    ASSERT_EQ(f.Ui.Messages.size(), 1u) << c.File;
    EXPECT_NE(f.Ui.Messages[0].find(c.Named), std::string::npos) << f.Ui.Messages[0];
    EXPECT_TRUE(f.TablesEmpty()) << c.File;
    EXPECT_EQ(f.D().CurrentColourway, 2);
  }
}

TEST(ReportRun, XmlModeFillsTheRowsExportsThemAndEmptiesTheTables) {
  TReportRunCase f;
  f.FrontEnd.XmlFile = f.Folder + "Demo.xml";
  f.Run.RunFabricReport(ReportExportXml);
  EXPECT_EQ(f.FrontEnd.Choices, 0);
  auto xml = ReadFileText(f.Folder + "Demo.xml");
  ASSERT_TRUE(xml);
  EXPECT_NE(xml->find("Coloris 3"), std::string::npos) << "every colourway";
  EXPECT_TRUE(f.TablesEmpty());
  EXPECT_EQ(f.D().CurrentColourway, 2);
}

TEST(ReportRun, ShippedTechnicalSheetPreparesForEveryColourway) {
  TReportRunCase f;
  f.FrontEnd.Choice = TSheetChoice{std::string(WEAVE_RESOURCES_DIR) + "/reports/Fiche technique.vrt", {true, true, true, true}};
  f.Run.RunFabricReport(ReportPrint);
  ASSERT_EQ(f.FrontEnd.Prints.size(), 1u) << (f.Ui.Messages.empty() ? "" : f.Ui.Messages[0]);
  const auto& r = f.FrontEnd.Prints[0].first;
  EXPECT_EQ(r.Name, "Fiche technique de Demo");
  EXPECT_EQ(r.Pages.size(), 4u);
  EXPECT_EQ(r.FindText("Nm 31"), 0);
  // The last of four pages has index 3; its text needs the total number of pages as well as its
  // own.
  EXPECT_EQ(r.FindText("Page 4 sur 4"), 3);
  f.FrontEnd.Choice = TSheetChoice{std::string(WEAVE_RESOURCES_DIR) + "/reports/Fiche coloris.vrt", {true, true, true, true}};
  f.Run.RunFabricReport(ReportPrint);
  ASSERT_EQ(f.FrontEnd.Prints.size(), 2u) << (f.Ui.Messages.empty() ? "" : f.Ui.Messages[0]);
  EXPECT_GE(f.FrontEnd.Prints[1].first.FindText("Coloris 3"), 0);
}

TEST(ReportRun, OnlyTheFilesTheRunMadeAreDeletedAfterThePrint) {
  TReportRunCase f;
  // Pictures of someone else in the temporary folder, one of them read-only.
  for (const char* name : {"ZQW1.bmp", "other.bmp"}) ASSERT_TRUE(WriteFileAtomic(f.Folder + name, std::string("BM")));
  std::filesystem::permissions(f.Folder + "ZQW1.bmp", std::filesystem::perms::owner_read);
  const std::string ours = f.Folder + "ours.bmp";
  ASSERT_TRUE(WriteFileAtomic(ours, std::string("BM")));
  // Only files listed here belong to the run; the test adds one as the run would for a picture it
  // made.
  f.Run.TempFiles.push_back(ours);
  f.Choose("Fiche.vrt", {true, false, false, false});
  f.Run.RunFabricReport(ReportPrint);
  ASSERT_EQ(f.FrontEnd.Prints.size(), 1u);
  EXPECT_FALSE(FileExists(ours));
  EXPECT_TRUE(FileExists(f.Folder + "ZQW1.bmp"));
  EXPECT_TRUE(FileExists(f.Folder + "other.bmp"));
  std::filesystem::permissions(f.Folder + "ZQW1.bmp", std::filesystem::perms::owner_all);
}

TEST(ReportRun, OnlyARunThatPrintsNamesASpoolFile) {
  TReportRunCase f;
  const std::string spool = f.Folder + "spool/";
  ASSERT_TRUE(ForceDirectories(spool));
  f.Dm.Settings.UsePrintingServer = true;
  f.Dm.Settings.SpoolFolder = spool;
  f.FrontEnd.XmlFile = f.Folder + "Demo.xml";
  f.Run.RunFabricReport(ReportExportXml);
  EXPECT_TRUE(TPrintService::Instance().PrintToFileName.empty()) << "the next print is not taken by an export";
  // A preview names one for its print; closed without printing, nothing is left.
  f.Choose("Fiche.vrt", {true, false, false, false});
  f.Run.RunFabricReport(ReportPreview);
  EXPECT_FALSE(TPrintService::Instance().PrintToFileName.empty());
  f.Run.PreviewClosed();
  EXPECT_TRUE(TPrintService::Instance().PrintToFileName.empty());
  // Naming the file for the preview must leave no empty file in the spool folder once the preview
  // is closed unprinted.
  EXPECT_TRUE(std::filesystem::is_empty(spool));
}

TEST(ReportRun, EveryObjectIsFilledBeforeItIsDrawn) {
  TReportRunCase f;
  std::vector<std::string> filled;
  f.Run.BeforePrint = [&](TReportObject& o, TReportContext& c) {
    filled.push_back(o.Name);
    // The hook comes before the expressions are expanded, so [PAGE#] in the text set here still
    // becomes the page number. The template gives its memos no names; the first is found as obj0,
    // the detail band's as obj1.
    if (auto* memo = dynamic_cast<TReportMemo*>(&o); memo && memo->Name == "obj0") memo->Text = "filled on page [PAGE#]";
  };
  f.Choose("Fiche.vrt", {true, true, false, false});
  f.Run.RunFabricReport(ReportPrint);
  ASSERT_EQ(f.FrontEnd.Prints.size(), 1u);
  // The second checked colourway is on page 2, which has index 1.
  EXPECT_EQ(f.FrontEnd.Prints[0].first.FindText("filled on page 2"), 1);
  EXPECT_NE(std::find(filled.begin(), filled.end(), "obj1"), filled.end()) << "the detail band's memo, named at the start";
}

namespace {

// The blanket case: warp and weft sides named apart, each colourway's weft
// yarn a file of its own, a crossing chosen other than the current colourway.
struct TBlanketRunCase : TReportRunCase {
  std::vector<std::pair<int, int>> Filled;  // warp, weft colourways seen by each fill
  TReportFiller Filler{Dm};
  TBlanketRunCase() {
    auto& d = D();
    for (int c = 0; c < 4; ++c) {
      d.ColourwayWarpNames[c] = "Chaine " + std::to_string(c);
      d.ColourwayWeftNames[c] = "Trame " + std::to_string(c);
      d.WeftYarnFiles[c][0] = "/yarns/Weft" + std::to_string(c) + ".fil";
      d.ColourwayBarcodes[c] = "CB" + std::to_string(c);
      d.ColourwayWeftColours[c][0] = TColor(0x100 * (c + 1));
    }
    // Indexed by weft and then warp, the reverse of BlanketPairs, where the same crossing is {1,
    // 3}.
    d.BlanketCellNames[3][1] = "Nuit";  // weft 3, warp 1
    // Three different values, so a restore that set both sides to the current colourway would
    // show. The working colours are copied by hand to match warp 1 and weft 3.
    d.CurrentColourway = 2, d.WarpColourway = 1, d.WeftColourway = 3;
    for (int s = 0; s < 2; ++s) d.WarpColours[s] = d.ColourwayWarpColours[1][s];
    d.WeftColours[0] = d.ColourwayWeftColours[3][0];
    // Filler and Run are tied both ways: the filler knows its run, and the run's hook calls the
    // filler. The hook holds this fixture's address, so the object must not be copied or moved.
    Filler.Run = &Run;
    Run.BeforePrint = [this](TReportObject& object, TReportContext& context) {
      Filler.BeforePrint(object, context);
      // The document's pair in force at this moment is recorded for each object, which lets a test
      // see which crossings were really set.
      Filled.emplace_back(D().WarpColourway, D().WeftColourway);
    };
    FrontEnd.BlanketTemplate = WriteTemplate(
        "Tableau.vrt",
        "<band kind=\"MasterData\" dataset=\"Article\" height=\"20\" newpage=\"1\"><memo w=\"300\" h=\"18\">"
        "Cell [Article.\"VarNumber\"] [Article.\"Colorway\"] [Article.\"BarCode\"]</memo></band>"
        "<band kind=\"DetailData\" dataset=\"Warp\" master=\"Article\" link=\"VarNumber\" height=\"20\">"
        "<memo w=\"300\" h=\"18\">[Warp.\"Colorway\"] [Warp.\"WarpName\"]</memo></band>"
        "<band kind=\"DetailData\" dataset=\"Weft\" master=\"Article\" link=\"VarNumber\" height=\"20\">"
        "<memo w=\"300\" h=\"18\">[Weft.\"Colorway\"] [Weft.\"WeftName\"]</memo></band>");
  }
  void ExpectDocumentAsBefore() {
    const auto& d = D();
    EXPECT_EQ(d.CurrentColourway, 2);
    EXPECT_EQ(d.WarpColourway, 1);
    EXPECT_EQ(d.WeftColourway, 3);
    EXPECT_EQ(d.WarpColours[1], d.ColourwayWarpColours[1][1]);
    EXPECT_EQ(d.WeftColours[0], d.ColourwayWeftColours[3][0]);
    // The run switches colourways in the document itself; that borrowing must not mark it as
    // changed.
    EXPECT_FALSE(Dm.Modified());
  }
};

}  // namespace

TEST(ReportRun, BlanketPreviewsOneSheetPerChosenCrossingAndGivesTheColourwaysBack) {
  TBlanketRunCase f;
  // The second crossing names no colourway of the fabric: left out.
  f.FrontEnd.BlanketPairs = {{1, 3}, {7, 0}, {2, 0}};
  f.FrontEnd.BlanketOk = true;
  f.Run.RunFabricReport(ReportBlanket);
  ASSERT_EQ(f.FrontEnd.Previews.size(), 1u) << (f.Ui.Messages.empty() ? "" : f.Ui.Messages[0]);
  EXPECT_TRUE(f.FrontEnd.Prints.empty()) << "the blanket is shown, and printed from its preview";
  const auto& shown = f.FrontEnd.Previews[0];
  EXPECT_EQ(shown.Name, "Tableau de Demo");
  ASSERT_EQ(shown.Pages.size(), 2u) << "one sheet per crossing, in list order";
  // Cell numbers are positions in the chosen list, and the dropped crossing leaves its gap: {1, 3}
  // is 0 and {2, 0} is 2, on the second page.
  EXPECT_EQ(shown.FindText("Cell 0 Nuit CB3"), 0) << "the cell's name; the weft colourway's code";
  EXPECT_EQ(shown.FindText("Chaine 1 /yarns/Warp1.fil"), 0);
  EXPECT_EQ(shown.FindText("Trame 3 /yarns/Weft3.fil"), 0);
  EXPECT_EQ(shown.FindText("Cell 2 Trame 0 CB0"), 1) << "no cell name: the weft colourway's";
  EXPECT_EQ(shown.FindText("Chaine 2 /yarns/Warp0.fil"), 1);
  EXPECT_EQ(shown.FindText("Trame 0 /yarns/Weft0.fil"), 1);
  EXPECT_EQ(shown.FindText("Chaine 0"), -1);
  // Searched from page index 1 on, as the first page does hold this name.
  EXPECT_EQ(shown.FindText("Trame 3", 1), -1);
  // Each record's objects were filled with its crossing's colourways.
  const std::set<std::pair<int, int>> filled(f.Filled.begin(), f.Filled.end());
  EXPECT_TRUE(filled.count({1, 3}) && filled.count({2, 0})) << f.Filled.size();
  EXPECT_FALSE(filled.count({7, 0}));
  // The list itself is kept as chosen, with the crossing that was left out.
  EXPECT_EQ(f.Run.BlanketPrintPairCount(), 3);
  EXPECT_TRUE(f.Run.BlanketReportMode) << "while its preview shows";
  f.ExpectDocumentAsBefore();

  // One preview at a time: a second blanket is refused before its choice.
  f.Run.RunFabricReport(ReportBlanket);
  EXPECT_EQ(f.FrontEnd.Choices, 1);
  ASSERT_FALSE(f.Ui.Messages.empty());
  EXPECT_EQ(f.Ui.Messages.back(), TTranslationStore::Instance().Text("DM", "IDS_1253"));

  // Changed behind the preview's back: closing must still give warp 1, the value from before the
  // run.
  f.D().WarpColourway = 0;
  f.Run.PreviewClosed();
  EXPECT_TRUE(f.TablesEmpty());
  EXPECT_FALSE(f.Run.BlanketReportMode);
  f.ExpectDocumentAsBefore();
}

TEST(ReportRun, CancelledBlanketChoiceKeepsItsTemplateAndCrossingsAndTouchesNothing) {
  TBlanketRunCase f;
  f.FrontEnd.BlanketPairs = {{0, 1}};
  f.FrontEnd.BlanketOk = false;
  f.Run.RunFabricReport(ReportBlanket);
  EXPECT_EQ(f.FrontEnd.Choices, 1);
  EXPECT_TRUE(f.FrontEnd.Previews.empty());
  EXPECT_TRUE(f.Filled.empty());
  // The choice has stored both values in the run before it returns false, and the run leaves them
  // there.
  EXPECT_EQ(f.Run.ReportTemplateFile, f.FrontEnd.BlanketTemplate);
  EXPECT_EQ(f.Run.BlanketPrintPairCount(), 1);
  EXPECT_FALSE(f.Run.BlanketReportMode);
  EXPECT_TRUE(f.TablesEmpty());
  f.ExpectDocumentAsBefore();
  // A refused template ends the blanket run as well.
  f.FrontEnd.BlanketOk = true;
  // The choice is OK this time but the template is missing, so the blanket mode must be off after
  // a failure too, not only after a closed preview.
  f.FrontEnd.BlanketTemplate = f.Folder + "Missing.vrt";
  f.Run.RunFabricReport(ReportBlanket);
  EXPECT_TRUE(f.FrontEnd.Previews.empty());
  EXPECT_FALSE(f.Run.BlanketReportMode);
  f.ExpectDocumentAsBefore();
}
