// The data module's database: opening the library file in the database
// folder, the scratch tables made afresh in memory at each start, the
// captions of the free article fields, and the handlers of the libraries.
#include "document/Checksum.h"
#include "document/DM.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"
#include "settings/SettingsFile.h"

namespace {

TSettingsFolders FoldersOf(const TDMSettings& s) {
  return TSettingsFolders{s.SettingsFolder, s.AppDataProductFolder, s.DataRootFolder};
}

// Made, when missing, from the current definitions; opened in any case,
// so that a table that exists is usable even when making another failed.
void PrepareTable(TDataSet& table, TTableDef def) {
  table.Close();
  table.Def() = std::move(def);
  try {
    if (!table.Exists()) table.CreateTable();
  } catch (...) {
    if (table.Exists()) table.Open();
    throw;
  }
  table.Open();
}

}  // namespace

std::function<void(TDataSet& weaves)>& NewWeaveLibraryHook() {
  static std::function<void(TDataSet&)> hook;
  return hook;
}

bool TDM::DatabaseOpen() const { return tables_->Connection.IsOpen(); }

bool TDM::OpenDatabase(const std::string& folder) {
  CloseDatabase();
  if (folder.empty() || !DirectoryExists(folder)) {
    UI().ShowMessage(ComposeLangText({"IDS_312", folder, "IDS_313"}), TMsgKind::Error);
    return false;
  }
  auto& t = Tables();
  try {
    t.Connection.Open(IncludeTrailingSlash(folder) + DatabaseFileName, MemorySchema);
    // The libraries are made on the first run in a new folder.
    const bool newWeaveLibrary = !t.WeaveTable.Exists();
    for (TDataSet* library : {&t.WeaveTable, &t.DraftTable})
      if (!library->Exists()) library->CreateTable();
    for (auto& catalog : t.CatalogTables)
      if (!catalog->Exists()) catalog->CreateTable();
    PrepareDatabaseTables();
    t.WeaveTable.Open();
    t.DraftTable.Open();
    if (newWeaveLibrary && NewWeaveLibraryHook()) {
      // A library without its starter weaves is still a library: the database stays open.
      try {
        NewWeaveLibraryHook()(t.WeaveTable);
      } catch (const EWeaveError& e) {
        UI().ShowMessage(e.what(), TMsgKind::Warning);
      }
    }
  } catch (const EWeaveError& e) {
    UI().ShowMessage(e.what(), TMsgKind::Error);
    CloseDatabase();
    return false;
  }
  for (TDataSet* library : {&t.WeaveTable, &t.DraftTable}) {
    library->OnDeleteError = [this](TDataSet& d, const std::string& e) { WeaveTableDeleteError(d, e); };
    library->OnEditError = [this](TDataSet& d, const std::string& e) { WeaveTableEditError(d, e); };
    library->OnPostError = [this](TDataSet& d, const std::string& e) { WeaveTablePostError(d, e); };
  }
  t.WeaveTable.AfterPost = [this](TDataSet& d) { WeaveTableAfterPost(d); };
  t.DraftTable.AfterInsert = [this](TDataSet& d) { DraftTableAfterInsert(d); };
  t.DraftTable.BeforePost = [this](TDataSet& d) { DraftTableBeforePost(d); };
  t.DraftTable.AfterPost = [this](TDataSet& d) { DraftTableAfterPost(d); };
  t.DraftTable.AfterScroll = [this](TDataSet& d) { DraftTableAfterScroll(d); };
  return true;
}

void TDM::CloseDatabase() {
  auto& t = Tables();
  if (t.Connection.IsOpen()) {
    // The scratch tables exist only for this run; the libraries are kept.
    for (TDataSet* scratch : t.ScratchTables()) {
      if (!scratch->Active()) continue;
      try {
        scratch->DeleteTable();
      } catch (const EWeaveError&) {
        scratch->Close();
      }
    }
  }
  t.WeaveTable.Close();
  t.DraftTable.Close();
  for (auto& catalog : t.CatalogTables) catalog->Close();
  for (TDataSet* scratch : t.ScratchTables()) scratch->Close();
  t.Connection.Close();
}

void TDM::PrepareDatabaseTables() {
  auto& t = Tables();
  PrepareTable(t.WarpTable, WarpTableDef());
  PrepareTable(t.WeftTable, WeftTableDef());
  PrepareTable(t.ArticleTable, ArticleTableDef());
  PrepareTable(t.MultiFabricTable, MultiFabricTableDef());
  PrepareExportTable();
}

void TDM::PrepareExportTable() {
  auto& t = Tables();
  PrepareTable(t.ExportTable, ExportTableDef(t.ArticleTable.Def(), t.WarpTable.Def(), t.WeftTable.Def()));
}

void TDM::GetCustomField() {
  TSettingsFile file(Settings.SettingsFolder + "Vexa.ini", FoldersOf(Settings));
  for (int i = 0; i < ArticleTextCount; ++i) CustomFieldCaptions[i] = file.Text("Fields", "Text" + std::to_string(i + 1));
}

void TDM::WeaveTableAfterPost(TDataSet&) {
  // Every statement is committed when it ends: nothing is left to flush.
}

void TDM::WeaveTableDeleteError(TDataSet&, const std::string&) { ShowLangMessage("IDS_0", {}, TMsgKind::Error); }
void TDM::WeaveTableEditError(TDataSet&, const std::string&) { ShowLangMessage("IDS_1", {}, TMsgKind::Error); }
void TDM::WeaveTablePostError(TDataSet&, const std::string&) { ShowLangMessage("IDS_2", {}, TMsgKind::Error); }

void TDM::DraftTableAfterInsert(TDataSet& table) {
  const auto& d = Doc();
  table.SetValue("NBShaft", std::int64_t(d.ShaftCount));
  table.SetValue("DraftingRepeat", std::int64_t(d.DraftingRepeat));
  table.SetValue("ReedRepeat", std::int64_t(d.DentingRepeat));
}

void TDM::DraftTableBeforePost(TDataSet& table) {
  TBytes image = DraftingFileImage ? DraftingFileImage() : TBytes{};
  table.SetValue("Identity", std::int64_t(HarnessChecksum(image)));
  table.SetValue("Data", std::move(image));
}

void TDM::DraftTableAfterPost(TDataSet& table) { DraftTableAfterScroll(table); }
