/*
 * Works out the per-user folders from the environment and the platform's configuration and data
 * folders.
 */
#include "settings/SettingsFolders.h"

#include <cstdlib>

#include "platform/Files.h"
#include "platform/Folders.h"

std::string DocumentsFolder() {
  // A relative value is ignored, and HOME is tried next.
  if (const char* d = std::getenv("XDG_DOCUMENTS_DIR"); d && *d == '/') return IncludeTrailingSlash(d);
  if (const char* h = std::getenv("HOME"); h && *h) return IncludeTrailingSlash(std::string(h) + "/Documents");
  // Reached when HOME is unset or empty.
  return DataFolder();
}

TSettingsFolders TSettingsFolders::ForCurrentUser() {
  TSettingsFolders f;
  f.SettingsFolder = ConfigFolder();
  f.AppDataProductFolder = DataFolder();
  f.DataRootFolder = DocumentsFolder() + std::string(ProductFolderName) + "/";
  return f;
}
