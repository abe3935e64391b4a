// The yarn folder browser without its widgets: the yarn filter shared by the
// scan, the panel and the completer, the breadth-first scan of the yarn
// folder tree into the data module's yarn list, the panel's re-rooting and
// the reload of every yarn of the fabric from its file.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "document/YarnSearch.h"

class TDM;

// The name filter of the ribbon and the four criteria of the sort box.
struct TYarnFilter {
  std::string NameFilter;       // empty: no name filter
  bool CriteriaActive = false;  // at least one criterion's box is checked
  TYarnSearchCriteria Criteria;
};

// ".fil", case ignored.
bool HasYarnExtension(std::string_view path);
// The extension, the name filter over the whole path, then the criteria on
// the file's own search fields. A file whose fields can't be read fails;
// its read error goes to warnings (nothing is shown when null).
bool YarnFilePassesFilter(const std::string& path, const TYarnFilter& filter,
                          std::vector<std::string>* warnings = nullptr);

struct TYarnScan {
  TYarnFiles Files;
  std::vector<std::string> Warnings;
};
// Breadth-first from root: each folder's entries in name order, its
// sub-folders queued, then its yarn files that pass the filter. A folder
// reached twice (a link back up the tree) is entered once.
TYarnScan ScanYarnTree(const std::string& root, const TYarnFilter& filter);

// The message of a missing browser root: "Folder " + F + " not found".
std::string YarnFolderNotFoundText(const std::string& folder);

class TYarnBrowser {
public:
  explicit TYarnBrowser(TDM& dm) : dm_(dm) {}

  TYarnFilter Filter;
  // The root of the scan.
  std::string YarnExplorerRoot;
  // The panel's root changed (re-roots and re-enumerates the panel).
  std::function<void(const std::string&)> RootChanged;
  // Brings Filter up to date (the sort box's criteria) before a scan or listing.
  std::function<void(TYarnFilter&)> ReadFilter;
  // The read errors of the last scan, shown when it ended.
  std::vector<std::string> LastWarnings;
  // After every scan (the completer's list).
  std::function<void()> Scanned;

  // Filter as a scan would use it now.
  const TYarnFilter& CurrentFilter();

  // The document's yarn folder and sub-folder, with a trailing slash.
  std::string BrowserRoot() const;
  // Rebuilds the data module's yarn list from YarnExplorerRoot; the read
  // errors are shown together once the scan is over.
  void ScanYarnFolder();
  // Re-roots the panel on the browser root and rescans; false, after the
  // message and with nothing changed, when that folder is missing.
  bool ResetYarnFolder();
  // The colourway editor's refresh: the root from the yarn folder, the scan,
  // then the editor's list when the editor exists.
  void ReloadYarnLibrary();
  // The sort box's "Actualiser": the scan, then the editor's list.
  void Rescan();
  // Every non-virtual yarn of every colourway, warp then weft, read again
  // from its file; the colour box repainted. Returns the yarns read.
  int UpdateYarns();
  // The colourway editor's yarn list, when the editor exists.
  void FillEditorList();

private:
  TDM& dm_;
};
