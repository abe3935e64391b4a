// The main window's close query as a sequence the window drives: ask, close
// the documents, write the start panel's choice and the recent lists, free
// the tool windows, remove the slideshow's scratch file. A refused close
// changes nothing and writes nothing.
#pragma once

#include <functional>
#include <string>

#include "shell/RecentFileList.h"
#include "settings/SettingsFolders.h"

struct TCloseQuery {
  bool SkipConfirmation = false;
  std::string ConfirmText;  // "VOULEZ-VOUS QUITTER VEXA-WEAVE ?" in the active language
  TSettingsFolders Folders;
  bool DontShowAgain = false;
  const TRecentFileList* RecentFiles = nullptr;
  const TRecentFileList* RecentHarnessTies = nullptr;
  std::string TempFolder;  // "weavetmp.tmp" there is deleted
  std::function<void()> DetachWeaveGrid, CloseDocumentWindows, FreeToolWindows, FreeSlideshow;
  // After the confirmation: unsaved edits saved or dropped; false keeps the program open.
  std::function<bool()> QueryUnsavedChanges;

  // True when the program may close.
  bool Run() const;
};
