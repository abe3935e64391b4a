// The per-user folders of the settings: SettingsFolder holds "Vexa.ini",
// AppDataProductFolder the program's own per-user files (recent lists,
// thumbnails, harness plug-ins), DataRootFolder is the default of the data
// folders. Computed the same way by the main window and the data module.
#pragma once

#include <string>

struct TSettingsFolders {
  std::string SettingsFolder;        // with trailing slash
  std::string AppDataProductFolder;  // with trailing slash
  std::string DataRootFolder;        // with trailing slash

  // The folders of this user (created when missing, except DataRootFolder).
  static TSettingsFolders ForCurrentUser();
  std::string SettingsFileName() const { return SettingsFolder + "Vexa.ini"; }
  std::string RecentListsFileName() const { return AppDataProductFolder + "ZAZeravAre.ini"; }
};

// The user's documents folder: $XDG_DOCUMENTS_DIR, else ~/Documents.
std::string DocumentsFolder();
