// The several-fabrics sheet: the twin of the report run whose rows come from
// the jobs' fabric files into the one table MultiFabric, always shown in a
// preview. The layout is read and checked before any fabric is loaded, so a
// refused layout leaves the open fabric as it was.
#include <optional>

#include "document/DM.h"
#include "document/DatabaseTables.h"
#include "document/ReportFunctions.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"
#include "reports/ReportRun.h"
#include "reports/TechnicalSheet.h"

void TReportRun::RunMultiFabricReport(const TMultiFabricJobList& jobs, int mode) {
  if (!dm_.DatabaseOpen()) return;
  if (frontEnd_.PreviewOpen()) {
    ShowLangMessage("IDS_1253");
    return;
  }
  std::optional<TReportTemplate> report;
  auto& t = dm_.Tables();
  try {
    if (!FileExists(jobs.LayoutFile)) throw ERefusedValue("the report template " + jobs.LayoutFile + " does not exist");
    report = TReportTemplate::Load(jobs.LayoutFile);
    TTableReportDataSet article(t.ArticleTable), warp(t.WarpTable), weft(t.WeftTable), multiFabric(t.MultiFabricTable);
    TReportEngine check;
    check.AddDataSet("Article", article);
    check.AddDataSet("Warp", warp);
    check.AddDataSet("Weft", weft);
    check.AddDataSet("MultiFabric", multiFabric);
    AddSheetFunctions(check, nullptr);
    check.Check(*report);
  } catch (const EWeaveError& e) {
    UI().ShowMessage(e.what(), TMsgKind::Error);
    return;
  }

  // The jobs' fabrics take the open one's place: its unsaved changes are asked about first.
  if (!frontEnd_.ReleaseOpenFabric()) return;
  MultiFabricJobs = jobs.Jobs();
  MultiFabricLayoutFile = jobs.LayoutFile;
  ReportScreenOutput = true;
  TSheetOptions options;
  options.Mode = mode;
  try {
    options.Locale = std::locale("");
  } catch (const std::runtime_error&) {
  }
  try {
    if (!FillMultiFabricSheetTable(dm_, MultiFabricJobs, options)) {
      // A fabric that could not be read has said why; the run ends there.
      EmptyTables(true);
      return;
    }
    dm_.ResetProgress();
    report->Name = LangText("IDS_1396") + MultiFabricLayoutFile;
    ReportLoadedFabric.clear();
    MultiFabricPrinting = true;
    TPreparedReport prepared = Prepare(*report);
    // The preview keeps the records until it closes.
    frontEnd_.ShowPreview(*this, std::move(prepared));
  } catch (const EWeaveError& e) {
    MultiFabricPrinting = false;
    EmptyTables(true);
    UI().ShowMessage(e.what(), TMsgKind::Error);
  }
}
