// The run loads and checks the template before it touches a table, so that
// a missing, cut or unknown template, or one naming an unknown field,
// changes nothing; after the rows are written any refusal still empties the
// tables and gives the colourway back.
#include "reports/ReportRun.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <thread>

#include "document/DM.h"
#include "document/DatabaseTables.h"
#include "document/ReportFunctions.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/ScopeGuard.h"
#include "platform/UserInterface.h"
#include "reports/PrintService.h"
#include "reports/ReportText.h"
#include "reports/ReportUserFunctions.h"
#include "reports/TechnicalSheet.h"

namespace {

// "function GetReedOccupation(AirGap:extended): extended" -> "GetReedOccupation".
std::string RunFunctionName(std::string_view declaration) {
  std::string_view d = declaration.substr(declaration.find(' ') + 1);
  const std::size_t end = d.find_first_of("(:");
  return std::string(d.substr(0, end));
}

std::string RunUpper(std::string s) {
  // The cast is needed because toupper is undefined for negative values, which a plain char may
  // hold for bytes above 127.
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// Registers the sheet's functions in the engine. With a null dm the user functions get their names
// only, which is what the template check in RunFabricReport uses; with a document they compute.
// The pointer is captured, so dm must outlive the engine.
void AddSheetFunctions(TReportEngine& engine, TDM* dm) {
  for (const auto& f : ReportUserFunctions) {
    const std::string name = RunFunctionName(f.Declaration);
    if (!dm) {
      engine.AddFunction(name, nullptr);
      continue;
    }
    engine.AddFunction(name, [dm, upper = RunUpper(name)](std::span<const long double> args) -> std::string {
      TReportValue v;
      // A refused call or one without a value prints as empty text, and anything else is rounded
      // to two decimals before it is formatted.
      if (!CallReportUserFunction(*dm, upper, args, v) || !v) return {};
      return FormatGeneralFloat(Round2(*v));
    });
  }
  engine.AddFunction("YarnLetter", [dm](std::span<const long double> args) -> std::string {
    // The range is tested before the cast, because converting a NaN or an out-of-range float to an
    // integer is undefined. The fraction is cut: 2.7 takes slot 2.
    if (!dm || args.size() != 1 || !std::isfinite(double(args[0])) || args[0] < 0 || args[0] >= MaxColourSlots) return {};
    return dm->Doc().ColourLetters[std::size_t(args[0])];
  });
}

// A switch is on only when its text is exactly "True". The key spellings, "Desactivate" included,
// are what is looked up in the settings, so they must stay as they are.
TPrintOptions ReadPrintOptions(const TSettingsFile& s) {
  TPrintOptions o;
  const char* section = "Printer Settings";
  o.PrintNoOptimizations = s.Text(section, "Desactivate optimizations") == "True";
  o.PrintWindowsReduction = s.Text(section, "Windows Reduction") == "True";
  o.PrintCompression = s.Text(section, "Printer Compression") == "True";
  o.PrintCompressionRate = int(s.Integer(section, "Compression Rate"));
  o.PrintReduceMemory = s.Text(section, "Reduce memory needs") == "True";
  o.PrintResampleOutputs = s.Text(section, "Resample Print outputs") == "True";
  return o;
}

TReportRun::TReportRun(TDM& dm, IReportFrontEnd& frontEnd) : dm_(dm), frontEnd_(frontEnd) {}

TReportRun::~TReportRun() { RemoveTempFiles(); }

// Opens the settings anew at each call. This can throw, and the callers here catch it and go on
// with defaults.
TSettingsFile TReportRun::OpenSettings() const {
  const auto& s = dm_.Settings;
  return TSettingsFile(s.SettingsFolder + "Vexa.ini", TSettingsFolders{s.SettingsFolder, s.AppDataProductFolder, s.DataRootFolder});
}

// Drops the last four characters as the extension: "sheet.abc" for article "Lin" gives "sheet de
// Lin". A file name shorter than four characters leaves nothing before " de ".
std::string TReportRun::ReportName(const std::string& templateFile, const std::string& articleName) {
  std::string name = ExtractFileName(templateFile);
  name.resize(name.size() >= 4 ? name.size() - 4 : 0);
  return name + " de " + articleName;
}

// A batch run takes its colourways from the current list entry and ignores checked, so that case
// must come before the test on the mode number. For the modes below 4, an index past the end of
// checked counts as not selected.
bool TReportRun::IsColourwaySelectedForReport(int index, int mode, const std::vector<bool>& checked) const {
  if (mode == ReportBatchPrint) {
    if (MultiFabricListPos < 0 || MultiFabricListPos >= int(MultiFabricList.size())) return false;
    const auto& c = MultiFabricList[std::size_t(MultiFabricListPos)].Colourways;
    return std::find(c.begin(), c.end(), index) != c.end();
  }
  if (mode >= 4) return true;
  return index >= 0 && std::size_t(index) < checked.size() && checked[std::size_t(index)];
}

// Gives the warp and weft colourways of one blanket cell, or nothing outside a blanket run, past
// the pairs or the capacity, or when a pair names a colourway out of range. A caller can therefore
// index by the result without checking it again.
std::optional<std::pair<int, int>> TReportRun::BlanketCell(int index) const {
  if (!BlanketReportMode || index < 0 || index >= std::min(BlanketPrintPairCount(), BlanketPairCapacity)) return std::nullopt;
  const auto& [warp, weft] = BlanketPrintPairs[std::size_t(index)];
  if (warp < 0 || warp >= MaxColourways || weft < 0 || weft >= MaxColourways) return std::nullopt;
  return std::pair<int, int>(warp, weft);
}

// The warp and weft colourways go back as they were, also when they were
// not the current one: they are part of what the fabric saves.
void TReportRun::RestoreColourway(bool copyColours) {
  auto& d = dm_.Doc();
  d.CurrentColourway = SavedColourway;
  d.WarpColourway = SavedWarpColourway;
  d.WeftColourway = SavedWeftColourway;
  if (!copyColours) return;
  // If the settings cannot be read this stays false, and the colours are copied back.
  bool ignore = false;
  try {
    ignore = OpenSettings().TrueFalse(SettingKey::YarnsIgnoreFor2D);
  } catch (const std::exception&) {
  }
  if (ignore) return;
  // The saved index may lie outside the colourway table, and the colour count is clamped to the
  // slots, so neither can lead past the arrays. Warp and weft are tested apart: one is restored
  // even if the other cannot be.
  if (SavedWarpColourway >= 0 && SavedWarpColourway < MaxColourways)
    for (int k = 0; k < std::clamp(d.WarpColourCount, 0, MaxColourSlots); ++k)
      d.WarpColours[std::size_t(k)] = d.ColourwayWarpColours[std::size_t(SavedWarpColourway)][std::size_t(k)];
  if (SavedWeftColourway >= 0 && SavedWeftColourway < MaxColourways)
    for (int k = 0; k < std::clamp(d.WeftColourCount, 0, MaxColourSlots); ++k)
      d.WeftColours[std::size_t(k)] = d.ColourwayWeftColours[std::size_t(SavedWeftColourway)][std::size_t(k)];
}

// From here on BlanketCell answers nothing, whatever pairs are still in the list.
void TReportRun::EndBlanketRun() { BlanketReportMode = false; }

// The several-fabrics table is emptied only on request: RunFabricReport leaves it alone, and
// PreviewClosed asks for it.
void TReportRun::EmptyTables(bool withMultiFabric) {
  if (!dm_.DatabaseOpen()) return;
  auto& t = dm_.Tables();
  std::vector<TDataSet*> tables{&t.ArticleTable, &t.WeftTable, &t.WarpTable};
  if (withMultiFabric) tables.push_back(&t.MultiFabricTable);
  for (TDataSet* table : tables) {
    // Each table has its own try, so one that refuses does not keep the next ones from being
    // emptied.
    try {
      if (!table->Active()) table->Open();
      table->ClearFilter();
      table->EmptyTable();
    } catch (const EWeaveError&) {
      // A table that cannot be emptied holds nothing the next run keeps.
    }
  }
}

// Clearing the list makes a second call harmless, which matters because the end of a print or mail
// run, PreviewClosed and the destructor all come through here.
void TReportRun::RemoveTempFiles() {
  for (const auto& f : TempFiles) ::unlink(f.c_str());
  TempFiles.clear();
}

TPreparedReport TReportRun::Prepare(TReportTemplate& report) {
  auto& t = dm_.Tables();
  // The data sets are declared before the engine, so they are destroyed after it and outlast
  // whatever it keeps of them.
  TTableReportDataSet article(t.ArticleTable), warp(t.WarpTable), weft(t.WeftTable), multiFabric(t.MultiFabricTable);
  TReportEngine engine;
  engine.AddDataSet("Article", article);
  engine.AddDataSet("Warp", warp);
  engine.AddDataSet("Weft", weft);
  engine.AddDataSet("MultiFabric", multiFabric);
  AddSheetFunctions(engine, &dm_);
  // The callbacks capture this and the engine is local, so they do not outlive the call.
  // ReportLoadedFabric is cleared at both ends of the document, so that nothing loaded for one
  // report is taken for the next.
  engine.OnBeginDoc = [this](TReportTemplate& r) {
    ReportLoadedFabric.clear();
    std::string site;
    try {
      const TSettingsFile settings = OpenSettings();
      (void)ReadPrintOptions(settings);
      // hardware_concurrency may return 0 when the count is unknown, hence the floor of one.
      ImagePrinter = ConfigureImagePrinter(settings, int(std::max(1u, std::thread::hardware_concurrency())));
      site = settings.Text("Printer Settings", "Footer Site");
    } catch (const std::exception&) {
      // A missing settings file gives the defaults.
    }
    // The footer goes in before the naming, so that its objects are covered by it too. It is added
    // even when the settings could not be read, with an empty site.
    AddReportFooter(r, ProductCaption, site);
    NameUnnamedReportObjects(r);
  };
  engine.OnBeforePrint = BeforePrint;
  engine.OnEndDoc = [this] {
    dm_.ResetProgress();
    ReportLoadedFabric.clear();
  };
  engine.OnProgressStart = [this] { ReportPreparing = true; };
  engine.OnProgressStop = [this] {
    ReportPreparing = false;
    dm_.ResetProgress();
  };
  const std::int64_t templatePages = std::max<std::int64_t>(1, std::int64_t(report.Pages.size()));
  engine.OnProgress = [this, templatePages](int page) {
    // The total is the template's page count, but filling can produce more pages than that. The
    // step is capped: with 3 template pages, page 5 still reports 3 of 3.
    dm_.StepProgress(std::min<std::int64_t>(page, templatePages), templatePages);
  };
  return engine.Prepare(report);
}

// Runs one report or export in a fixed order: the user's choices, the template check, the spool
// file, then the colourway and the tables. Until the restore guard is set up, a return leaves
// tables and colourway as they were. After it, each way out gives the colourway back and empties
// the tables, unless a preview has taken them over.
void TReportRun::RunFabricReport(int mode) {
  if (mode != ReportPrint && mode != ReportPreview && mode != ReportExportXml && mode != ReportBlanket &&
      mode != ReportBatchPrint && mode != ReportEmail && mode != ReportExportData && mode != ReportExportCustom)
    return;
  auto& d = dm_.Doc();
  if (!dm_.DatabaseOpen()) return;
  if (mode == ReportBatchPrint) {
    if (MultiFabricListPos < 0 || MultiFabricListPos >= int(MultiFabricList.size())) return;
    ReportTemplateFile = MultiFabricList[std::size_t(MultiFabricListPos)].TemplateFile;
  } else {
    MultiFabricListPos = 0;
  }
  ReportScreenOutput = true;
  // The blanket shows a preview too, and one preview at a time holds the tables.
  if ((mode == ReportPrint || mode == ReportPreview || mode == ReportBlanket) && frontEnd_.PreviewOpen()) {
    ShowLangMessage("IDS_1253");
    return;
  }
  std::vector<bool> checked;
  if (mode == ReportPrint || mode == ReportPreview || mode == ReportEmail) {
    auto choice = frontEnd_.ChooseSheet(*this);
    if (!choice) return;
    ReportTemplateFile = choice->TemplateFile;
    checked = std::move(choice->Checked);
  }
  if (mode == ReportBlanket && !frontEnd_.ChooseBlanket(*this)) return;
  // Set only after the user has chosen, so a cancelled choice does not start a blanket run.
  BlanketReportMode = mode == ReportBlanket;
  // A refusal below ends the blanket run before its preview.
  TScopeGuard blanketEnded([&] {
    // While the blanket's preview is open the mode stays on, and PreviewClosed ends it.
    if (!(mode == ReportBlanket && frontEnd_.PreviewOpen())) EndBlanketRun();
  });

  // The template is read and checked against the tables before any table
  // is touched: a refused one changes nothing.
  std::optional<TReportTemplate> report;
  // The three data exports use no template, so for them report stays empty and must not be
  // dereferenced.
  const bool reportMode = mode != ReportExportXml && mode != ReportExportData && mode != ReportExportCustom;
  if (reportMode) {
    try {
      if (!FileExists(ReportTemplateFile))
        throw ERefusedValue("the report template " + ReportTemplateFile + " does not exist");
      report = TReportTemplate::Load(ReportTemplateFile);
      auto& t = dm_.Tables();
      TTableReportDataSet article(t.ArticleTable), warp(t.WarpTable), weft(t.WeftTable);
      TReportEngine check;
      check.AddDataSet("Article", article);
      check.AddDataSet("Warp", warp);
      check.AddDataSet("Weft", weft);
      // The null document registers the user functions by name, so the check can recognise them
      // without computing anything.
      AddSheetFunctions(check, nullptr);
      check.Check(*report);
    } catch (const EWeaveError& e) {
      UI().ShowMessage(e.what(), TMsgKind::Error);
      return;
    }
  }

  // Only a warning; the run goes on.
  if (d.WeftColourCount > dm_.Settings.MaxWeftColours) ShowLangMessage("IDS_1254", {}, TMsgKind::Warning);
  auto& printService = TPrintService::Instance();
  // Only a run that prints names a spool file: the data exports never
  // start a print document, and their name would take the next one.
  // A batch entry keeps the spool file that its batch named for it.
  const bool batchFile = mode == ReportBatchPrint && !printService.PrintToFileName.empty();
  if (reportMode && mode != ReportEmail && !batchFile) {
    printService.PrintToFileName = dm_.Settings.UsePrintingServer ? MakeSpoolPrintFileName(dm_.Settings.SpoolFolder) : std::string();
    // Remembered so that PreviewClosed can tell whether the file named here is still waiting to be
    // printed.
    spoolFile_ = printService.PrintToFileName;
    if (dm_.Settings.UsePrintingServer && printService.PrintToFileName.empty()) {
      UI().ShowMessage("Unable to create a print file in the spool folder " + dm_.Settings.SpoolFolder, TMsgKind::Error);
      return;
    }
  }
  // Closing a preview empties the tables: it closes before they are filled.
  if (mode == ReportEmail && frontEnd_.PreviewOpen()) frontEnd_.ClosePreview();
  SavedColourway = d.CurrentColourway;
  SavedWarpColourway = d.WarpColourway;
  SavedWeftColourway = d.WeftColourway;
  // For the length of the run warp and weft follow the current colourway; the guard below puts all
  // three back.
  d.WarpColourway = d.WeftColourway = d.CurrentColourway;

  bool keepTables = false;
  // Declared outside the try, so it runs after the handler has had its say on keepTables, and
  // before blanketEnded, since guards end in reverse order. The XML export alone gets its
  // colourway numbers back without the colours being copied.
  TScopeGuard restore([&] {
    RestoreColourway(mode != ReportExportXml);
    if (!keepTables) EmptyTables();
  });
  try {
    std::vector<int> colourways;
    // At least one colourway is considered: a fabric with a count of 0 still has index 0 tested.
    const int n = std::clamp(d.ColourwayCount, 1, MaxColourways);
    for (int i = 0; i < n; ++i)
      if (IsColourwaySelectedForReport(i, mode, checked)) colourways.push_back(i);
    TSheetOptions options;
    if (mode == ReportExportData) options.Mode = ReportExportData;
    // The locale named by the environment may not be installed, and std::locale then throws; the
    // options keep their default one.
    try {
      options.Locale = std::locale("");
    } catch (const std::runtime_error&) {
    }
    if (mode == ReportBlanket) {
      // A copy, so cutting it to the capacity leaves BlanketPrintPairs whole.
      std::vector<std::pair<std::int32_t, std::int32_t>> cells = BlanketPrintPairs;
      if (cells.size() > std::size_t(BlanketPairCapacity)) cells.resize(std::size_t(BlanketPairCapacity));
      FillBlanketSheetTables(dm_, cells, options);
    } else {
      FillTechnicalSheetTables(dm_, colourways, options);
    }
    dm_.ResetProgress();
    dm_.Tables().ArticleTable.First();

    if (mode == ReportExportData || mode == ReportExportCustom) {
      RunDataExport(mode);
      return;
    }
    if (mode == ReportExportXml) {
      // The XML export runs with warp and weft on the saved current colourway as well; their own
      // numbers return with the guard. Nothing is exported when no file name is given.
      d.CurrentColourway = d.WarpColourway = d.WeftColourway = SavedColourway;
      if (auto file = frontEnd_.AskXmlFileName()) dm_.ExportXml(*file);
      return;
    }
    auto& article = dm_.Tables().ArticleTable;
    const std::string articleName = article.IsEmpty() ? std::string() : article.AsString("Name");
    // The modes that load no template have returned by now, so report holds a value here.
    report->Name = ReportName(ReportTemplateFile, articleName);
    if (mode == ReportPreview || mode == ReportBlanket) {
      // Prepared before keepTables is set, so a refusal while filling still empties the tables.
      TPreparedReport prepared = Prepare(*report);
      // The preview keeps the tables until it closes.
      keepTables = true;
      frontEnd_.ShowPreview(*this, std::move(prepared));
      return;
    }
    if (mode == ReportEmail) {
      // The temporary files must last until the mail call returns, then go even if it throws.
      TScopeGuard exported([this] { RemoveTempFiles(); });
      ExportAndMail(Prepare(*report));
      return;
    }
    // Both flags are set before Prepare, so they already hold while the report is filled. The
    // guard resets only ReportPrinting; the next run sets ReportScreenOutput again.
    ReportPrinting = true;
    ReportScreenOutput = false;
    TScopeGuard printed([this] {
      ReportPrinting = false;
      RemoveTempFiles();
    });
    if (mode == ReportBatchPrint) frontEnd_.SetBatchPrint(BatchCopies, BatchFirstItem);
    TPreparedReport prepared = Prepare(*report);
    // Taken only after Prepare: if that throws, the name is still in PrintToFileName, where the
    // handler below finds it and removes the file.
    const std::string output = printService.TakeOutputFile();
    // A print that did not go through leaves no spool file behind; an empty output means there was
    // none.
    if (!frontEnd_.Print(prepared, output) && !output.empty()) ::unlink(output.c_str());
  } catch (const EWeaveError& e) {
    // ShowPreview may throw after the tables were promised to it, so the promise is withdrawn and
    // the guard empties them.
    keepTables = false;
    // The spool file made for a print that never started is ours to remove.
    if (reportMode && mode != ReportPreview && mode != ReportBlanket && mode != ReportEmail &&
        !printService.PrintToFileName.empty())
      ::unlink(printService.TakeOutputFile().c_str());
    UI().ShowMessage(e.what(), TMsgKind::Error);
  }
}

// Ends what a preview kept alive after RunFabricReport returned: the spool file, the temporary
// files, the filled tables and the blanket mode.
void TReportRun::PreviewClosed() {
  // The several-fabrics sheet leaves the last job's colourway.
  const bool multiFabric = MultiFabricPrinting;
  // Read into multiFabric first, because the flag is cleared here and still decides about the
  // colourway below.
  MultiFabricPrinting = false;
  // A preview closed without printing leaves no empty job in the spool folder.
  auto& printService = TPrintService::Instance();
  // The name still matches only if no print has taken it since; otherwise the file belongs to that
  // print and must stay.
  if (!spoolFile_.empty() && printService.PrintToFileName == spoolFile_) ::unlink(printService.TakeOutputFile().c_str());
  spoolFile_.clear();
  RemoveTempFiles();
  EmptyTables(true);
  // Only the colourway numbers go back here, not the colours.
  if (!multiFabric) RestoreColourway(false);
  EndBlanketRun();
  ReportPrinting = false;
}
