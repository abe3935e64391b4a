#include "shell/CloseQuery.h"

#include <cstdio>

#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"
#include "frame/ActionGuard.h"
#include "settings/SettingsFile.h"

bool TCloseQuery::Run() const {
  if (!SkipConfirmation && UI().Ask(ConfirmText, TMsgButtons::YesNo, TMsgKind::Confirmation) != TAnswer::Yes)
    return false;
  if (QueryUnsavedChanges && !QueryUnsavedChanges()) return false;
  TBusyCursor busy;
  // Each step runs on its own: a failure is shown and the close goes on, so
  // the user is never kept in a program they asked to leave.
  if (DetachWeaveGrid) RunGuarded(DetachWeaveGrid);
  if (CloseDocumentWindows) RunGuarded(CloseDocumentWindows);
  RunGuarded([&] {
    TSettingsFile settings(Folders.SettingsFileName(), Folders);
    settings.WriteTrueFalse("StartWizard", "DontShowAgain", DontShowAgain);
    settings.Commit();
  });
  if (FreeToolWindows) RunGuarded(FreeToolWindows);
  if (FreeSlideshow) RunGuarded(FreeSlideshow);
  if (!TempFolder.empty()) {
    std::string scratch = IncludeTrailingSlash(TempFolder) + "weavetmp.tmp";
    if (FileExists(scratch)) std::remove(scratch.c_str());
  }
  RunGuarded([&] {
    TIniFile lists(Folders.RecentListsFileName());
    if (RecentFiles) RecentFiles->Save(lists);
    if (RecentHarnessTies) RecentHarnessTies->Save(lists);
    if (!lists.UpdateFile() && !lists.Unreadable()) throw EFileError("Unable to write to " + lists.FileName());
  });
  return true;
}
