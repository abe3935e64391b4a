// A task that fails is reported and the run goes on with the next one. A
// spooled task counts as printed only when its spool file holds the print:
// the report run reports its own failures and leaves no file, and the
// spooler must never be given a record without its file.
#include "reports/BatchPrint.h"

#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cmath>

#include "document/DM.h"
#include "platform/BinaryStream.h"
#include "platform/DelphiMath.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/ScopeGuard.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"
#include "reports/PrintService.h"
#include "reports/PrintSpool.h"

namespace {

std::string BatchText(const char* key) { return TTranslationStore::Instance().Text("MultiImpForm", key); }

// Gives local time as a count of days, with the time of day as the fraction. 25569 is the day
// number of 1 January 1970 when counting from 30 December 1899. With a clock one hour ahead of
// UTC, 129600 seconds after the epoch gives (129600 + 3600) / 86400 + 25569 = 25570.5417.
double BatchNow() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const double seconds = std::chrono::duration<double>(now).count();
  std::time_t t = std::time_t(seconds);
  std::tm local{};
  localtime_r(&t, &local);
  return (seconds + double(local.tm_gmtoff)) / 86400.0 + 25569.0;
}

// A task's failure: the run reports it and goes on.
class EBatchTaskFailed : public EWeaveError {
public:
  using EWeaveError::EWeaveError;
};

}  // namespace

// The colourway numbers are taken as given. Parse accepts only 0 to MaxColourways - 1, and at most
// MaxColourways of them per task, so the caller must keep to that for a saved list to be readable
// again.
bool TMultiPrintTaskList::Add(const std::string& fabricFile, const std::string& sheetFile,
                              const std::vector<std::int32_t>& colourways) {
  if (Count() >= Capacity || colourways.empty()) return false;
  TMultiplePrint task;
  task.FabricFile = fabricFile;
  task.TemplateFile = sheetFile;
  task.ColourwayCount = std::int32_t(colourways.size());
  task.Colourways = colourways;
  tasks_.push_back(std::move(task));
  return true;
}

// The field order here is the file format and must match Parse. The count written is the size of
// Colourways, not ColourwayCount, so it cannot disagree with the numbers that follow it.
std::vector<std::uint8_t> TMultiPrintTaskList::Serialize() const {
  TBinaryWriter w;
  w.WriteI32(FileVersion);
  w.WriteI32(std::int32_t(tasks_.size()));
  for (const auto& task : tasks_) {
    w.WriteAnsiString(task.FabricFile);
    w.WriteAnsiString(task.TemplateFile);
    w.WriteI32(std::int32_t(task.Colourways.size()));
    for (std::int32_t c : task.Colourways) w.WriteI32(c);
  }
  return w.Take();
}

// Everything is read into a separate list that replaces this one only at the end, so an exception
// at any point leaves the current tasks untouched.
void TMultiPrintTaskList::Parse(std::span<const std::uint8_t> bytes) {
  const auto damaged = [] { return ERefusedValue("Liste de tâches endommagée ou incomplète"); };
  TBinaryReader r(bytes);
  TMultiPrintTaskList read;
  try {
    const std::int32_t version = r.ReadI32();
    // The version is judged before any other field, since a later layout may differ from here on.
    // With FileVersion 1, a 2 is refused as newer and a 0 as damaged.
    if (version > FileVersion)
      throw ERefusedValue("Cette liste de tâches vient d'une version plus récente du logiciel, elle ne peut pas être lue");
    if (version < 1) throw damaged();
    const std::int32_t n = r.ReadI32();
    if (n < 0) throw damaged();
    if (n > Capacity) throw ERefusedValue("Une liste de tâches contient au plus 300 impressions");
    for (std::int32_t i = 0; i < n; ++i) {
      TMultiplePrint task;
      task.FabricFile = r.ReadAnsiString();
      task.TemplateFile = r.ReadAnsiString();
      task.ColourwayCount = r.ReadI32();
      // A fabric holds at most 100 colourways.
      if (task.ColourwayCount < 0 || task.ColourwayCount > MaxColourways) throw damaged();
      for (std::int32_t k = 0; k < task.ColourwayCount; ++k) {
        const std::int32_t c = r.ReadI32();
        if (c < 0 || c >= MaxColourways) throw damaged();
        task.Colourways.push_back(c);
      }
      read.tasks_.push_back(std::move(task));
    }
  } catch (const EStreamError&) {
    // A reader failure, such as data that ends early, is turned into the same ERefusedValue as the
    // other damage.
    throw damaged();
  }
  *this = std::move(read);
}

bool TMultiPrintTaskList::Save(const std::string& path) const {
  const auto bytes = Serialize();
  return WriteFileAtomic(path, std::span<const std::uint8_t>(bytes));
}

void TMultiPrintTaskList::Load(const std::string& path) {
  const auto bytes = ReadFileBytes(path, std::uint64_t(64) << 20);
  // Thrown before Parse is reached, so an unreadable file also leaves the list as it was.
  if (!bytes) throw EFileError("Impossible de lire " + path);
  Parse(*bytes);
}

std::string TBatchPrint::LogFile() const {
  const auto& s = dm_.Settings;
  return IncludeTrailingSlash(s.AppDataProductFolder.empty() ? s.TempFolder : s.AppDataProductFolder) + "log.txt";
}

