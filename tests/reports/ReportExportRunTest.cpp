// The export modes of the report run: the standard and custom data exports
// and the report's document sent by e-mail to a loopback SMTP server.
#include <gtest/gtest.h>

#include <fstream>

#include "LoopbackSmtp.h"
#include "ReportRunFixture.h"
#include "document/DatabaseTables.h"
#include "platform/Files.h"
#include "reports/DataExport.h"
#include "reports/PrintService.h"

namespace {

// The answers of a user, set by each test before the run, and a record of what the run asked for.
// An optional left empty plays a cancelled dialog, so a test that sets nothing cancels both the
// wizard and the mail.
struct TExportFrontEnd : TScriptedReportFrontEnd {
  std::optional<std::vector<std::string>> Fields;  // names; nothing cancels the wizard
  std::int64_t WizardRecords = -1;
  std::optional<std::vector<std::string>> Recipients;  // nothing cancels the mail dialog
  std::vector<TMailMessage> Proposals;
  std::vector<std::pair<TReportDocumentFormat, std::string>> Documents;
  int Closed = 0;

  void ClosePreview() override {
    ++Closed;
    Open = false;
  }
  std::vector<std::string> ExportDocument(const TPreparedReport& report, TReportDocumentFormat format,
                                          const std::string& file) override {
    // Logged before the write, so the list counts the attempts too. The result names the files
    // written and is empty when the write fails.
    Documents.emplace_back(format, file);
    if (!WriteFileAtomic(file, ReportDocumentText(report))) return {};
    return {file};
  }
  std::optional<TMailMessage> AskMailMessage(const TMailMessage& proposal) override {
    // Kept before the cancel check, so a cancelled dialog still leaves its proposal. On OK only
    // the recipients and the body change; sender, subject and the rest go back as the run proposed
    // them.
    Proposals.push_back(proposal);
    if (!Recipients) return std::nullopt;
    TMailMessage m = proposal;
    m.To = *Recipients;
    m.Body = "Voici la fiche.";
    return m;
  }
  std::optional<std::vector<int>> ChooseExportFields(TDataSet& table) override {
    // The count is read while the table is filled, and also when the wizard is cancelled. The
    // numbers come back in the order of Fields, which the heading of the file then follows.
    WizardRecords = table.RecordCount();
    if (!Fields) return std::nullopt;
    std::vector<int> numbers;
    for (const auto& name : *Fields) numbers.push_back(table.FieldNumber(name));
    return numbers;
  }
};

struct TExportRunCase : TReportsFixture {
  // Declared before Run, whose initializer takes it: members are built in the order of their
  // declaration.
  TExportFrontEnd FrontEnd;
  TReportRun Run{Dm, FrontEnd};
  TExportRunCase() {
    FrontEnd.Dm = &Dm;
    MakeReportFabric(*this);
    Dm.Settings.AppDataProductFolder = Folder;
    Run.DesktopSecrets = false;
    // One memo with the colourway's name and a new page for each Article record, so the pages of
    // an exported document can be told apart by their text.
    EXPECT_TRUE(WriteFileAtomic(Folder + "Fiche.vrt",
                                "<?xml version=\"1.0\"?><report version=\"1\"><page>"
                                "<band kind=\"MasterData\" dataset=\"Article\" height=\"20\" newpage=\"1\"><memo w=\"300\" h=\"18\">"
                                "[Article.\"Colorway\"]</memo></band></page></report>"));
  }
  bool TablesEmpty() {
    auto& t = Dm.Tables();
    return t.ArticleTable.IsEmpty() && t.WarpTable.IsEmpty() && t.WeftTable.IsEmpty() && t.ExportTable.IsEmpty();
  }
  void Internet(const std::string& lines) {
    EXPECT_TRUE(WriteFileAtomic(Folder + "Vexa.ini", "[Internet]\n" + lines));
  }
};

TEST(ReportExportRun, StandardExportWritesEveryColourwayAndLeavesNothingBehind) {
  TExportRunCase f;
  // The printing server is switched on so that an export which named a spool file would show in
  // the last check.
  f.Dm.Settings.UsePrintingServer = true;
  f.Dm.Settings.SpoolFolder = f.Folder;
  f.Ui.FileAnswers = {f.Folder + "Demo.csv"};
  f.Run.RunFabricReport(ReportExportData);
  EXPECT_EQ(f.FrontEnd.Choices, 0) << "every colourway, no sheet choice";
  auto text = ReadFileText(f.Folder + "Demo.csv");
  ASSERT_TRUE(text);
  EXPECT_EQ(std::count(text->begin(), text->end(), '\n'), 5) << *text;
  EXPECT_NE(text->find("Coloris 3"), std::string::npos);
  EXPECT_TRUE(f.TablesEmpty());
  EXPECT_EQ(f.D().CurrentColourway, 2);
  EXPECT_EQ(f.D().WarpColourway, 2);
  EXPECT_TRUE(TPrintService::Instance().PrintToFileName.empty()) << "no print, no spool file";
}

TEST(ReportExportRun, CustomExportWritesTheChosenFieldsAndEmptiesTheExportTable) {
  TExportRunCase f;
  f.FrontEnd.Fields = std::vector<std::string>{"VarNumber", "Thread_2_WarpName", "Pick_1_RepeatThreads"};
  f.Ui.FileAnswers = {f.Folder + "Custom.csv"};
  f.Run.RunFabricReport(ReportExportCustom);
  EXPECT_EQ(f.FrontEnd.WizardRecords, 4);
  auto text = ReadFileText(f.Folder + "Custom.csv");
  ASSERT_TRUE(text);
  // Fields are parted by semicolons and lines end in CR LF, so the text before the first CR is the
  // heading. With the four records that makes the five line ends counted below.
  EXPECT_EQ(text->substr(0, text->find('\r')), "VarNumber;Thread_2_WarpName;Pick_1_RepeatThreads");
  EXPECT_EQ(std::count(text->begin(), text->end(), '\n'), 5);
  EXPECT_TRUE(f.TablesEmpty());
  EXPECT_EQ(f.D().CurrentColourway, 2);

  // A cancelled wizard asks for no file.
  f.FrontEnd.Fields.reset();
  // The first export left its file dialog in this list; without the clear the check after the
  // second run could not pass.
  f.Ui.FileDialogs.clear();
  f.Run.RunFabricReport(ReportExportCustom);
  EXPECT_TRUE(f.Ui.FileDialogs.empty());
  EXPECT_TRUE(f.TablesEmpty());
}

TEST(ReportExportRun, EmailSendsTheExportedDocumentWithTheAccountOfTheSettings) {
  TExportRunCase f;
  TLoopbackSmtp server;
  f.Internet("Server=" + server.Server() + "\nE-Mail=atelier@example.invalid\n");
  f.FrontEnd.Open = true;
  // Checks colourways 0 and 2 of the four.
  f.FrontEnd.Choice = TSheetChoice{f.Folder + "Fiche.vrt", {true, false, true, false}};
  f.FrontEnd.Recipients = std::vector<std::string>{"client@example.invalid"};
  f.Ui.FileAnswers = {f.Folder + "Fiche de Demo.TXT"};
  f.Run.RunFabricReport(ReportEmail);
  EXPECT_EQ(f.FrontEnd.Closed, 1) << "the preview closes before the tables are filled";
  ASSERT_EQ(f.FrontEnd.Documents.size(), 1u);
  EXPECT_EQ(f.FrontEnd.Documents[0].first, TReportDocumentFormat::Text) << "the extension in capitals";
  ASSERT_EQ(f.FrontEnd.Proposals.size(), 1u);
  EXPECT_EQ(f.FrontEnd.Proposals[0].From, "atelier@example.invalid");
  EXPECT_EQ(f.FrontEnd.Proposals[0].Subject, "Fiche de Demo");
  const std::string data = server.Data();
  EXPECT_NE(data.find("To: client@example.invalid"), std::string::npos) << data;
  EXPECT_NE(data.find("filename=\"Fiche de Demo.TXT\""), std::string::npos) << data;
  // The checked colourways, a page each.
  const std::string text = *ReadFileText(f.Folder + "Fiche de Demo.TXT");
  // Pages are parted by a form feed. Without one, find gives npos, the largest value, which would
  // pass this comparison but fail the next.
  EXPECT_LT(text.find("Coloris 0"), text.find('\f')) << text;
  EXPECT_LT(text.find('\f'), text.find("Coloris 2")) << text;
  EXPECT_EQ(text.find("Coloris 1"), std::string::npos) << text;
  // The streamed front() is evaluated only when the check fails, that is when there is a message.
  EXPECT_TRUE(f.Ui.Messages.empty()) << f.Ui.Messages.front();
  EXPECT_TRUE(f.TablesEmpty());
  EXPECT_EQ(f.D().CurrentColourway, 2);
}

TEST(ReportExportRun, EmailMovesAClearPasswordAwayAndNeverSendsItUnencrypted) {
  TExportRunCase f;
  TLoopbackSmtp server;
  f.Internet("Server=" + server.Server() + "\nIdent=jean\nPassword=pa55-word\nE-Mail=atelier@example.invalid\n");
  f.FrontEnd.Choice = TSheetChoice{f.Folder + "Fiche.vrt", {true, true, true, true}};
  f.FrontEnd.Recipients = std::vector<std::string>{"client@example.invalid"};
  f.Ui.FileAnswers = {f.Folder + "Fiche.txt"};
  f.Run.RunFabricReport(ReportEmail);
  // The server is reached without encryption, so the run must stop before the login. The search
  // for the first four characters also catches a password shown in part, in the message as in the
  // settings file.
  EXPECT_EQ(server.Received().find("AUTH"), std::string::npos);
  ASSERT_EQ(f.Ui.Messages.size(), 1u);
  EXPECT_NE(f.Ui.Messages[0].find("encrypted"), std::string::npos) << f.Ui.Messages[0];
  EXPECT_EQ(f.Ui.Messages[0].find("pa55"), std::string::npos);
  EXPECT_EQ(ReadFileText(f.Folder + "Vexa.ini")->find("pa55"), std::string::npos);
  EXPECT_TRUE(f.TablesEmpty());
}

// Three runs share one front end and its lists add up, so the single document and proposal at the
// end can only come from the third run, which writes the document and is then cancelled at the
// mail.
TEST(ReportExportRun, EmailCancelledAtTheFileOrTheMailSendsNothing) {
  TExportRunCase f;
  TLoopbackSmtp server;
  f.Internet("Server=" + server.Server() + "\nE-Mail=atelier@example.invalid\n");
  f.FrontEnd.Choice = TSheetChoice{f.Folder + "Fiche.vrt", {true, true, true, true}};
  f.FrontEnd.Recipients = std::vector<std::string>{"client@example.invalid"};
  f.Run.RunFabricReport(ReportEmail);  // no file answer: cancelled
  EXPECT_TRUE(f.FrontEnd.Documents.empty());
  EXPECT_TRUE(f.FrontEnd.Proposals.empty());
  EXPECT_TRUE(f.TablesEmpty());
  // A name whose last extension is no format exports nothing.
  f.Ui.FileAnswers = {f.Folder + "Fiche.pdf.bak"};
  f.Run.RunFabricReport(ReportEmail);
  EXPECT_TRUE(f.FrontEnd.Documents.empty());
  f.FrontEnd.Recipients.reset();
  f.Ui.FileAnswers = {f.Folder + "Fiche.txt"};
  f.Run.RunFabricReport(ReportEmail);
  EXPECT_EQ(f.FrontEnd.Documents.size(), 1u);
  EXPECT_EQ(f.FrontEnd.Proposals.size(), 1u);
  EXPECT_TRUE(f.TablesEmpty());
  EXPECT_EQ(f.D().CurrentColourway, 2);
}

}  // namespace
