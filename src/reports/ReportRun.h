// The report run behind every print, preview and XML export of the
// technical sheet: the choice of sheet and colourways, the rows of the
// chosen colourways in Article, Warp and Weft, then by mode a print (0, and
// 99 for an entry of the batch list), a preview (1), a blanket preview (10:
// one record per chosen crossing of a warp and a weft colourway) or the XML
// export (6); the colourways of before are given back on every path. The
// dialogs, the preview window and the printer are the front end's.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document/ImagePrinterConfig.h"
#include "settings/SettingsFile.h"
#include "reports/MultiFabricJobs.h"
#include "reports/ReportDisplayList.h"
#include "reports/ReportDocumentExport.h"
#include "reports/ReportEngine.h"
#include "reports/ReportMail.h"
#include "reports/ReportTemplate.h"

class TDM;
class TDataSet;

// One entry of the batch list.
struct TMultiplePrint {
  std::string FabricFile;
  std::string TemplateFile;
  std::int32_t ColourwayCount = 0;
  std::vector<std::int32_t> Colourways;
};

struct TSheetChoice {
  std::string TemplateFile;
  std::vector<bool> Checked;  // per colourway
};

class TReportRun;

class IReportFrontEnd {
public:
  virtual ~IReportFrontEnd() = default;
  virtual bool PreviewOpen() const = 0;
  // The print-sheet dialog; nothing when cancelled.
  virtual std::optional<TSheetChoice> ChooseSheet(TReportRun& run) = 0;
  // Takes the prepared report into a new preview window; when that closes it
  // calls run.PreviewClosed().
  virtual void ShowPreview(TReportRun& run, TPreparedReport report) = 0;
  // outputFile empty: the printer. False when nothing was printed.
  virtual bool Print(const TPreparedReport& report, const std::string& outputFile) = 0;
  // The XML export's file; nothing when cancelled.
  virtual std::optional<std::string> AskXmlFileName() = 0;
  // The blanket's print choice: sets run.ReportTemplateFile and
  // run.BlanketPrintPairs (on cancel too); false when cancelled.
  virtual bool ChooseBlanket(TReportRun&) { return false; }
  // The e-mail export: closes an open preview before the tables are filled.
  virtual void ClosePreview() {}
  // Before a run loads other fabrics in the place of the open one: the
  // question about its unsaved changes; false keeps it and ends the run.
  virtual bool ReleaseOpenFabric() { return true; }
  // The prepared report in a document file; the files written (pictures:
  // one a page), none on failure.
  virtual std::vector<std::string> ExportDocument(const TPreparedReport&, TReportDocumentFormat, const std::string&) {
    return {};
  }
  // The mail dialog: recipients, subject and text from the proposal; nothing when cancelled.
  virtual std::optional<TMailMessage> AskMailMessage(const TMailMessage&) { return std::nullopt; }
  // The custom export's wizard over the filled Export table: the fields to
  // export, by number; nothing when cancelled.
  virtual std::optional<std::vector<int>> ChooseExportFields(TDataSet&) { return std::nullopt; }
  // A batch entry's print: copies, and whether the printer dialog is shown
  // (the first entry) or the choices of the last one are kept.
  virtual void SetBatchPrint(int copies, bool showPrintDialog) {}
};

enum TReportMode : int { ReportPrint = 0, ReportPreview = 1, ReportExportXml = 6, ReportBlanket = 10, ReportBatchPrint = 99 };
// The exports: the report as a document sent by e-mail, the standard and the custom data export.
enum TReportExportMode : int { ReportEmail = 3, ReportExportData = 4, ReportExportCustom = 5 };

class TReportRun {
public:
  TReportRun(TDM& dm, IReportFrontEnd& frontEnd);
  ~TReportRun();
  TReportRun(const TReportRun&) = delete;
  TReportRun& operator=(const TReportRun&) = delete;

