/*
 * Walks a folder tree for yarn files that pass a filter and publishes the result as the data
 * module's yarn list. The scan itself keeps no browser state; the browser picks the root, brings
 * its filter up to date, stores files and warnings, then tells its listeners. ScanYarnFolder reads
 * YarnExplorerRoot, so a new root has to be set before it runs, and the editor's list is filled
 * only after it. UpdateYarns stands apart: it rereads the fabric's own yarn files and leaves the
 * list alone.
 */
#include "frame/YarnBrowser.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <filesystem>
#include <set>
#include <utility>

#include "document/DM.h"
#include "document/formats/FileTexts.h"
#include "document/formats/YarnFile.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"

bool HasYarnExtension(std::string_view path) {
  if (path.size() < 4) return false;
  std::string_view ext = path.substr(path.size() - 4);
  if (ext[0] != '.') return false;
  // The casts matter because tolower is undefined for a negative char, which a byte of an accented
  // name can be.
  return std::tolower(static_cast<unsigned char>(ext[1])) == 'f' &&
         std::tolower(static_cast<unsigned char>(ext[2])) == 'i' &&
         std::tolower(static_cast<unsigned char>(ext[3])) == 'l';
}

bool YarnFilePassesFilter(const std::string& path, const TYarnFilter& filter, std::vector<std::string>* warnings) {
  if (!HasYarnExtension(path)) return false;
  if (!YarnNameMatchesFilter(path, filter.NameFilter)) return false;
  // Without criteria the file is never opened, so a scan by name alone costs no reads and gives no
  // read warnings.
  if (!filter.CriteriaActive) return true;
  TYarnSearchInfo info;
  if (!ReadYarnFileSearchInfo(path, info, true)) {
    if (warnings) warnings->push_back(ComposeFileText({"IDS_1094", path, "IDS_1095"}));
    return false;
  }
  return YarnMatchesSearchCriteria(filter.Criteria, info.MaterialCode, info.ColourCode, info.Description, info.Count);
}

TYarnScan ScanYarnTree(const std::string& root, const TYarnFilter& filter) {
  namespace fs = std::filesystem;
  TYarnScan scan;
  // Device and inode identify a folder whatever path led to it, which is what ends a loop made by
  // links.
  std::set<std::pair<dev_t, ino_t>> entered;
  std::deque<std::string> queue{IncludeTrailingSlash(root)};
  std::vector<std::pair<std::string, bool>> entries;  // name, folder
  while (!queue.empty()) {
    std::string folder = std::move(queue.front());
    queue.pop_front();
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    if (!entered.insert({st.st_dev, st.st_ino}).second) continue;
    entries.clear();
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code typeError;
      // The entry has its own error code, so one that can't be examined counts as a file and the
      // loop goes on; an error in ec ends the listing but keeps the entries already read.
      const bool isFolder = it->is_directory(typeError);  // follows links
      const std::string& full = it->path().native();
      entries.emplace_back(full.substr(full.rfind('/') + 1), isFolder);
    }
    // A listing has no order of its own here.
    std::sort(entries.begin(), entries.end());
    // Every queued path ends in a slash, so names can be appended directly here and below.
    for (const auto& [name, isFolder] : entries)
      if (isFolder) queue.push_back(folder + name + "/");
    for (const auto& [name, isFolder] : entries) {
      if (isFolder || !HasYarnExtension(name)) continue;
      std::string path = folder + name;
      // The extension test above guarantees the four characters cut here: "wool.fil" is listed as
      // "wool" with its full path.
      if (YarnFilePassesFilter(path, filter, &scan.Warnings)) scan.Files.push_back({name.substr(0, name.size() - 4), std::move(path)});
    }
  }
  return scan;
}

std::string YarnFolderNotFoundText(const std::string& folder) { return "Folder " + folder + " not found"; }

std::string TYarnBrowser::BrowserRoot() const {
  const TFabricDocument& d = dm_.Doc();
  return IncludeTrailingSlash(d.YarnFolder) + (d.YarnSubFolder.empty() ? "" : IncludeTrailingSlash(d.YarnSubFolder));
}

const TYarnFilter& TYarnBrowser::CurrentFilter() {
  if (ReadFilter) ReadFilter(Filter);
  return Filter;
}

void TYarnBrowser::ScanYarnFolder() {
  TYarnScan scan;
  {
    // The inner block ends the busy cursor before the callbacks and the warnings run.
    TBusyCursor busy;
    scan = ScanYarnTree(YarnExplorerRoot, CurrentFilter());
  }
  dm_.YarnFileList = std::move(scan.Files);
  LastWarnings = std::move(scan.Warnings);
  if (Scanned) Scanned();
  if (!LastWarnings.empty()) dm_.NotifyObservers([&](IFabricObserver& o) { o.ShowLoadWarnings(LastWarnings); });
}

void TYarnBrowser::FillEditorList() {
  if (dm_.FillYarnFileCombo) dm_.FillYarnFileCombo();
}

bool TYarnBrowser::ResetYarnFolder() {
  const std::string folder = BrowserRoot();
  // Tested before any member changes, so a missing folder leaves the old root and list in place.
  if (!DirectoryExists(folder)) {
    UI().ShowMessage(YarnFolderNotFoundText(folder));
    return false;
  }
  YarnExplorerRoot = folder;
  ScanYarnFolder();
  // The panel lists the new root after the scan, which has shown the read errors.
  if (RootChanged) RootChanged(folder);
  FillEditorList();
  return true;
}

void TYarnBrowser::ReloadYarnLibrary() {
  // No folder test here: a missing root makes the scan return nothing, and the yarn list becomes
  // empty without a message.
  YarnExplorerRoot = BrowserRoot();
  ScanYarnFolder();
  FillEditorList();
}

void TYarnBrowser::Rescan() {
  ScanYarnFolder();
  FillEditorList();
}

int TYarnBrowser::UpdateYarns() {
  TFabricDocument& d = dm_.Doc();
  const TYarnContext context = dm_.YarnContext();
  int read = 0;
  auto reload = [&](auto& files, auto& params, auto& colours, int count) {
    // The count is held to the shortest of the three first rows: a count of 12 with rows of 8
    // reads 8 slots. The other colourways are indexed with the same limit, so their rows must be
    // at least as long.
    const int slots = std::clamp(count, 0, int(std::min({files[0].size(), params[0].size(), colours[0].size()})));
    const int ways = std::clamp(d.ColourwayCount, 0, int(colours.size()));
    for (int i = 0; i < slots; ++i)
      for (int j = 0; j < ways; ++j) {
        TParamYarnImage& yarn = params[std::size_t(j)][std::size_t(i)];
        if (yarn.IsVirtual) continue;
        if (LoadYarnFile(files[std::size_t(j)][std::size_t(i)], yarn, colours[std::size_t(j)][std::size_t(i)], context)) ++read;
      }
  };
  reload(d.WarpYarnFiles, d.WarpYarnParams, d.ColourwayWarpColours, d.WarpColourCount);
  reload(d.WeftYarnFiles, d.WeftYarnParams, d.ColourwayWeftColours, d.WeftColourCount);
  dm_.NotifyObservers([](IFabricObserver& o) { o.RepaintColourBox(); });
  return read;
}