// True means that the run was started, not that the tasks were printed: failed tasks and an
// unusable spool folder also end in true. False comes from a No or from ReleaseOpenFabric
// answering false.
bool TBatchPrint::Print(const TMultiPrintTaskList& tasks, double copies, TPrintSpoolTable* spool,
                        const TBatchPrintHost& host) {
  auto& printService = TPrintService::Instance();
  log_.clear();
  // NaN and infinity must be caught before the conversion to int. They give 1 copy, as does
  // anything that rounds below 1: 0.2 gives 1, 2.6 gives 3.
  run_.BatchCopies = std::isfinite(copies) ? std::max(1, int(delphi::Round(copies))) : 1;
  // The null test is part of this flag, so the code below may use spool only where spooling is
  // true.
  const bool spooling = spool && spool->IsOpen() && dm_.Settings.UseSpool;
  bool launched = false;
  // Set up before the question, so it runs on every way out, even after a No. EndProgress may
  // therefore be called without a StartProgress, while ActivateModule(1) waits for a spooled run
  // that was really launched.
  TScopeGuard finally([&] {
    frontEnd_.SetBatchPrint(1, true);
    dm_.ResetProgress();
    run_.BatchCopies = 1;
    printService.PrintToFileName.clear();
    if (host.EndProgress) host.EndProgress();
    if (launched && spooling && host.ActivateModule) host.ActivateModule(1);
  });
  if (UI().Ask(BatchText("IDS_13"), TMsgButtons::YesNo) != TAnswer::Yes) return false;
  // The tasks' fabrics take the open one's place: its unsaved changes are asked about first.
  if (!frontEnd_.ReleaseOpenFabric()) return false;
  launched = true;
  log_.push_back("Impression lancée");
  const std::string folder = dm_.Settings.SpoolFolder;
  if (spooling) {
    log_.push_back("UseZQSpool and DBOpened");
    if (host.ActivateModule) host.ActivateModule(0);
    // Every task's print goes into a file of the spool folder.
    if (folder.empty() || !DirectoryExists(folder) || ::access(folder.c_str(), W_OK) != 0) {
      UI().ShowMessage(BatchText("IDS_14"), TMsgKind::Error);
      return true;
    }
  }
  run_.MultiFabricList = tasks.Tasks();
  run_.MultiFabricListPos = 0;
  std::string loaded;
  const int n = tasks.Count();
  // The last position is passed, not the count: 5 tasks give 4, an empty list gives -1 and the
  // loop does nothing.
  if (host.StartProgress) host.StartProgress(n - 1);
  for (int i = 0; i < n; ++i) {
    const TMultiplePrint& task = tasks.Tasks()[std::size_t(i)];
    // Declared outside the try so that the handler can still delete the file.
    std::string spoolFile;
    try {
      log_.push_back("Page " + std::to_string(i) + " of " + std::to_string(n - 1));
      run_.BatchFirstItem = i == 0;
      if (host.Progress) host.Progress(i, "Impression de la page n° " + std::to_string(i + 1), "Tissu " + task.FabricFile);
      log_.push_back("Before open fabric");
      if (task.FabricFile != loaded) {
        if (!dm_.LoadFabricFile(task.FabricFile)) throw EBatchTaskFailed("the fabric could not be read");
        // Set only after a successful load, so neighbouring tasks on the same fabric load it once.
        loaded = task.FabricFile;
      }
      log_.push_back("After open fabric");
      if (spooling) {
        spoolFile = MakeSpoolFileName(folder);
        if (spoolFile.empty()) throw EBatchTaskFailed("no spool file");
        printService.PrintToFileName = spoolFile;
        log_.push_back("PrintToThisFile := SpoolFile");
      }
      if (host.ProcessMessages) host.ProcessMessages();
      log_.push_back("Before Print of " + ExtractFileName(task.FabricFile) + " | " + ExtractFileName(task.TemplateFile));
      run_.MultiFabricListPos = i;
      run_.RunFabricReport(ReportBatchPrint);
      // A run that ended before its print leaves the name for the next print.
      if (printService.PrintToFileName == spoolFile) printService.PrintToFileName.clear();
      log_.push_back("After Print");
      if (spooling) {
        if (GetSpoolFileSize(spoolFile) == 0) throw EBatchTaskFailed("nothing was printed");
        log_.push_back("Before Compress");
        if (!CompressFileInPlace(spoolFile)) throw EBatchTaskFailed("the spool file could not be compressed");
        log_.push_back("After Compress");
        spool->Refresh();
        log_.push_back("After refresh");
        TSpoolRecord record;
        record.Title = ExtractFileName(task.FabricFile) + " | " + ExtractFileName(task.TemplateFile);
        record.Printer = host.PrinterName ? host.PrinterName() : std::string();
        record.Date = BatchNow();
        // The size is taken again after compression, so the record holds the compressed size.
        record.Size = SpoolSizeKilobytes(GetSpoolFileSize(spoolFile));
        record.SpoolName = ExtractFileName(spoolFile);
        log_.push_back("Before Post");
        if (!spool->Append(record)) throw EBatchTaskFailed("the spool record was refused");
        log_.push_back("After Post");
      }
    } catch (const std::exception& e) {
      log_.push_back(std::string("Failure: ") + e.what());
      // Without this the next print could still be sent to the file deleted below.
      if (printService.PrintToFileName == spoolFile) printService.PrintToFileName.clear();
      // A spool file that no record names would never be printed.
      if (!spoolFile.empty()) ::unlink(spoolFile.c_str());
      std::string text;
      for (const auto& line : log_) text += line + "\n";
      // The whole log so far is written at each failure, so the saved file ends with the latest
      // failure and lacks the steps after it.
      WriteFileAtomic(LogFile(), text);
      UI().ShowMessage(BatchText("IDS_19") + task.FabricFile + " en utilisant la mise en page " +
                           ExtractFileName(task.TemplateFile),
                       TMsgKind::Error);
    }
    // Asked only between tasks, after a failed one too: a task under way is finished first, and a
    // cancelled run still returns true.
    if (host.Cancelled && host.Cancelled()) break;
  }
  return true;
}