  // State of the data module that the run, the dialogs and the preview share.
  std::string ReportTemplateFile;
  std::vector<TMultiplePrint> MultiFabricList;
  int MultiFabricListPos = 0;
  int SavedColourway = 0;
  int SavedWarpColourway = 0, SavedWeftColourway = 0;
  bool ReportScreenOutput = false;
  bool ReportPrinting = false;
  bool ReportPreparing = false;
  // True from the choice of a blanket run until its preview closes.
  bool BlanketReportMode = false;
  // The crossings of a blanket run in list order: (warp colourway, weft
  // colourway); at most BlanketPairCapacity are printed.
  static constexpr int BlanketPairCapacity = 100;
  std::vector<std::pair<std::int32_t, std::int32_t>> BlanketPrintPairs;
  int BlanketPrintPairCount() const { return int(BlanketPrintPairs.size()); }
  // The crossing of a blanket record (its VarNumber); nothing outside a blanket run.
  std::optional<std::pair<int, int>> BlanketCell(int index) const;
  bool MultiFabricPrinting = false;
  // The several-fabrics sheet's jobs and layout, as its run took them.
  std::vector<TMultiFabricPrint> MultiFabricJobs;
  std::string MultiFabricLayoutFile;
  int BatchCopies = 1;
  bool BatchFirstItem = true;
  std::string ReportLoadedFabric;
  std::string ProductCaption = "Vexa-Weave";
  // What BeginDoc handed the printing kit last.
  TImagePrinterConfig ImagePrinter;
  // The filling of each object before it is drawn (the report pictures).
  std::function<void(TReportObject&, TReportContext&)> BeforePrint;
  // Files the run made in the private temporary folder; only these are deleted.
  std::vector<std::string> TempFiles;

  void RunFabricReport(int mode);
  // The several-fabrics sheet over the jobs' fabrics, always shown in a
  // preview; mode is the memo rule's (the multi-fabric form's print: 99).
  void RunMultiFabricReport(const TMultiFabricJobList& jobs, int mode = 99);
  bool IsColourwaySelectedForReport(int index, int mode, const std::vector<bool>& checked) const;
  // The preview window's close: its files deleted, the tables emptied, the colourway back.
  void PreviewClosed();

  // Prepares a loaded template over the report tables (document start,
  // footer, user functions); throws ERefusedValue for what it cannot print.
  TPreparedReport Prepare(TReportTemplate& report);
  // Layout file name without folder and its last 4 characters + " de " + Name.
  static std::string ReportName(const std::string& templateFile, const std::string& articleName);

  // The mail password's keeper: the desktop's secret service, or only the
  // per-user file (tests).
  bool DesktopSecrets = true;
  // The prepared report in a document file, then sent by e-mail (mode 3,
  // and the sheets of other windows' previews).
  void ExportAndMail(const TPreparedReport& prepared);

private:
  // The data exports of the filled rows (modes 4 and 5).
  void RunDataExport(int mode);
  void RestoreColourway(bool copyColours);
  void EndBlanketRun();
  void EmptyTables(bool withMultiFabric = false);
  void RemoveTempFiles();
  TSettingsFile OpenSettings() const;
  // The spool file this run made for its print, while no print took it.
  std::string spoolFile_;
  TDM& dm_;
  IReportFrontEnd& frontEnd_;
};

// The print options of [Printer Settings] that every document start re-reads.
struct TPrintOptions {
  bool PrintNoOptimizations = false;
  bool PrintWindowsReduction = false;
  bool PrintCompression = false;
  int PrintCompressionRate = 1;
  bool PrintReduceMemory = true;
  bool PrintResampleOutputs = false;
  friend bool operator==(const TPrintOptions&, const TPrintOptions&) = default;
};
TPrintOptions ReadPrintOptions(const TSettingsFile& settings);

// The sheet's functions for a check (dm null: names only) or a run: the
// weaving functions with numbers, and YarnLetter(n), the letter of yarn slot
// n ("A" for 0), by which the sequences name the yarns.
void AddSheetFunctions(TReportEngine& engine, TDM* dm);
