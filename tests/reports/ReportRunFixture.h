// A small fabric of three colourways with its report tables, a scripted
// front end of the report run, and templates written into the fixture's
// folder.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ReportsFixture.h"
#include "document/DatabaseTables.h"
#include "platform/Files.h"
#include "reports/ReportRun.h"

// Demo.zqf: 400 ends on 20 cm (20 ends per cm), 18 picks per cm, four
// colourways of two warp yarns (Nm 30, Nm 31) and one weft yarn (Nm 24);
// colourway 2 is the current one. A 2/2 twill on four shafts, drawn in
// straight: a bare document's peg plan raises every shaft on every pick,
// which no fabric of the program has and which draws every weave black.
inline void MakeReportFabric(TReportsFixture& f) {
  EXPECT_TRUE(f.OpenDatabase());
  f.Dm.Settings.SettingsFolder = f.Folder;
  auto& d = f.D();
  d.FabricFileName = "/fabrics/Demo.zqf";
  d.TotalEnds = 400;
  d.RawWidth = d.FinishedWidth = d.ReedSpace = 20;
  d.ShaftCount = d.PegPlanPicks = 4;
  d.PegPlan.assign(4, std::vector<std::uint8_t>(4, 1));
  for (int p = 0; p < 4; ++p) d.PegPlan[p][p] = d.PegPlan[p][(p + 1) % 4] = 0;
  d.DraftingRepeat = 4;
  for (int e = 0; e < 4; ++e) d.Drafting[e] = e;
  d.WarpRepeat = 2;
  d.WarpSequence[0] = 0, d.WarpSequence[1] = 1;
  d.WeftRepeat = 1;
  d.WeftSequence[0] = 0;
  d.DensityRepeat = 1;
  d.WeftDensities[0] = 18;
  d.FinishedLength = 100;
  d.WarpColourCount = 2;
  d.WeftColourCount = 1;
  d.ColourwayCount = 4;
  for (int c = 0; c < 4; ++c) {
    d.ColourwayWarpNames[c] = d.ColourwayWeftNames[c] = "Coloris " + std::to_string(c);
    for (int s = 0; s < 2; ++s) {
      d.WarpYarnFiles[c][s] = "/yarns/Warp" + std::to_string(s) + ".fil";
      d.WarpYarnParams[c][s].Nm = 30 + s;
      d.WarpYarnParams[c][s].Count = float(30 + s);
      d.WarpYarnParams[c][s].Plies = 1;
      d.WarpYarnParams[c][s].CountText = "Nm " + std::to_string(30 + s);
      d.ColourwayWarpColours[c][s] = TColor(0x10 * (c + 1) + s);
    }
    d.WeftYarnFiles[c][0] = "/yarns/Weft.fil";
    d.WeftYarnParams[c][0].Nm = 24;
    d.WeftYarnParams[c][0].Count = 24;
    d.WeftYarnParams[c][0].Plies = 1;
    d.WeftYarnParams[c][0].CountText = "Nm 24";
  }
  f.Dm.RepeatAllSequences();
  f.Dm.ComposeWeaveMatrix();
  d.CurrentColourway = d.WarpColourway = d.WeftColourway = 2;
}

struct TScriptedReportFrontEnd : IReportFrontEnd {
  bool Open = false;
  std::optional<TSheetChoice> Choice;
  int Choices = 0;
  std::vector<TPreparedReport> Previews;
  std::vector<std::pair<TPreparedReport, std::string>> Prints;
  // Read while the tables are filled: the Article VarNumbers of each print.
  std::vector<std::vector<std::int64_t>> PrintedArticles;
  std::optional<std::string> XmlFile;
  std::function<void()> DuringPrint;
  TDM* Dm = nullptr;

  bool PreviewOpen() const override { return Open; }
  std::optional<TSheetChoice> ChooseSheet(TReportRun&) override {
    ++Choices;
    return Choice;
  }
  void ShowPreview(TReportRun&, TPreparedReport report) override {
    Open = true;
    Previews.push_back(std::move(report));
  }
  bool Print(const TPreparedReport& report, const std::string& outputFile) override {
    Prints.emplace_back(report, outputFile);
    std::vector<std::int64_t> numbers;
    auto& a = Dm->Tables().ArticleTable;
    for (a.First(); !a.Eof() && !a.IsEmpty(); a.Next()) numbers.push_back(a.AsInteger("VarNumber"));
    PrintedArticles.push_back(numbers);
    if (DuringPrint) DuringPrint();
    return true;
  }
  std::optional<std::string> AskXmlFileName() override { return XmlFile; }
  // The question about the open fabric's unsaved changes: how often asked, and the answer.
  int ReleaseAsked = 0;
  bool ReleaseAnswer = true;
  bool ReleaseOpenFabric() override {
    ++ReleaseAsked;
    return ReleaseAnswer;
  }
  // The blanket choice: the template and crossings it stores, and whether it was OK.
  std::string BlanketTemplate;
  std::vector<std::pair<std::int32_t, std::int32_t>> BlanketPairs;
  bool BlanketOk = false;
  bool ChooseBlanket(TReportRun& run) override {
    ++Choices;
    run.ReportTemplateFile = BlanketTemplate;
    run.BlanketPrintPairs = BlanketPairs;
    return BlanketOk;
  }
};

struct TReportRunCase : TReportsFixture {
  TScriptedReportFrontEnd FrontEnd;
  TReportRun Run{Dm, FrontEnd};
  TReportRunCase() {
    FrontEnd.Dm = &Dm;
    MakeReportFabric(*this);
    WriteTemplate("Fiche.vrt",
                  "<band kind=\"MasterData\" dataset=\"Article\" height=\"20\" newpage=\"1\"><memo w=\"300\" h=\"18\">"
                  "[Article.\"Name\"] [Article.\"Colorway\"]</memo></band>"
                  "<band kind=\"DetailData\" dataset=\"Warp\" master=\"Article\" link=\"VarNumber\" height=\"20\">"
                  "<memo w=\"300\" h=\"18\">[Warp.\"WarpName\"] [Warp.\"Title\"]</memo></band>");
  }
  std::string WriteTemplate(const std::string& name, const std::string& bands) {
    const std::string path = Folder + name;
    EXPECT_TRUE(WriteFileAtomic(path, "<?xml version=\"1.0\"?><report version=\"1\"><page>" + bands + "</page></report>"));
    return path;
  }
  void Choose(const std::string& templateName, std::vector<bool> checked) {
    FrontEnd.Choice = TSheetChoice{Folder + templateName, std::move(checked)};
  }
  bool TablesEmpty() {
    auto& t = Dm.Tables();
    return t.ArticleTable.IsEmpty() && t.WarpTable.IsEmpty() && t.WeftTable.IsEmpty();
  }
};
